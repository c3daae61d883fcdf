/*
 * These coroutines each send one request through client() and turn the JSON reply into DTOs. List
 * requests ask for page 0 through firstPage, and requests about one task build their address with
 * taskPath. The methods part ways on a reply without a body: getTasks answers with an empty list,
 * getTaskById and createTask throw an AppException with their own text, and the two sub-lists
 * leave that check to requireBody.
 */
#include "tasks_service.h"

#include "core/models/backend_reply.h"

namespace zarn {

namespace {

using backend_reply::segment;

HttpRequestOptions firstPage(int size)
{
    HttpRequestOptions options;
    options.query = {{QStringLiteral("page"), QStringLiteral("0")}, {QStringLiteral("size"), QString::number(size)}};
    return options;
}

// Only the id passes through segment(); the fixed prefix keeps its slashes.
QString taskPath(const QString& id) { return QLatin1String(TasksService::kTasks) + QLatin1Char('/') + segment(id); }

}  // namespace

QCoro::Task<HateoasResponse<TaskDto>> TasksService::getTasks(std::optional<QString> projectId, int size)
{
    HttpRequestOptions options = firstPage(size);
    // Without a project id the parameter is left out altogether; an id that is present but empty
    // is still sent.
    if (projectId)
        options.query.emplace_back(QStringLiteral("projectId"), *projectId);
    const HttpResponse response = co_await client().get(QString::fromLatin1(kTasks), std::move(options));
    if (response.data.is_null())
        co_return HateoasResponse<TaskDto>(QList<TaskDto>{});
    co_return HateoasResponse<TaskDto>::fromJson(response.data, &TaskDto::fromBackendJson);
}

QCoro::Task<TaskDto> TasksService::getTaskById(QString id)
{
    const HttpResponse response = co_await client().get(taskPath(id));
    if (response.data.is_null())
        throw AppException(QString::fromLatin1(kTaskNotFound));
    co_return TaskDto::fromBackendJson(backend_reply::singleRecord(response.data));
}

QCoro::Task<TaskDto> TasksService::createTask(Json fields)
{
    const HttpResponse response = co_await client().post(QString::fromLatin1(kTasks), std::move(fields));
    if (response.data.is_null())
        throw AppException(QString::fromLatin1(kCreateFailed));
    co_return TaskDto::fromBackendJson(backend_reply::singleRecord(response.data));
}

QCoro::Task<HateoasResponse<TaskActivityDto>> TasksService::getTaskActivities(QString taskId)
{
    // Sends page=0 and size=10, so for a task with 25 activities this asks for the first 10.
    const HttpResponse response = co_await client().get(taskPath(taskId) + QStringLiteral("/activity"), firstPage(10));
    co_return HateoasResponse<TaskActivityDto>::fromJson(backend_reply::requireBody(response), &TaskActivityDto::fromJson);
}

QCoro::Task<HateoasResponse<TaskCommentDto>> TasksService::getTaskComments(QString taskId)
{
    const HttpResponse response = co_await client().get(taskPath(taskId) + QStringLiteral("/comments"), firstPage(10));
    co_return HateoasResponse<TaskCommentDto>::fromJson(backend_reply::requireBody(response), &TaskCommentDto::fromJson);
}

}  // namespace zarn
