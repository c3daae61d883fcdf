/*
 * Loads the project list in a coroutine and derives from it the counts, the filtered list and the
 * card rows that QML reads. Reloads and filter edits share one pattern: a PropertyChanges is taken
 * first, the fields change, and emitChanged() then signals the difference. Each refresh() raises
 * m_generation, and a load whose number is no longer current drops its result. The filter setters
 * copy the current filter, change one field and hand the copy to setFilter().
 */
#include "projects_list_holder.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "project_list_changes.h"

#include <QPointer>
#include <QTimer>

namespace zarn {

ProjectsListHolder::ProjectsListHolder(QObject* parent) : QObject(parent)
{
    // Started from the event loop so that QML has set the holder up first.
    QTimer::singleShot(0, this, &ProjectsListHolder::refresh);
    // A project created or edited on a page opened from this list: the list shows it on return.
    connect(&serviceLocator().get<ProjectListChanges>(), &ProjectListChanges::changed, this, &ProjectsListHolder::refresh);
}

ProjectsListHolder::ProjectsListHolder(ProjectsService& service, QObject* parent)
    : ProjectsListHolder(parent)
{
    // The delegated constructor only queued the first load, so this client is in place before
    // service() is first called.
    m_service = &service;
}

ProjectsService* ProjectsListHolder::service()
{
    if (!m_service)
        m_service = &serviceLocator().get<ProjectsService>();
    return m_service;
}

ProjectLoad::State ProjectsListHolder::view() const
{
    // m_settled is never lowered again, so Loading shows only until the first result, list or
    // error, has arrived.
    if (!m_settled)
        return ProjectLoad::Loading;
    return m_hasItems && m_error.isEmpty() ? ProjectLoad::Data : ProjectLoad::Error;
}

ProjectListFilter::Status ProjectsListHolder::status() const
{
    switch (m_filter.status) {
    case ProjectStatusFilter::Active:
        return ProjectListFilter::Active;
    case ProjectStatusFilter::Archived:
        return ProjectListFilter::Archived;
    case ProjectStatusFilter::All:
        break;
    }
    return ProjectListFilter::All;
}

ProjectListFilter::Layout ProjectsListHolder::viewMode() const
{
    return m_filter.viewMode == ProjectViewMode::List ? ProjectListFilter::List : ProjectListFilter::Grid;
}

void ProjectsListHolder::refresh()
{
    // Taken before m_loading changes, otherwise the switch of reloading() would go unnoticed.
    // During the first load reloading() stays false, since nothing has settled yet.
    const PropertyChanges changes(*this);
    m_loading = true;
    changes.emitChanged(*this);
    fireAndForget(load(++m_generation));
}

QCoro::Task<> ProjectsListHolder::load(quint64 generation)
{
    QPointer<ProjectsListHolder> self(this);
    std::optional<QList<ProjectDto>> items;
    QString error;
    try {
        ProjectsService* client = service();
        const HateoasResponse<ProjectDto> page = co_await client->getProjects();
        // A reply without content counts as an empty list, which gives the Data view with no rows,
        // not an error.
        items = page.content().value_or(QList<ProjectDto>{});
    } catch (...) {
        error = backend_reply::errorText(std::current_exception());
        // view() and refilter() read an empty m_error as success, so a failure must always carry
        // some text.
        if (error.isEmpty())
            error = QStringLiteral("Unknown error");
    }
    // The screen may have gone, or a newer load started, while this one waited.
    if (!self || self->m_generation != generation)
        co_return;
    const PropertyChanges changes(*this);
    m_loading = false;
    m_settled = true;
    if (items) {
        m_items = std::move(*items);
        m_hasItems = true;
        m_error.clear();
    } else {
        // m_items keeps the previous list, but the error hides it: after 20 loaded projects a
        // failed reload gives a total of 0 and no rows.
        m_error = error;
    }
    // The counts cover the whole loaded list, whatever the filter lets through.
    m_stats = m_error.isEmpty() ? ProjectStats::of(m_items) : ProjectStats{};
    refilter();
    changes.emitChanged(*this);
}

void ProjectsListHolder::refilter()
{
    // Nothing passes while the list failed; a reload filters the previous list meanwhile.
    m_filtered = m_hasItems && m_error.isEmpty() ? filterProjects(m_items, m_filter) : QList<ProjectDto>{};
    m_rows.clear();
    for (const ProjectDto& project : m_filtered) {
        // A missing description and an empty one give the same text; the has_value() flag keeps
        // them apart.
        m_rows.append({project.id, project.title, project.description.value_or(QString()),
                       project.description.has_value(), projectBadge(project),
                       project.projectTypeName.value_or(QString()), projectBadgeStatus(project)});
    }
}

void ProjectsListHolder::setFilter(ProjectFilterState next)
{
    if (next == m_filter)
        return;
    const PropertyChanges changes(*this);
    m_filter = std::move(next);
    refilter();
    changes.emitChanged(*this);
}

void ProjectsListHolder::setSearchQuery(const QString& query)
{
    ProjectFilterState next = m_filter;
    next.searchQuery = query;
    setFilter(std::move(next));
}

void ProjectsListHolder::setStatus(ProjectListFilter::Status status)
{
    ProjectFilterState next = m_filter;
    next.status = status == ProjectListFilter::Active     ? ProjectStatusFilter::Active
                  : status == ProjectListFilter::Archived ? ProjectStatusFilter::Archived
                                                          : ProjectStatusFilter::All;
    setFilter(std::move(next));
}

void ProjectsListHolder::setViewMode(ProjectListFilter::Layout mode)
{
    ProjectFilterState next = m_filter;
    next.viewMode = mode == ProjectListFilter::List ? ProjectViewMode::List : ProjectViewMode::Grid;
    setFilter(std::move(next));
}

// The layout is part of the filter state, so it returns to its default along with the search text
// and the status.
void ProjectsListHolder::clearAllFilters() { setFilter(ProjectFilterState{}); }

}  // namespace zarn
