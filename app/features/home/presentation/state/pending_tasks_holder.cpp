/*
 * Fetches one page of tasks, keeps the open ones in the model and reports progress through the
 * view state.
 */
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

// The empty deleter makes this a borrowed service: the caller must keep it alive through any
// running fetch.
PendingTasksHolder::PendingTasksHolder(TasksService& service, QObject* parent)
    : QObject(parent), m_service(std::shared_ptr<TasksService>(&service, [](TasksService*) {}))
{
}

void PendingTasksHolder::load()
{
    // The view never returns to Idle, so a failed fetch also blocks another.
    if (m_view != Idle)
        return;
    m_view = Loading;
    Q_EMIT viewChanged();
    fireAndForget(fetch());
}

QCoro::Task<> PendingTasksHolder::fetch()
{
    QPointer<PendingTasksHolder> self(this);
    std::shared_ptr<TasksService> service = m_service;
    std::optional<QList<TaskDto>> page;
    try {
        const HateoasResponse<TaskDto> reply = co_await service->getTasks(std::nullopt, 20);
        // A reply without content counts as an empty page and ends in Data, not Error.
        page = reply.content().value_or(QList<TaskDto>{});
    } catch (...) {
        // Any failure of the request shows as one message; nothing is retried.
    }
    if (!self)
        co_return;
    if (page) {
        m_model->setTasks(pendingTasksOf(*page));
        // The count starts at 0, so an empty result is no change.
        if (m_model->rowCount() > 0)
            Q_EMIT taskCountChanged();
    }
    m_view = page ? Data : Error;
    Q_EMIT viewChanged();
}

}  // namespace zarn
