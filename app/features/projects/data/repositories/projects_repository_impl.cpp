/*
 * Runs project operations against the backend client and hands the outcome back as a Result, so
 * callers inspect a value instead of catching exceptions. An operation awaits one call on
 * m_service, passes the wire record through a static mapper, and returns the entity; lists go
 * through mapAll with the same mappers. If the call or the mapping throws, the exception is
 * stored, and failureOf turns it into a ServerFailure after the handler has ended. The mappers
 * depend on nothing but their argument, and the operations share only the service reference, so no
 * call order is needed between them.
 */
#include "projects_repository_impl.h"

#include "core/models/backend_reply.h"

namespace zarn {

namespace {

// Takes the stored exception as an argument because the callers use it outside their catch block,
// where no current exception is available.
ServerFailure failureOf(std::exception_ptr error) { return ServerFailure(backend_reply::errorText(error)); }

// Keeps order and length: the result has one element per input item, and an empty list gives an
// empty list.
template <typename From, typename Map>
auto mapAll(const QList<From>& items, Map map)
{
    // The element type follows from the mapper, so passing toStage yields a QList<ProjectStage>.
    QList<std::invoke_result_t<Map, const From&>> out;
    out.reserve(items.size());
    for (const From& item : items)
        out.push_back(map(item));
    return out;
}

}  // namespace

// Date texts go through wire::parseDateTime and the two flags get defaults; the other values are
// copied as they are.
Project ProjectsRepositoryImpl::toProject(const ProjectDto& dto)
{
    Project project;
    project.id = dto.id;
    project.title = dto.title;
    project.description = dto.description;
    project.projectTypeId = dto.projectTypeId;
    project.projectTypeName = dto.projectTypeName;
    project.currentStageName = dto.currentStageName;
    project.startsAt = wire::parseDateTime(dto.startsAt);
    project.endsAt = wire::parseDateTime(dto.endsAt);
    project.budget = dto.budget;
    project.createdAt = wire::parseDateTime(dto.createdAt);
    // An unset isActive counts as true and an unset isArchived as false, so a record carrying
    // neither flag becomes an active, unarchived project.
    project.isActive = dto.isActive.value_or(true);
    project.isArchived = dto.isArchived.value_or(false);
    project.avatarUrl = dto.avatarUrl;
    project.externalSource = dto.externalSource;
    project.externalId = dto.externalId;
    project.categoryId = dto.categoryId;
    return project;
}

ProjectStage ProjectsRepositoryImpl::toStage(const ProjectStageDto& dto)
{
    // The values are positional, so their order must follow ProjectStage; swapping name and
    // description here would put each text in the other's place.
    return ProjectStage{dto.name, dto.description, dto.sortOrder};
}

ProjectType ProjectsRepositoryImpl::toProjectType(const ProjectTypeDto& dto)
{
    ProjectType type;
    type.id = dto.id;
    type.title = dto.title;
    type.description = dto.description;
    // Without a stage list in the record, type.stages keeps the value ProjectType starts with.
    if (dto.stages)
        type.stages = mapAll(*dto.stages, &ProjectsRepositoryImpl::toStage);
    return type;
}

ProjectCategory ProjectsRepositoryImpl::toCategory(const ProjectCategoryDto& dto)
{
    // Only an absent title becomes "Untitled"; an empty string is a value and passes through
    // unchanged.
    return ProjectCategory{dto.title.value_or(QStringLiteral("Untitled")), dto.description};
}

AttachmentConfig ProjectsRepositoryImpl::toAttachmentConfig(const AttachmentConfigDto& dto)
{
    // Of the two limits only minCount is passed on, and a missing file type list becomes an empty
    // one, so the entity cannot tell those two cases apart.
    return AttachmentConfig{dto.attachmentTypeId, dto.attachmentTypeName, dto.isRequired, dto.minCount,
                            dto.allowedFileTypes.value_or(QStringList{})};
}

Attachment ProjectsRepositoryImpl::toAttachment(const AttachmentDto& dto)
{
    // Positional again, and several neighbours are texts, so a wrong order could still compile.
    // The file's URL, type, size and uploader are not passed on.
    return Attachment{dto.id,           dto.fileName,      dto.description,      dto.attachmentTypeId,
                      dto.attachmentTypeName, dto.extractedData, dto.validationStatus, dto.validationMessage};
}

Credential ProjectsRepositoryImpl::toCredential(const ProjectCredentialDto& dto)
{
    Credential credential;
    // The wire id is an integer while the entity's is text: 42 becomes "42".
    credential.id = QString::number(dto.id);
    credential.projectId = dto.projectId;
    credential.name = dto.name;
    credential.type = dto.type;
    credential.username = dto.username;
    credential.password = dto.password;
    credential.url = dto.url;
    credential.notes = dto.notes;
    credential.createdAt = wire::parseDateTime(dto.createdAt);
    credential.updatedAt = wire::parseDateTime(dto.updatedAt);
    return credential;
}

// Each operation: the client call, the mapping, and any error of any kind as a failure value.

QCoro::Task<Result<Project>> ProjectsRepositoryImpl::getProject(QString projectId)
{
    // Lives outside the try block so that the exception object stays alive after the handler ends,
    // until failureOf has read its message.
    std::exception_ptr error;
    try {
        const ProjectDto dto = co_await m_service.getProjectById(projectId);
        // Mapping happens inside the try block, so an exception thrown by toProject also ends up
        // as a failure value.
        co_return Result<Project>(toProject(dto));
    } catch (...) {
        error = std::current_exception();
    }
    // Reached only by way of the handler, since success has already returned; error is therefore
    // set at this point.
    co_return Result<Project>(failureOf(error));
}

QCoro::Task<Result<Project>> ProjectsRepositoryImpl::createProject(Json fields)
{
    std::exception_ptr error;
    try {
        // The coroutine owns fields and does not use it again, so it is moved into the request
        // instead of copied.
        const ProjectDto dto = co_await m_service.createProject(std::move(fields));
        co_return Result<Project>(toProject(dto));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<Project>(failureOf(error));
}

// The texts are taken by value so that they live in the coroutine's own frame; a reference to a
// caller's temporary could dangle while the request is pending.
QCoro::Task<VoidResult> ProjectsRepositoryImpl::updateStage(QString projectId, QString stageName)
{
    std::exception_ptr error;
    try {
        co_await m_service.updateProjectStage(projectId, stageName);
        // There is no entity to return, so Unit{} stands for plain success.
        co_return VoidResult(Unit{});
    } catch (...) {
        error = std::current_exception();
    }
    co_return VoidResult(failureOf(error));
}

QCoro::Task<VoidResult> ProjectsRepositoryImpl::addMember(QString projectId, QString employeeId, QString role)
{
    std::exception_ptr error;
    try {
        // Both values are sent as JSON strings, for example {"employeeId": "12", "role": "lead"};
        // an empty role is sent as an empty string rather than left out.
        Json fields = Json::object();
        fields["employeeId"] = employeeId.toStdString();
        fields["role"] = role.toStdString();
        // The returned member record is dropped, yet the service still reads it, so a reply it
        // rejects makes this operation fail.
        co_await m_service.addProjectMember(projectId, std::move(fields));
        co_return VoidResult(Unit{});
    } catch (...) {
        error = std::current_exception();
    }
    co_return VoidResult(failureOf(error));
}

QCoro::Task<Result<ProjectType>> ProjectsRepositoryImpl::getProjectType(QString typeId)
{
    std::exception_ptr error;
    try {
        const ProjectTypeDto dto = co_await m_service.getProjectTypeById(typeId);
        co_return Result<ProjectType>(toProjectType(dto));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<ProjectType>(failureOf(error));
}

// The service already returns a plain list here, so there is no page to unwrap before mapping.
QCoro::Task<Result<QList<AttachmentConfig>>> ProjectsRepositoryImpl::getAttachmentConfigs(QString typeId)
{
    std::exception_ptr error;
    try {
        const QList<AttachmentConfigDto> dtos = co_await m_service.getAttachmentConfigs(typeId);
        co_return Result<QList<AttachmentConfig>>(mapAll(dtos, &ProjectsRepositoryImpl::toAttachmentConfig));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<QList<AttachmentConfig>>(failureOf(error));
}

QCoro::Task<Result<QList<Attachment>>> ProjectsRepositoryImpl::getAttachments(QString projectId)
{
    std::exception_ptr error;
    try {
        const HateoasResponse<AttachmentDto> page = co_await m_service.getProjectAttachments(projectId);
        // A page without content becomes a successful empty list. So does a 404, which the service
        // has already turned into an empty page.
        co_return Result<QList<Attachment>>(mapAll(page.content().value_or(QList<AttachmentDto>{}), &ProjectsRepositoryImpl::toAttachment));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<QList<Attachment>>(failureOf(error));
}

// A local file that cannot be opened also comes back as a failure value, because the service
// throws for it before sending a request.
QCoro::Task<Result<Attachment>> ProjectsRepositoryImpl::uploadAttachment(QString attachmentTypeId,
                                                                        std::optional<QString> description,
                                                                        QString filePath, QString projectId)
{
    std::exception_ptr error;
    try {
        const AttachmentDto dto = co_await m_service.uploadAttachment(attachmentTypeId, description, filePath, projectId);
        co_return Result<Attachment>(toAttachment(dto));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<Attachment>(failureOf(error));
}

// Success says only that the request did not throw; the attachment's validation status is not part
// of the result.
QCoro::Task<VoidResult> ProjectsRepositoryImpl::validateAttachment(QString projectId, QString attachmentId)
{
    std::exception_ptr error;
    try {
        co_await m_service.validateAttachment(projectId, attachmentId);
        co_return VoidResult(Unit{});
    } catch (...) {
        error = std::current_exception();
    }
    co_return VoidResult(failureOf(error));
}

// A project whose credentials request answers 404 yields success with an empty list, not a
// failure.
QCoro::Task<Result<QList<Credential>>> ProjectsRepositoryImpl::getCredentials(QString projectId)
{
    std::exception_ptr error;
    try {
        const QList<ProjectCredentialDto> dtos = co_await m_service.getProjectCredentials(projectId);
        co_return Result<QList<Credential>>(mapAll(dtos, &ProjectsRepositoryImpl::toCredential));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<QList<Credential>>(failureOf(error));
}

QCoro::Task<Result<QList<ProjectCategory>>> ProjectsRepositoryImpl::getCategories()
{
    std::exception_ptr error;
    try {
        // Uses the service's default size, so at most the first 20 categories are requested.
        const HateoasResponse<ProjectCategoryDto> page = co_await m_service.getProjectCategories();
        co_return Result<QList<ProjectCategory>>(
            mapAll(page.content().value_or(QList<ProjectCategoryDto>{}), &ProjectsRepositoryImpl::toCategory));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<QList<ProjectCategory>>(failureOf(error));
}

QCoro::Task<Result<QList<ProjectType>>> ProjectsRepositoryImpl::getTypes(QString categoryName)
{
    std::exception_ptr error;
    try {
        // categoryName is a plain QString and so always fills the service's optional parameter:
        // the filter is sent even when the name is empty. The default size of 20 applies here too.
        const HateoasResponse<ProjectTypeDto> page = co_await m_service.getProjectTypes(categoryName);
        co_return Result<QList<ProjectType>>(
            mapAll(page.content().value_or(QList<ProjectTypeDto>{}), &ProjectsRepositoryImpl::toProjectType));
    } catch (...) {
        error = std::current_exception();
    }
    co_return Result<QList<ProjectType>>(failureOf(error));
}

}  // namespace zarn
