pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The search field, the status chips and the grid/list switch over the list holder's filter.
RowLayout {
    id: bar

    required property ProjectsListHolder holder

    spacing: 12

    TextField {
        id: search
        objectName: "projectSearch"
        horizontalAlignment: TextInput.AlignLeft
        Layout.fillWidth: true
        Layout.minimumWidth: 160
        Layout.preferredWidth: 200
        placeholderText: "Search projects..."
        // The icon stands at the start: on the right in a right-to-left layout.
        leftPadding: LayoutMirroring.enabled ? 0 : 40
        rightPadding: LayoutMirroring.enabled ? 40 : 0
        text: bar.holder.searchQuery
        onTextEdited: bar.holder.setSearchQuery(text)
        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 20
            color: AppTheme.colors.onSurfaceVariant
        }
    }

    Flickable {
        // Its chips' width when there is room; it scrolls when narrower.
        Layout.preferredWidth: chips.implicitWidth
        Layout.maximumWidth: chips.implicitWidth
        Layout.minimumWidth: 80
        Layout.preferredHeight: chips.implicitHeight
        contentWidth: chips.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: chips
            spacing: 8
            Repeater {
                model: [{ label: "All", name: "all", status: ProjectListFilter.All },
                        { label: "Active", name: "active", status: ProjectListFilter.Active },
                        { label: "Archived", name: "archived", status: ProjectListFilter.Archived }]
                Rectangle {
                    id: chip
                    required property var modelData
                    readonly property bool selected: bar.holder.status === modelData.status
                    objectName: "chip_" + String(modelData.name)
                    width: chipLabel.implicitWidth + 28
                    height: 34
                    radius: 17
                    color: selected ? AppTheme.colors.secondaryContainer : "transparent"
                    border.width: 1
                    border.color: selected ? AppTheme.colors.secondaryContainer : AppTheme.colors.outlineVariant
                    Text {
                        id: chipLabel
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: String(chip.modelData.label)
                        color: chip.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 13
                        font.weight: chip.selected ? Font.DemiBold : Font.Normal
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (!chip.selected)
                                bar.holder.setStatus(chip.modelData.status);
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        implicitWidth: 2 * 40 + 2
        implicitHeight: 34
        radius: 17
        color: "transparent"
        border.width: 1
        border.color: AppTheme.colors.outlineVariant
        Row {
            anchors.fill: parent
            anchors.margins: 1
            Repeater {
                model: [{ name: "grid", mode: ProjectListFilter.Grid, icon: "grid_view" },
                        { name: "list", mode: ProjectListFilter.List, icon: "view_list" }]
                Rectangle {
                    id: part
                    required property var modelData
                    required property int index
                    readonly property bool selected: bar.holder.viewMode === modelData.mode
                    objectName: "view_" + String(modelData.name)
                    width: 40
                    height: 32
                    radius: 16
                    color: selected ? AppTheme.colors.secondaryContainer : "transparent"
                    Icon {
                        anchors.centerIn: parent
                        name: String(part.modelData.icon)
                        size: 18
                        color: part.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurfaceVariant
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: bar.holder.setViewMode(part.modelData.mode)
                    }
                }
            }
        }
    }
}
