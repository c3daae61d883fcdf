#pragma once

#include "features/projects/data/services/tasks_service.h"
#include "pending_task_list_model.h"

#include <QObject>
#include <QtQmlIntegration>
#include <memory>

namespace zarn {

// The dashboard's pending tasks ("pendingTasksProvider"): the first open tasks of the first page,
// fetched by load() through a tasks client of its own. Made with a dashboard and gone with it, so
// each showing fetches anew; a fetch still running when it goes never touches it.
class PendingTasksHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::PendingTasksHolder::View view READ view NOTIFY viewChanged)
    Q_PROPERTY(zarn::PendingTaskListModel* tasks READ taskModel CONSTANT)
    Q_PROPERTY(int taskCount READ taskCount NOTIFY taskCountChanged)
public:
    // Idle until something asks (load()).
    enum View { Idle, Loading, Data, Error };
    Q_ENUM(View)

    // The client is built over the process-wide HTTP service unless given.
    explicit PendingTasksHolder(QObject* parent = nullptr);
    PendingTasksHolder(TasksService& service, QObject* parent = nullptr);

    // Fetches once; later calls do nothing.
    Q_INVOKABLE void load();

    View view() const { return m_view; }
    PendingTaskListModel* taskModel() const { return m_model; }
    int taskCount() const { return m_model->rowCount(); }
    const QList<TaskDto>& pending() const { return m_model->tasks(); }

Q_SIGNALS:
    void viewChanged();
    void taskCountChanged();

private:
    QCoro::Task<> fetch();

    std::shared_ptr<TasksService> m_service;
    PendingTaskListModel* m_model = new PendingTaskListModel(this);
    View m_view = Idle;
};

}  // namespace zarn
