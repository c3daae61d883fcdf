#pragma once

#include "core/models/hateoas_response.h"
#include "core/services/http_service.h"
#include "core/services/service_locator.h"
#include "features/projects/data/models/project_records.h"
#include "features/projects/data/models/task_records.h"

#include <QCoroTask>

namespace zarn {

// The backend's projects API: one call, one request on the shared HTTP client. Stateless; transport
// and HTTP failures reach the caller as the client's HttpClientException, except where a call says
// that the backend's 404 means an empty result. A reply without a body, or one that its reader
// rejects, fails the call.
class ProjectsService {
public:
    static constexpr const char* kBase = "/api/v1/projects";

    explicit ProjectsService(HttpService& http = serviceLocator().get<HttpService>()) : m_http(http) {}

    // First page ("page" 0) of projects; "parentProjectId" only when given.
    QCoro::Task<HateoasResponse<ProjectDto>> getProjects(std::optional<QString> parentProjectId = std::nullopt,
                                                         int size = 20);
    // Fails with "Project ID is null in response" when the record has no id.
    QCoro::Task<ProjectDto> getProjectById(QString id);
    QCoro::Task<ProjectDto> createProject(Json fields);
    QCoro::Task<ProjectDto> updateProject(QString id, Json fields);
    // The reply is ignored.
    QCoro::Task<> updateProjectStage(QString id, QString stageName);

    QCoro::Task<HateoasResponse<ProjectCategoryDto>> getProjectCategories(int size = 20);
    QCoro::Task<HateoasResponse<ProjectTypeDto>> getProjectTypes(std::optional<QString> categoryName = std::nullopt,
                                                                 int size = 20);
    QCoro::Task<ProjectTypeDto> getProjectTypeById(QString typeId);
    // The body's "data" must be a list.
    QCoro::Task<QList<AttachmentConfigDto>> getAttachmentConfigs(QString typeId);
    QCoro::Task<HateoasResponse<ProjectRoleDto>> getProjectRoles();

    // 404: an empty page (size 20).
    QCoro::Task<HateoasResponse<ProjectMemberDto>> getProjectMembers(QString projectId);
    QCoro::Task<ProjectMemberDto> addProjectMember(QString projectId, Json fields);
    // From "data" (which must be a list) or else "content"; 404: an empty list.
    QCoro::Task<QList<ProjectCredentialDto>> getProjectCredentials(QString projectId);
    // The first 100; 404: an empty page (size 100).
    QCoro::Task<HateoasResponse<AttachmentDto>> getProjectAttachments(QString projectId);
    // Multipart: "file" (the file's content under its name), "attachmentTypeId", "description" only
    // when given, "fileName". The name is what follows the last "\" or "/" of the path.
    QCoro::Task<AttachmentDto> uploadAttachment(QString attachmentTypeId, std::optional<QString> description,
                                                QString filePath, QString projectId);
    // No body; the reply is ignored.
    QCoro::Task<> validateAttachment(QString projectId, QString attachmentId);

    // What the upload sends as the file's name.
    static QString uploadFileName(const QString& path);

private:
    HttpClient& client() const { return m_http.client(); }

    HttpService& m_http;
};

}  // namespace zarn
