#include "project_detail_loader.h"

#include "core/models/backend_reply.h"

#include <QDebug>

namespace zarn {

namespace {

// One of the parallel requests once it has finished: its value or its error's text, and when it
// finished relative to the others.
template <typename T>
struct Arrival {
    std::optional<T> value;
    std::optional<QString> error;
    int order = -1;
};

template <typename T>
QCoro::Task<Arrival<T>> arrival(QCoro::Task<T> request, std::shared_ptr<int> finished)
{
    Arrival<T> out;
    try {
        out.value = co_await std::move(request);
    } catch (...) {
        out.error = backend_reply::errorText(std::current_exception());
    }
    out.order = (*finished)++;
    co_return out;
}

template <typename T>
QList<T> contentOf(const HateoasResponse<T>& page)
{
    return page.content().value_or(QList<T>{});
}

template <typename T>
QList<T> orEmpty(Result<QList<T>> result)
{
    return result.isFailure() ? QList<T>{} : std::move(result).value();
}

}  // namespace

QCoro::Task<ProjectDetailState> loadProjectDetail(std::shared_ptr<ProjectsRepository> repository,
                                                  ProjectsService& projects, TasksService& tasks, QString projectId)
{
    Result<Project> project = co_await repository->getProject(projectId);
    if (project.isFailure())
        throw ProjectDetailLoadError(project.failure().message());
    ProjectDetailState state;
    state.project = std::move(project).value();
    const QString id = projectId;
    const QString typeId = state.project.projectTypeId;

    // All seven start here, before the first is awaited.
    auto finished = std::make_shared<int>(0);
    std::optional<QString> parent = id;
    auto members = arrival(projects.getProjectMembers(id), finished);
    auto taskPage = arrival(tasks.getTasks(parent), finished);
    auto subProjects = arrival(projects.getProjects(parent), finished);
    auto attachments = repository->getAttachments(id);
    auto configs = repository->getAttachmentConfigs(typeId);
    auto type = repository->getProjectType(typeId);
    auto credentials = repository->getCredentials(id);

    Arrival<HateoasResponse<ProjectMemberDto>> membersDone = co_await std::move(members);
    Arrival<HateoasResponse<TaskDto>> tasksDone = co_await std::move(taskPage);
    Arrival<HateoasResponse<ProjectDto>> subProjectsDone = co_await std::move(subProjects);
    Result<QList<Attachment>> attachmentsDone = co_await std::move(attachments);
    Result<QList<AttachmentConfig>> configsDone = co_await std::move(configs);
    Result<ProjectType> typeDone = co_await std::move(type);
    Result<QList<Credential>> credentialsDone = co_await std::move(credentials);

    std::optional<QString> firstError;
    int firstOrder = -1;
    auto consider = [&](const std::optional<QString>& error, int order) {
        if (error && (firstOrder < 0 || order < firstOrder)) {
            firstError = error;
            firstOrder = order;
        }
    };
    consider(membersDone.error, membersDone.order);
    consider(tasksDone.error, tasksDone.order);
    consider(subProjectsDone.error, subProjectsDone.order);
    if (firstError)
        throw ProjectDetailLoadError(*firstError);

    state.members = contentOf(*membersDone.value);
    state.tasks = contentOf(*tasksDone.value);
    state.subProjects = contentOf(*subProjectsDone.value);
    state.attachments = orEmpty(std::move(attachmentsDone));
    state.attachmentConfigs = orEmpty(std::move(configsDone));
    state.credentials = orEmpty(std::move(credentialsDone));
    if (typeDone.isFailure())
        qDebug().noquote() << QStringLiteral("Error fetching project type: ") + typeDone.failure().message();
    else
        state.projectType = std::move(typeDone).value();
    co_return state;
}

}  // namespace zarn
