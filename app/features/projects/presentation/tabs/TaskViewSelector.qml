pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui

// The three views of the task list as one segmented switch: List, Gantt, Calendar.
Rectangle {
    id: selector

    // "list", "gantt" or "calendar"
    property string selectedMode: "list"

    signal modeChanged(string mode)

    implicitWidth: segments.implicitWidth
    implicitHeight: 36
    radius: 18
    color: "transparent"
    border.width: 1
    border.color: AppTheme.colors.outline
    clip: true

    Row {
        id: segments
        height: parent.height
        Repeater {
            model: [{ mode: "list", text: "List", icon: "view_list" },
                    { mode: "gantt", text: "Gantt", icon: "bar_chart" },
                    { mode: "calendar", text: "Calendar", icon: "calendar_month" }]
            Rectangle {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: selector.selectedMode === modelData.mode
                objectName: "viewMode_" + modelData.mode
                width: content.implicitWidth + 28
                height: segments.height
                color: selected ? AppTheme.colors.secondaryContainer : "transparent"
                Rectangle {
                    visible: segment.index > 0
                    width: 1
                    height: parent.height
                    color: AppTheme.colors.outline
                }
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: segment.modelData.icon
                        size: 18
                        color: segment.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurfaceVariant
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: segment.modelData.text
                        color: segment.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurface
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                }
                TapHandler {
                    onTapped: selector.modeChanged(segment.modelData.mode)
                }
            }
        }
    }
}
