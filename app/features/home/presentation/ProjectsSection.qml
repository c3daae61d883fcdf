pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Projects
import Zarn.Home

// "ACTIVE PROJECTS": the project list as a horizontal strip of cards; a card opens its project.
Column {
    id: section

    objectName: "projectsSection"
    spacing: 12

    ProjectsListHolder {
        id: projects
    }

    Item {
        width: section.width
        height: viewAll.implicitHeight
        SectionLabel {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "ACTIVE PROJECTS"
        }
        AbstractButton {
            id: viewAll
            objectName: "viewExplorer"
            anchors.right: parent.right
            hoverEnabled: true
            padding: 8
            contentItem: Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "View Explorer"
                    color: AppTheme.colors.primary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_forward"
                    size: 18
                    color: AppTheme.colors.primary
                }
            }
            background: Rectangle {
                radius: 8
                color: viewAll.hovered ? AppTheme.alpha(AppTheme.colors.primary, 0.08) : "transparent"
            }
            onClicked: RouterProvider.go("/projects")
        }
    }

    Item {
        width: section.width
        height: projects.view === ProjectLoad.Error || (projects.view === ProjectLoad.Data && projects.filteredCount === 0) ? panel.implicitHeight : 180

        Spinner {
            objectName: "homeProjectsLoading"
            anchors.centerIn: parent
            visible: projects.view === ProjectLoad.Loading
            size: 32
            color: AppTheme.colors.primary
        }

        EmptyStatePanel {
            id: panel
            objectName: "homeProjectsEmptyState"
            width: parent.width
            visible: projects.view === ProjectLoad.Error || (projects.view === ProjectLoad.Data && projects.filteredCount === 0)
            message: projects.view === ProjectLoad.Error ? "Unable to load projects: " + projects.errorMessage
                                               : "No projects found. Create one to get started!"
        }

        ListView {
            objectName: "projectStrip"
            anchors.fill: parent
            visible: projects.view === ProjectLoad.Data && projects.filteredCount > 0
            orientation: ListView.Horizontal
            spacing: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: projects.projects
            delegate: ProjectGlimpseCard {
                required property projectCardRow modelData
                height: ListView.view.height
                project: modelData
                onTapped: RouterProvider.push("/projects/" + modelData.id)
            }
        }
    }
}
