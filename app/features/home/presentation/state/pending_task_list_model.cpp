/*
 * Serves a list of tasks to QML as a flat, read-only model. setTasks() swaps the whole list under
 * a model reset, and data() then derives each role from the stored record on demand.
 */
#include "pending_task_list_model.h"

#include "dashboard_logic.h"

namespace zarn {

int PendingTaskListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant PendingTaskListModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, so at() below gets an existing row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TaskDto& task = m_tasks.at(index.row());
    switch (role) {
    case TaskIdRole:
        return task.id;
    case TitleRole:
        return task.title;
    case ProjectIdRole:
        return task.projectId;
    case IsCompletedRole:
        return isCompletedTask(task);
    case DueDateRole:
        // Absent and empty dates both read as empty text; HasDueDateRole tells them apart.
        return task.dueDate.value_or(QString());
    case HasDueDateRole:
        return task.dueDate.has_value();
    case PriorityRole:
        // Upper-cased for display, "high" becoming "HIGH". The colour role takes the raw text,
        // since priorityColor() ignores case.
        return task.priority.value_or(QString()).toUpper();
    case HasPriorityRole:
        return task.priority.has_value();
    case PriorityColorRole:
        return priorityColor(task.priority.value_or(QString()));
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingTaskListModel::roleNames() const
{
    return {{TaskIdRole, "taskId"},         {TitleRole, "title"},         {ProjectIdRole, "projectId"},
            {IsCompletedRole, "isCompleted"}, {DueDateRole, "dueDate"},     {HasDueDateRole, "hasDueDate"},
            {PriorityRole, "priority"},     {HasPriorityRole, "hasPriority"}, {PriorityColorRole, "priorityColor"}};
}

void PendingTaskListModel::setTasks(QList<TaskDto> tasks)
{
    // Fetched once per holder: a reset is all a change ever needs.
    beginResetModel();
    // Must stay between the begin and end calls, so that views drop their old indexes before the
    // rows change.
    m_tasks = std::move(tasks);
    endResetModel();
}

}  // namespace zarn
