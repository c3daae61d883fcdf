import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// A task row: round marker, title with its due date, the priority badge.
AbstractButton {
    id: row

    // The roles of a pending task's row.
    required property string taskId
    required property string title
    required property string projectId
    required property bool isCompleted
    required property string dueDate
    required property bool hasDueDate
    required property string priority
    required property bool hasPriority
    required property color priorityColor
    readonly property bool completed: isCompleted

    signal tapped()

    objectName: "pendingTask_" + taskId
    implicitHeight: Math.max(56, implicitContentHeight + 20)
    hoverEnabled: true
    onClicked: tapped()

    background: Rectangle {
        radius: 12
        color: row.pressed ? AppTheme.alpha(AppTheme.colors.primary, 0.12)
                           : row.hovered ? AppTheme.alpha(AppTheme.colors.primary, 0.06) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            objectName: "taskMarker"
            Layout.leftMargin: 12
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            color: row.completed ? AppTheme.colors.primary : "transparent"
            border.width: 2
            border.color: row.completed ? AppTheme.colors.primary : AppTheme.colors.outline
            Icon {
                anchors.centerIn: parent
                visible: row.completed
                name: "check"
                size: 16
                color: AppTheme.colors.onPrimary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "taskTitle"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.title
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Medium
                font.strikeout: row.completed
                color: row.completed ? AppTheme.colors.onSurfaceVariant : AppTheme.colors.onSurface
            }
            Text {
                objectName: "taskDue"
                visible: row.hasDueDate
                textFormat: Text.PlainText
                text: "Due " + row.dueDate
                color: AppTheme.colors.error
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "taskPriority"
            visible: row.hasPriority
            Layout.rightMargin: 12
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            textFormat: Text.PlainText
            text: row.priority
            color: row.priorityColor
            font.pixelSize: 11
            font.weight: Font.Bold
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 6
                color: AppTheme.alpha(row.priorityColor, 0.14)
            }
        }
    }
}
