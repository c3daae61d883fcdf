#pragma once

#include "core/models/hateoas_response.h"
#include "core/services/http_service.h"
#include "core/services/service_locator.h"
#include "features/projects/data/models/task_records.h"

#include <QCoroTask>

namespace zarn {

// The backend's tasks API: one call, one request on the shared HTTP client. Stateless; failures reach
// the caller as the client's HttpClientException.
class TasksService {
public:
    static constexpr const char* kTasks = "/api/v1/projects/tasks";
    static constexpr const char* kTaskNotFound = "Task not found";
    static constexpr const char* kCreateFailed = "Failed to create task";

    explicit TasksService(HttpService& http = serviceLocator().get<HttpService>()) : m_http(http) {}

    // First page of tasks; "projectId" only when given. A reply without a body is an empty list.
    QCoro::Task<HateoasResponse<TaskDto>> getTasks(std::optional<QString> projectId = std::nullopt, int size = 20);
    // A reply without a body fails with "Task not found".
    QCoro::Task<TaskDto> getTaskById(QString id);
    // A reply without a body fails with "Failed to create task".
    QCoro::Task<TaskDto> createTask(Json fields);
    QCoro::Task<HateoasResponse<TaskActivityDto>> getTaskActivities(QString taskId);
    QCoro::Task<HateoasResponse<TaskCommentDto>> getTaskComments(QString taskId);

private:
    HttpClient& client() const { return m_http.client(); }

    HttpService& m_http;
};

}  // namespace zarn
