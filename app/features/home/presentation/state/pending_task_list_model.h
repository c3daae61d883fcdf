/*
 * Declares a list model whose roles, role names and data() cases have to agree, and whose rows
 * change only through setTasks().
 */
#pragma once

#include "features/projects/data/models/task_records.h"

#include <QAbstractListModel>
#include <QtQmlIntegration>

namespace zarn {

// The dashboard's pending tasks as rows whose roles the task row binds by name.
class PendingTaskListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The pending tasks' rows come from PendingTasksHolder")
public:
    // Starts above Qt::UserRole to stay clear of Qt's built-in roles. A new role also needs a name
    // in roleNames() and a case in data().
    enum Role {
        TaskIdRole = Qt::UserRole + 1,
        TitleRole,
        ProjectIdRole,
        IsCompletedRole,
        DueDateRole,
        HasDueDateRole,
        PriorityRole,
        HasPriorityRole,
        PriorityColorRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setTasks(QList<TaskDto> tasks);
    // A reference to the live list: the next setTasks() changes what it shows.
    const QList<TaskDto>& tasks() const { return m_tasks; }

private:
    QList<TaskDto> m_tasks;
};

}  // namespace zarn
