#pragma once

#include "features/projects/data/services/tasks_service.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>
#include <memory>

namespace zarn {

// The dashboard's pending tasks ("pendingTasksProvider"): the first open tasks of the first page,
// fetched by load() through a tasks client of its own. Made with a dashboard and gone with it, so
// each showing fetches anew; a fetch still running when it goes never touches it.
class PendingTasksHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "idle" (nothing asked), "loading", "data" or "error".
    Q_PROPERTY(QString view READ view NOTIFY stateChanged)
    // Each task as {id, title, projectId, isCompleted, dueDate, hasDueDate, priority, hasPriority,
    // priorityColor}.
    Q_PROPERTY(QVariantList tasks READ tasks NOTIFY stateChanged)
public:
    // The client is built over the process-wide HTTP service unless given.
    explicit PendingTasksHolder(QObject* parent = nullptr);
    PendingTasksHolder(TasksService& service, QObject* parent = nullptr);

    // Fetches once; later calls do nothing.
    Q_INVOKABLE void load();

    QString view() const { return m_view; }
    QVariantList tasks() const;
    const QList<TaskDto>& pending() const { return m_tasks; }

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> fetch();

    std::shared_ptr<TasksService> m_service;
    QList<TaskDto> m_tasks;
    QString m_view = QStringLiteral("idle");
};

}  // namespace zarn
