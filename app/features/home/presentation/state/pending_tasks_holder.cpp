#include "pending_tasks_holder.h"

#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "dashboard_logic.h"

#include <QPointer>

namespace zarn {

PendingTasksHolder::PendingTasksHolder(QObject* parent)
    : QObject(parent), m_service(std::make_shared<TasksService>(serviceLocator().get<HttpService>()))
{
}

PendingTasksHolder::PendingTasksHolder(TasksService& service, QObject* parent)
    : QObject(parent), m_service(std::shared_ptr<TasksService>(&service, [](TasksService*) {}))
{
}

void PendingTasksHolder::load()
{
    if (m_view != QLatin1String("idle"))
        return;
    m_view = QStringLiteral("loading");
    Q_EMIT stateChanged();
    fireAndForget(fetch());
}

QCoro::Task<> PendingTasksHolder::fetch()
{
    QPointer<PendingTasksHolder> self(this);
    std::shared_ptr<TasksService> service = m_service;
    std::optional<QList<TaskDto>> page;
    try {
        const HateoasResponse<TaskDto> reply = co_await service->getTasks(std::nullopt, 20);
        page = reply.content().value_or(QList<TaskDto>{});
    } catch (...) {
        // Any failure of the request shows as one message; nothing is retried.
    }
    if (!self)
        co_return;
    if (page) {
        m_tasks = pendingTasksOf(*page);
        m_view = QStringLiteral("data");
    } else {
        m_view = QStringLiteral("error");
    }
    Q_EMIT stateChanged();
}

QVariantList PendingTasksHolder::tasks() const
{
    QVariantList out;
    for (const TaskDto& task : m_tasks) {
        const QString priority = task.priority.value_or(QString());
        out.push_back(QVariantMap{
            {QStringLiteral("id"), task.id},
            {QStringLiteral("title"), task.title},
            {QStringLiteral("projectId"), task.projectId},
            {QStringLiteral("isCompleted"), isCompletedTask(task)},
            {QStringLiteral("dueDate"), task.dueDate.value_or(QString())},
            {QStringLiteral("hasDueDate"), task.dueDate.has_value()},
            {QStringLiteral("priority"), priority.toUpper()},
            {QStringLiteral("hasPriority"), task.priority.has_value()},
            {QStringLiteral("priorityColor"), priorityColor(priority)},
        });
    }
    return out;
}

}  // namespace zarn
