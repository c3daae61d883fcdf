#include "project_detail_entry.h"

#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "features/projects/data/repositories/projects_repository_impl.h"
#include "project_detail_loader.h"

#include <QHash>
#include <QPointer>

namespace zarn {

namespace {

// The entries in use, by project id; an entry leaves when its last holder lets go.
QHash<QString, std::weak_ptr<ProjectDetailEntry>>& entries()
{
    // Never destroyed: an entry may still be let go during the process's exit.
    static auto* table = new QHash<QString, std::weak_ptr<ProjectDetailEntry>>;
    return *table;
}

}  // namespace

std::shared_ptr<ProjectDetailEntry> ProjectDetailEntry::acquire(const QString& projectId, const Dependencies& dependencies)
{
    if (std::shared_ptr<ProjectDetailEntry> existing = entries().value(projectId).lock())
        return existing;
    std::shared_ptr<ProjectDetailEntry> entry(new ProjectDetailEntry(projectId, dependencies));
    entries().insert(projectId, entry);
    entry->refresh();
    return entry;
}

ProjectDetailEntry::ProjectDetailEntry(QString projectId, Dependencies dependencies)
    : m_projectId(std::move(projectId)), m_deps(std::move(dependencies))
{
}

ProjectDetailEntry::~ProjectDetailEntry()
{
    // A newer entry of the same id may already stand in the table.
    auto found = entries().find(m_projectId);
    if (found != entries().end() && found->expired())
        entries().erase(found);
}

void ProjectDetailEntry::resolveDependencies()
{
    if (!m_deps.projects)
        m_deps.projects = &serviceLocator().get<ProjectsService>();
    if (!m_deps.tasks)
        m_deps.tasks = &serviceLocator().get<TasksService>();
    if (!m_deps.repository)
        m_deps.repository = std::make_shared<ProjectsRepositoryImpl>(*m_deps.projects);
}

std::shared_ptr<ProjectsRepository> ProjectDetailEntry::repository()
{
    resolveDependencies();
    return m_deps.repository;
}

void ProjectDetailEntry::refresh()
{
    m_loading = true;
    Q_EMIT changed();
    fireAndForget(load(++m_generation));
}

QCoro::Task<> ProjectDetailEntry::load(quint64 generation)
{
    QPointer<ProjectDetailEntry> self(this);
    std::optional<ProjectDetailState> loaded;
    QString error;
    try {
        resolveDependencies();
        Dependencies deps = m_deps;
        const QString id = m_projectId;
        loaded = co_await loadProjectDetail(deps.repository, *deps.projects, *deps.tasks, id);
    } catch (const ProjectDetailLoadError& failure) {
        error = failure.message();
    } catch (const std::exception& failure) {
        error = QString::fromStdString(failure.what());
    }
    // Everyone may have gone, or a newer load started, while this one waited.
    if (!self || self->m_generation != generation)
        co_return;
    m_loading = false;
    m_settled = true;
    if (loaded) {
        m_state = std::move(loaded);
        m_error.clear();
    } else {
        m_error = error.isEmpty() ? QStringLiteral("Unknown error") : error;
    }
    Q_EMIT changed();
}

}  // namespace zarn
