/*
 * Declares the project repository that works through ProjectsService. The overrides are coroutines
 * that resolve to a Result or VoidResult, and they rely on the static mappers below to turn wire
 * records into entities. The only member is a reference to the service, which the operations use
 * when they run.
 */
#pragma once

#include "features/projects/data/services/projects_service.h"
#include "features/projects/domain/repositories/projects_repository.h"

namespace zarn {

// ProjectsRepository over the backend client: wire records become entities (in the backend's order),
// every error a ServerFailure whose message is the error's text. Keeps no state.
class ProjectsRepositoryImpl : public ProjectsRepository {
public:
    // Stores a reference and takes no ownership, so the service must outlive this object.
    explicit ProjectsRepositoryImpl(ProjectsService& service) : m_service(service) {}

    // The coroutines reach m_service through this object, so it must also stay alive until a
    // pending operation has finished.
    QCoro::Task<Result<Project>> getProject(QString projectId) override;
    // The JSON goes to the service unchecked and unchanged, so the caller decides which keys are
    // sent.
    QCoro::Task<Result<Project>> createProject(Json fields) override;
    QCoro::Task<VoidResult> updateStage(QString projectId, QString stageName) override;
    QCoro::Task<VoidResult> addMember(QString projectId, QString employeeId, QString role) override;
    QCoro::Task<Result<ProjectType>> getProjectType(QString typeId) override;
    QCoro::Task<Result<QList<AttachmentConfig>>> getAttachmentConfigs(QString typeId) override;
    QCoro::Task<Result<QList<Attachment>>> getAttachments(QString projectId) override;
    QCoro::Task<Result<Attachment>> uploadAttachment(QString attachmentTypeId, std::optional<QString> description,
                                                     QString filePath, QString projectId) override;
    QCoro::Task<VoidResult> validateAttachment(QString projectId, QString attachmentId) override;
    QCoro::Task<Result<QList<Credential>>> getCredentials(QString projectId) override;
    QCoro::Task<Result<QList<ProjectCategory>>> getCategories() override;
    QCoro::Task<Result<QList<ProjectType>>> getTypes(QString categoryName) override;

    // The mappings from wire records.
    static Project toProject(const ProjectDto& dto);
    // Static, so it can be passed to mapAll as an ordinary function pointer.
    static ProjectStage toStage(const ProjectStageDto& dto);
    static ProjectType toProjectType(const ProjectTypeDto& dto);
    static ProjectCategory toCategory(const ProjectCategoryDto& dto);
    static AttachmentConfig toAttachmentConfig(const AttachmentConfigDto& dto);
    static Attachment toAttachment(const AttachmentDto& dto);
    static Credential toCredential(const ProjectCredentialDto& dto);

private:
    ProjectsService& m_service;
};

}  // namespace zarn
