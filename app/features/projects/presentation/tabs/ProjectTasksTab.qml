pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Team
import Zarn.Projects

// The project's tasks: a header with the count and the view switch, then the list (Gantt and
// calendar are announced, not built yet); an empty state without tasks.
ColumnLayout {
    id: tab

    property ProjectDetailHolder detail
    // "list", "gantt" or "calendar"; starts as the list each time the tab is made.
    property string mode: "list"

    signal refresh()
    signal notify(string text)

    objectName: "tasksTab"
    spacing: 12

    ProjectTasksView {
        id: tasks
        detail: tab.detail
    }

    EmptyTabBlock {
        objectName: "tasksEmpty"
        Layout.fillWidth: true
        visible: tasks.count === 0
        iconName: "task_alt"
        heading: "No tasks yet"
        line: "Create tasks to keep execution on track."
        onRefresh: tab.refresh()
    }

    RowLayout {
        Layout.fillWidth: true
        visible: tasks.count > 0
        Text {
            objectName: "tasksHeading"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: tasks.heading
            color: AppTheme.colors.onSurface
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        TaskViewSelector {
            objectName: "taskViewSelector"
            selectedMode: tab.mode
            onModeChanged: (mode) => tab.mode = mode
        }
    }

    ColumnLayout {
        objectName: "comingSoon"
        Layout.fillWidth: true
        Layout.topMargin: 48
        Layout.bottomMargin: 48
        visible: tasks.count > 0 && tab.mode !== "list"
        spacing: 10
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: tab.mode === "gantt" ? "bar_chart" : "calendar_month"
            size: 56
            color: AppTheme.colors.outline
        }
        Text {
            objectName: "comingSoonText"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: tab.mode === "gantt" ? "Gantt View Coming Soon" : "Calendar View Coming Soon"
            color: AppTheme.colors.outline
            font.pixelSize: 16
        }
    }

    Repeater {
        model: tasks.count > 0 && tab.mode === "list" ? tasks.tasks : []
        Rectangle {
            id: row
            required property projectTaskRow modelData
            required property int index
            objectName: "task_" + index
            Layout.fillWidth: true
            implicitHeight: rowLayout.implicitHeight + 24
            radius: 14
            color: AppTheme.colors.surfaceContainerLow

            EmployeeLookup {
                id: assignee
                source: EmployeesProvider
                key: row.modelData.assigneeId
                matchUserId: true
            }

            RowLayout {
                id: rowLayout
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 8
                anchors.rightMargin: 16
                spacing: 8
                CheckBox {
                    objectName: "taskCheck"
                    Layout.alignment: Qt.AlignTop
                    checked: row.modelData.completed
                    // Status changes are not offered yet: the box goes back to the task's status.
                    onToggled: {
                        checked = Qt.binding(() => row.modelData.completed);
                        tab.notify("Task status update coming soon");
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            objectName: "taskTitle"
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.modelData.title
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            font.strikeout: row.modelData.completed
                            elide: Text.ElideRight
                        }
                        PriorityPill {
                            text: row.modelData.priority
                            tone: row.modelData.priorityTone
                        }
                    }
                    Text {
                        objectName: "taskDescription"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        visible: row.modelData.hasDescription
                        textFormat: Text.PlainText
                        text: row.modelData.description
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Icon {
                            name: "calendar_today"
                            size: 14
                            color: AppTheme.colors.onSurfaceVariant
                        }
                        Text {
                            objectName: "taskDue"
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.modelData.due
                            color: AppTheme.colors.onSurfaceVariant
                            font.pixelSize: 12
                        }
                        EmployeeAvatar {
                            objectName: "taskAssignee"
                            visible: assignee.found
                            size: 24
                            source: assignee.avatarSource
                            initials: assignee.initials
                            HoverHandler {
                                id: assigneeHover
                            }
                            PlainToolTip {
                                visible: assigneeHover.hovered
                                text: "Assigned to " + assignee.fullName
                            }
                        }
                    }
                }
            }
        }
    }
}
