/*
 * Sends the project requests and turns the replies into wire records. A call builds its target
 * with path, passing ids through segment, adds a query where needed, and awaits the shared client.
 * Paged replies go through readPage with a reader for the item type, while single records are
 * unwrapped by a backend_reply helper and then read. The reads of members, credentials and
 * attachments turn a 404 into an empty result; elsewhere the client's exception passes straight to
 * the caller.
 */
#include "projects_service.h"

#include "core/models/backend_reply.h"

#include <QFile>

namespace zarn {

namespace {

using backend_reply::segment;

// The tail brings its own leading slash: "/types" gives "/api/v1/projects/types", and an empty
// tail gives the base address itself.
QString path(const QString& tail) { return QLatin1String(ProjectsService::kBase) + tail; }

HttpRequestOptions withQuery(HttpQuery query)
{
    HttpRequestOptions options;
    options.query = std::move(query);
    return options;
}

// Pages count from zero, so firstPage(20) asks for page=0 and size=20. Nothing here goes on to a
// second page, which makes size the upper limit of what is requested.
HttpQuery firstPage(int size) { return {{QStringLiteral("page"), QStringLiteral("0")}, {QStringLiteral("size"), QString::number(size)}}; }

// The reader is a parameter because some item types are read with fromBackendJson and others with
// fromJson.
template <typename T, typename Reader>
HateoasResponse<T> readPage(const HttpResponse& response, Reader reader)
{
    return HateoasResponse<T>::fromJson(backend_reply::requireBody(response), reader);
}

template <typename T>
HateoasResponse<T> emptyPage(qint64 size)
{
    // Holds an empty list rather than no list, so content() has a value. The callers pass the same
    // size they asked for in the request.
    return HateoasResponse<T>(QList<T>{}, std::nullopt, HateoasResponsePage{size, 0, 0, 0});
}

}  // namespace

QString ProjectsService::uploadFileName(const QString& filePath)
{
    // lastIndexOf gives -1 when the character is absent, so max picks the later separator of
    // either kind. For "C:\docs\a.pdf" the cut is 7 and the name starts at 8, "a.pdf"; with no
    // separator the cut is -1 and the whole text is kept. A path ending in a separator gives an
    // empty name.
    const qsizetype cut = std::max(filePath.lastIndexOf(QLatin1Char('\\')), filePath.lastIndexOf(QLatin1Char('/')));
    return filePath.mid(cut + 1);
}

QCoro::Task<HateoasResponse<ProjectDto>> ProjectsService::getProjects(std::optional<QString> parentProjectId, int size)
{
    HttpQuery query = firstPage(size);
    if (parentProjectId)
        query.emplace_back(QStringLiteral("parentProjectId"), *parentProjectId);
    const HttpResponse response = co_await client().get(path({}), withQuery(std::move(query)));
    co_return readPage<ProjectDto>(response, &ProjectDto::fromBackendJson);
}

QCoro::Task<ProjectDto> ProjectsService::getProjectById(QString id)
{
    const HttpResponse response = co_await client().get(path(QLatin1Char('/') + segment(id)));
    // Bound by reference, so response has to remain a named local for as long as record is read.
    const Json& record = backend_reply::singleRecord(backend_reply::requireBody(response));
    // contains must come before at, which throws its own error for a missing key. A reply that is
    // not an object ends in the same message as a missing id.
    if (!record.is_object() || !record.contains("id") || record.at("id").is_null())
        throw AppException(QStringLiteral("Project ID is null in response"));
    try {
        co_return ProjectDto::fromBackendJson(record);
    } catch (const wire::WireFormatError& e) {
        // Logs the reason and the record, then a bare throw passes on the same exception. Only
        // format errors are logged here.
        client().logger().debug(QStringLiteral("Error deserializing project: ") + e.message());
        client().logger().debug(QStringLiteral("Project data:"), record);
        throw;
    }
}

QCoro::Task<ProjectDto> ProjectsService::createProject(Json fields)
{
    const HttpResponse response = co_await client().post(path({}), std::move(fields));
    co_return ProjectDto::fromBackendJson(backend_reply::singleRecord(backend_reply::requireBody(response)));
}

QCoro::Task<ProjectDto> ProjectsService::updateProject(QString id, Json fields)
{
    const HttpResponse response = co_await client().put(path(QLatin1Char('/') + segment(id)), std::move(fields));
    co_return ProjectDto::fromBackendJson(backend_reply::singleRecord(backend_reply::requireBody(response)));
}

QCoro::Task<> ProjectsService::updateProjectStage(QString id, QString stageName)
{
    Json body = Json::object();
    // The stage name travels in the body, so it does not need the segment treatment that the id
    // gets in the path.
    body["stageName"] = stageName.toStdString();
    co_await client().put(path(QLatin1Char('/') + segment(id) + QStringLiteral("/stage")), std::move(body));
}

QCoro::Task<HateoasResponse<ProjectCategoryDto>> ProjectsService::getProjectCategories(int size)
{
    const HttpResponse response = co_await client().get(path(QStringLiteral("/categories")), withQuery(firstPage(size)));
    co_return readPage<ProjectCategoryDto>(response, &ProjectCategoryDto::fromJson);
}

QCoro::Task<HateoasResponse<ProjectTypeDto>> ProjectsService::getProjectTypes(std::optional<QString> categoryName, int size)
{
    HttpQuery query = firstPage(size);
    // Only an unset optional drops the filter; a set but empty name is still sent.
    if (categoryName)
        query.emplace_back(QStringLiteral("categoryName"), *categoryName);
    const HttpResponse response = co_await client().get(path(QStringLiteral("/types")), withQuery(std::move(query)));
    co_return readPage<ProjectTypeDto>(response, &ProjectTypeDto::fromJson);
}

QCoro::Task<ProjectTypeDto> ProjectsService::getProjectTypeById(QString typeId)
{
    const HttpResponse response = co_await client().get(path(QStringLiteral("/types/") + segment(typeId)));
    co_return ProjectTypeDto::fromJson(backend_reply::looseRecord(backend_reply::requireBody(response)));
}

QCoro::Task<QList<AttachmentConfigDto>> ProjectsService::getAttachmentConfigs(QString typeId)
{
    const HttpResponse response =
        co_await client().get(path(QStringLiteral("/types/") + segment(typeId) + QStringLiteral("/attachment-configs")));
    const Json& body = backend_reply::requireBody(response);
    // For a body that is not an object, data is end(), and the test below relies on its order:
    // data is dereferenced only after it is known to point at an entry.
    const auto data = body.is_object() ? body.find("data") : body.end();
    if (!body.is_object() || data == body.end() || !data->is_array())
        throw wire::WireFormatError(QStringLiteral("The attachment configurations reply: \"data\" must be a list"));
    QList<AttachmentConfigDto> configs;
    // The list is all or nothing: if fromJson throws for one item, the configurations read so far
    // are discarded.
    for (const Json& item : *data)
        configs.push_back(AttachmentConfigDto::fromJson(item));
    co_return configs;
}

QCoro::Task<HateoasResponse<ProjectRoleDto>> ProjectsService::getProjectRoles()
{
    // The size is fixed, so at most the first ten roles are requested.
    const HttpResponse response = co_await client().get(path(QStringLiteral("/project-roles")), withQuery(firstPage(10)));
    co_return readPage<ProjectRoleDto>(response, &ProjectRoleDto::fromJson);
}

QCoro::Task<HateoasResponse<ProjectMemberDto>> ProjectsService::getProjectMembers(QString projectId)
{
    const QString target = path(QStringLiteral("/projects/") + segment(projectId) + QStringLiteral("/members"));
    // Stays empty only after a 404, because any other client exception is rethrown; the check
    // after the try block depends on that.
    std::optional<HttpResponse> response;
    try {
        response = co_await client().get(target, withQuery(firstPage(20)));
    } catch (const HttpClientException& e) {
        if (!backend_reply::isNotFound(e))
            throw;
    }
    if (!response)
        co_return emptyPage<ProjectMemberDto>(20);
    co_return readPage<ProjectMemberDto>(*response, &ProjectMemberDto::fromBackendJson);
}

QCoro::Task<ProjectMemberDto> ProjectsService::addProjectMember(QString projectId, Json fields)
{
    const QString target = path(QStringLiteral("/projects/") + segment(projectId) + QStringLiteral("/members"));
    const HttpResponse response = co_await client().post(target, std::move(fields));
    co_return ProjectMemberDto::fromBackendJson(backend_reply::singleRecord(backend_reply::requireBody(response)));
}

QCoro::Task<QList<ProjectCredentialDto>> ProjectsService::getProjectCredentials(QString projectId)
{
    const QString target = path(QLatin1Char('/') + segment(projectId) + QStringLiteral("/credentials"));
    std::optional<HttpResponse> response;
    try {
        response = co_await client().get(target);
    } catch (const HttpClientException& e) {
        if (!backend_reply::isNotFound(e))
            throw;
    }
    // Returned as it is after a 404, and also when the reply has neither list.
    QList<ProjectCredentialDto> credentials;
    if (!response)
        co_return credentials;
    const Json& body = wire::requireObject(backend_reply::requireBody(*response), "The credentials reply");
    // Points into body, so the chosen list is not copied; null means that neither key supplied
    // one.
    const Json* items = nullptr;
    // "data" wins whenever the key exists, even if "content" is there too. The two differ on null:
    // a null "data" is an error, while a null "content" counts as absent.
    if (const auto data = body.find("data"); data != body.end()) {
        if (!data->is_array())
            throw wire::WireFormatError(QStringLiteral("The credentials reply: \"data\" must be a list"));
        items = &*data;
    } else if (const auto content = body.find("content"); content != body.end() && !content->is_null()) {
        if (!content->is_array())
            throw wire::WireFormatError(QStringLiteral("The credentials reply: \"content\" must be a list"));
        items = &*content;
    }
    if (items)
        for (const Json& item : *items)
            credentials.push_back(ProjectCredentialDto::fromJson(item));
    co_return credentials;
}

QCoro::Task<HateoasResponse<AttachmentDto>> ProjectsService::getProjectAttachments(QString projectId)
{
    const QString target = path(QStringLiteral("/projects/") + segment(projectId) + QStringLiteral("/attachments"));
    // Sends only a size, without the "page" entry that firstPage would add.
    HttpQuery query{{QStringLiteral("size"), QStringLiteral("100")}};
    std::optional<HttpResponse> response;
    try {
        response = co_await client().get(target, withQuery(std::move(query)));
    } catch (const HttpClientException& e) {
        if (!backend_reply::isNotFound(e))
            throw;
    }
    if (!response)
        co_return emptyPage<AttachmentDto>(100);
    co_return readPage<AttachmentDto>(*response, &AttachmentDto::fromJson);
}

QCoro::Task<AttachmentDto> ProjectsService::uploadAttachment(QString attachmentTypeId, std::optional<QString> description,
                                                             QString filePath, QString projectId)
{
    // Worked out before the file is opened because the error message needs it too.
    const QString fileName = uploadFileName(filePath);
    QFile file(filePath);
    // Checked before anything is sent, so an unreadable file causes no request.
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot read the file %1: %2").arg(fileName, file.errorString()));
    MultipartForm form;
    // The whole content is held in memory for the upload, so the cost grows with the file's size.
    form.addFile(QStringLiteral("file"), fileName, file.readAll());
    // Closed before the upload is awaited, so the file does not stay open while the request is
    // pending.
    file.close();
    form.addField(QStringLiteral("attachmentTypeId"), attachmentTypeId);
    if (description)
        form.addField(QStringLiteral("description"), *description);
    // The name goes out twice, as the file part's name and as a field of its own; both come from
    // the same variable and so agree.
    form.addField(QStringLiteral("fileName"), fileName);

    const QString target = path(QStringLiteral("/projects/") + segment(projectId) + QStringLiteral("/attachments"));
    const HttpResponse response = co_await client().upload(target, std::move(form));
    co_return AttachmentDto::fromJson(backend_reply::looseRecord(backend_reply::requireBody(response)));
}

QCoro::Task<> ProjectsService::validateAttachment(QString projectId, QString attachmentId)
{
    // The two ids pass through segment one by one, while the slashes between the parts are added
    // outside it.
    const QString target = path(QLatin1Char('/') + segment(projectId) + QStringLiteral("/attachments/")
                                + segment(attachmentId) + QStringLiteral("/validate"));
    co_await client().post(target);
}

}  // namespace zarn
