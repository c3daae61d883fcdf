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

// A reply that is a list page: its items, or none when it carried no list. Items are a list; no
// items are one only with the page information that says so: the tasks client reads a reply without
// a body as an empty list with neither page nor links, and a list of no items may leave its
// "_embedded" out but keeps its page. Anything else says nothing about how many there are.
template <typename T>
std::optional<QList<T>> contentOf(const HateoasResponse<T>& page)
{
    const bool saysEmpty = page.page() && page.page()->totalElements == 0;
    if (page.content() && (!page.content()->isEmpty() || page.page()))
        return *page.content();
    if (!page.content() && saysEmpty)
        return QList<T>{};
    return std::nullopt;
}

// The words of a failed section, never empty: the screen shows them.
template <typename T>
QString failureText(const Result<T>& result)
{
    const QString message = result.failure().message();
    return message.isEmpty() ? QStringLiteral("Unknown error") : message;
}

// The value of a section that may fail on its own; its error's text goes beside it.
template <typename T>
QList<T> orEmpty(Result<QList<T>> result, QString& error)
{
    if (result.isFailure()) {
        error = failureText(result);
        return {};
    }
    return std::move(result).value();
}

QString noListError(const char* what)
{
    return QStringLiteral("The backend's reply for the %1 held no list").arg(QLatin1String(what));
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
    // A reply that carried no list counts as a failure of its request: its count is not known.
    std::optional<QList<ProjectMemberDto>> memberList;
    std::optional<QList<TaskDto>> taskList;
    std::optional<QList<ProjectDto>> subProjectList;
    if (membersDone.value && !(memberList = contentOf(*membersDone.value)))
        membersDone.error = noListError("members");
    if (tasksDone.value && !(taskList = contentOf(*tasksDone.value)))
        tasksDone.error = noListError("tasks");
    if (subProjectsDone.value && !(subProjectList = contentOf(*subProjectsDone.value)))
        subProjectsDone.error = noListError("sub-projects");
    consider(membersDone.error, membersDone.order);
    consider(tasksDone.error, tasksDone.order);
    consider(subProjectsDone.error, subProjectsDone.order);
    if (firstError)
        throw ProjectDetailLoadError(*firstError);

    state.members = std::move(*memberList);
    state.tasks = std::move(*taskList);
    state.subProjects = std::move(*subProjectList);
    state.attachments = orEmpty(std::move(attachmentsDone), state.attachmentsError);
    state.attachmentConfigs = orEmpty(std::move(configsDone), state.attachmentConfigsError);
    state.credentials = orEmpty(std::move(credentialsDone), state.credentialsError);
    if (typeDone.isFailure()) {
        state.projectTypeError = failureText(typeDone);
        qDebug().noquote() << QStringLiteral("Error fetching project type: ") + typeDone.failure().message();
    } else {
        state.projectType = std::move(typeDone).value();
    }
    co_return state;
}

}  // namespace zarn
