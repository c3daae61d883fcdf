pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The project list ("/projects"): counters, search and status filter, a grid or a list of cards.
// The list and its filter live as long as the page.
RoutePage {
    id: screen

    objectName: "projectsScreen"

    function openCreate(): void {
        RouterProvider.goNamed("create-project");
    }
    function openProject(id: string): void {
        RouterProvider.goNamed("project-detail", { id: id });
    }

    ProjectsListHolder {
        id: holder
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Projects"
        actions: [
            IconButton {
                objectName: "refreshProjects"
                iconName: "refresh"
                ToolTip.text: AppLocalizations.current.projectsRefresh
                onClicked: holder.refresh()
            }
        ]
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24

        // First load: the page's outline, the live filter bar, four still placeholder cards.
        ColumnLayout {
            objectName: "projectsLoading"
            anchors.fill: parent
            visible: holder.view === ProjectLoad.Loading
            spacing: 16
            Repeater {
                model: [260, 360]
                Rectangle {
                    required property int modelData
                    implicitWidth: modelData
                    implicitHeight: 18
                    radius: 6
                    color: AppTheme.colors.surfaceContainerHigh
                }
            }
            ProjectsFilterBar {
                Layout.fillWidth: true
                holder: holder
            }
            Repeater {
                model: 4
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 110
                    radius: 16
                    color: AppTheme.colors.surfaceContainerLow
                }
            }
            Item {
                Layout.fillHeight: true
            }
        }

        ColumnLayout {
            objectName: "projectsError"
            anchors.centerIn: parent
            width: Math.min(parent.width, 520)
            visible: holder.view === ProjectLoad.Error
            spacing: 12
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "error_outline"
                size: 48
                color: AppTheme.colors.error
            }
            Text {
                objectName: "projectsErrorText"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Error loading projects: " + holder.errorMessage
                color: AppTheme.colors.onSurface
                font.pixelSize: 15
            }
            SecondaryButton {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                label: "Retry"
                loading: holder.reloading
                onActivated: holder.refresh()
            }
        }

        ColumnLayout {
            objectName: "projectsData"
            anchors.fill: parent
            visible: holder.view === ProjectLoad.Data
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        text: "Projects"
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 28
                        font.weight: Font.Bold
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: "Track delivery status, owners, and milestones."
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
                SecondaryButton {
                    objectName: "importButton"
                    label: "Import"
                    onActivated: screen.openCreate()
                }
                PrimaryButton {
                    objectName: "headerNewProject"
                    label: "New Project"
                    icon: "add"
                    onActivated: screen.openCreate()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ProjectStatTile {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "TOTAL"
                    iconName: "folder"
                    tint: AppTheme.colors.primary
                    value: holder.total
                }
                ProjectStatTile {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "ACTIVE"
                    iconName: "play_circle"
                    tint: "#16A34A"
                    value: holder.active
                }
                ProjectStatTile {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "ARCHIVED"
                    iconName: "inventory_2"
                    tint: AppTheme.colors.tertiary
                    value: holder.archived
                }
            }

            ProjectsFilterBar {
                Layout.fillWidth: true
                holder: holder
            }

            Item {
                id: results
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    objectName: "projectsEmpty"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, 480)
                    visible: holder.filteredCount === 0
                    spacing: 10
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "folder_off"
                        size: 48
                        color: AppTheme.colors.onSurfaceVariant
                    }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        text: "No projects match your filters"
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 18
                        font.weight: Font.DemiBold
                    }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "Create a project or reset filters to see everything again."
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 14
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 12
                        PrimaryButton {
                            objectName: "emptyNewProject"
                            label: "New Project"
                            icon: "add"
                            onActivated: screen.openCreate()
                        }
                        SecondaryButton {
                            objectName: "clearFilters"
                            label: "Clear filters"
                            onActivated: holder.clearAllFilters()
                        }
                    }
                }

                GridView {
                    id: grid
                    objectName: "projectsGrid"
                    readonly property int columns: holder.gridColumns(width)
                    anchors.fill: parent
                    visible: holder.filteredCount > 0 && holder.viewMode === ProjectListFilter.Grid
                    clip: true
                    cellWidth: width / columns
                    cellHeight: cellWidth / 1.25
                    boundsBehavior: Flickable.StopAtBounds
                    model: visible ? holder.projects : []
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Item {
                        id: cell
                        required property projectCardRow modelData
                        width: grid.cellWidth
                        height: grid.cellHeight
                        ProjectCard {
                            anchors.fill: parent
                            anchors.margins: 8
                            project: cell.modelData
                            onOpened: (projectId) => screen.openProject(projectId)
                        }
                    }
                }

                ListView {
                    id: list
                    objectName: "projectsList"
                    anchors.fill: parent
                    visible: holder.filteredCount > 0 && holder.viewMode === ProjectListFilter.List
                    clip: true
                    spacing: 12
                    boundsBehavior: Flickable.StopAtBounds
                    model: visible ? holder.projects : []
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ProjectCard {
                        required property projectCardRow modelData
                        width: list.width
                        height: 170
                        project: modelData
                        onOpened: (projectId) => screen.openProject(projectId)
                    }
                }
            }
        }
    }

    PrimaryButton {
        objectName: "fabNewProject"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        z: 5
        label: "New Project"
        icon: "add"
        onActivated: screen.openCreate()
    }
}
