#pragma once

#include "core/errors/result.h"
#include "core/json.h"
#include "features/projects/domain/entities/project_entities.h"

#include <QCoroTask>

namespace zarn {

// The projects feature's domain view of the backend. Every operation returns a result: the entity or
// list on success, a ServerFailure carrying the error's text on any error. Nothing throws.
class ProjectsRepository {
public:
    virtual ~ProjectsRepository() = default;

    virtual QCoro::Task<Result<Project>> getProject(QString projectId) = 0;
    virtual QCoro::Task<Result<Project>> createProject(Json fields) = 0;
    virtual QCoro::Task<VoidResult> updateStage(QString projectId, QString stageName) = 0;
    virtual QCoro::Task<VoidResult> addMember(QString projectId, QString employeeId, QString role) = 0;
    virtual QCoro::Task<Result<ProjectType>> getProjectType(QString typeId) = 0;
    virtual QCoro::Task<Result<QList<AttachmentConfig>>> getAttachmentConfigs(QString typeId) = 0;
    virtual QCoro::Task<Result<QList<Attachment>>> getAttachments(QString projectId) = 0;
    virtual QCoro::Task<Result<Attachment>> uploadAttachment(QString attachmentTypeId, std::optional<QString> description,
                                                             QString filePath, QString projectId) = 0;
    virtual QCoro::Task<VoidResult> validateAttachment(QString projectId, QString attachmentId) = 0;
    virtual QCoro::Task<Result<QList<Credential>>> getCredentials(QString projectId) = 0;
    virtual QCoro::Task<Result<QList<ProjectCategory>>> getCategories() = 0;
    virtual QCoro::Task<Result<QList<ProjectType>>> getTypes(QString categoryName) = 0;
};

}  // namespace zarn
