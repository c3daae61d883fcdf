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
        visible: pending.view === "loading"
        size: 32
        color: AppTheme.colors.primary
    }

    EmptyStatePanel {
        objectName: "homeTasksEmptyState"
        width: section.width
        visible: pending.view === "error" || (pending.view === "data" && pending.tasks.length === 0)
        message: pending.view === "error" ? "Unable to load tasks" : "No pending tasks. You are all caught up!"
    }

    GlassContainer {
        width: section.width
        height: taskColumn.implicitHeight + 16
        visible: pending.view === "data" && pending.tasks.length > 0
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
                    required property var modelData
                    width: taskColumn.width
                    task: modelData
                    onTapped: RouterProvider.push("/projects/" + String(modelData.projectId))
                }
            }
        }
    }
}
