pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui
import Zarn.Home

// "PENDING TASKS": the first open tasks; a row opens its task's project.
Column {
    id: section

    objectName: "pendingTasksSection"
    spacing: 12

    PendingTasksHolder {
        id: pending
        Component.onCompleted: load()
    }

    SectionLabel {
        text: "PENDING TASKS"
    }

    Spinner {
        objectName: "homeTasksLoading"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: pending.view === PendingTasksHolder.Loading
        size: 32
        color: AppTheme.colors.primary
    }

    EmptyStatePanel {
        objectName: "homeTasksEmptyState"
        width: section.width
        visible: pending.view === PendingTasksHolder.Error || (pending.view === PendingTasksHolder.Data && pending.taskCount === 0)
        message: pending.view === PendingTasksHolder.Error ? "Unable to load tasks" : "No pending tasks. You are all caught up!"
    }

    GlassContainer {
        width: section.width
        height: taskColumn.implicitHeight + 16
        visible: pending.view === PendingTasksHolder.Data && pending.taskCount > 0
        radius: 16
        fillOpacity: AppTheme.dark ? 0.12 : 0.55

        Column {
            id: taskColumn
            objectName: "pendingTaskList"
            x: 8
            y: 8
            width: parent.width - 16
            Repeater {
                model: pending.tasks
                TaskModernItem {
                    width: taskColumn.width
                    onTapped: RouterProvider.push("/projects/" + projectId)
                }
            }
        }
    }
}
