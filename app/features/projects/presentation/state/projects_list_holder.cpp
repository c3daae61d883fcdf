#include "projects_list_holder.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"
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
    m_service = &service;
}

ProjectsService* ProjectsListHolder::service()
{
    if (!m_service)
        m_service = &serviceLocator().get<ProjectsService>();
    return m_service;
}

QString ProjectsListHolder::view() const
{
    if (!m_settled)
        return QStringLiteral("loading");
    return m_hasItems && m_error.isEmpty() ? QStringLiteral("data") : QStringLiteral("error");
}

QVariantList ProjectsListHolder::projects() const
{
    QVariantList out;
    for (const ProjectDto& project : m_filtered) {
        out.push_back(QVariantMap{
            {QStringLiteral("id"), project.id},
            {QStringLiteral("title"), project.title},
            {QStringLiteral("description"), project.description.value_or(QString())},
            {QStringLiteral("hasDescription"), project.description.has_value()},
            {QStringLiteral("badge"), projectBadge(project)},
            {QStringLiteral("projectTypeName"), project.projectTypeName.value_or(QString())},
        });
    }
    return out;
}

QString ProjectsListHolder::statusName() const
{
    switch (m_filter.status) {
    case ProjectStatusFilter::Active:
        return QStringLiteral("active");
    case ProjectStatusFilter::Archived:
        return QStringLiteral("archived");
    case ProjectStatusFilter::All:
        break;
    }
    return QStringLiteral("all");
}

QString ProjectsListHolder::viewModeName() const
{
    return m_filter.viewMode == ProjectViewMode::List ? QStringLiteral("list") : QStringLiteral("grid");
}

void ProjectsListHolder::refresh()
{
    m_loading = true;
    Q_EMIT listChanged();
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
        items = page.content().value_or(QList<ProjectDto>{});
    } catch (...) {
        error = backend_reply::errorText(std::current_exception());
        if (error.isEmpty())
            error = QStringLiteral("Unknown error");
    }
    // The screen may have gone, or a newer load started, while this one waited.
    if (!self || self->m_generation != generation)
        co_return;
    m_loading = false;
    m_settled = true;
    if (items) {
        m_items = std::move(*items);
        m_hasItems = true;
        m_error.clear();
    } else {
        m_error = error;
    }
    m_stats = m_error.isEmpty() ? ProjectStats::of(m_items) : ProjectStats{};
    Q_EMIT listChanged();
    refilter();
}

void ProjectsListHolder::refilter()
{
    // Nothing passes while the list failed; a reload filters the previous list meanwhile.
    m_filtered = m_hasItems && m_error.isEmpty() ? filterProjects(m_items, m_filter) : QList<ProjectDto>{};
    Q_EMIT filteredChanged();
}

void ProjectsListHolder::setFilter(ProjectFilterState next)
{
    if (next == m_filter)
        return;
    m_filter = std::move(next);
    Q_EMIT filterChanged();
    refilter();
}

void ProjectsListHolder::setSearchQuery(const QString& query)
{
    ProjectFilterState next = m_filter;
    next.searchQuery = query;
    setFilter(std::move(next));
}

void ProjectsListHolder::setStatus(const QString& status)
{
    ProjectFilterState next = m_filter;
    next.status = status == QLatin1String("active")     ? ProjectStatusFilter::Active
                  : status == QLatin1String("archived") ? ProjectStatusFilter::Archived
                                                        : ProjectStatusFilter::All;
    setFilter(std::move(next));
}

void ProjectsListHolder::setViewMode(const QString& mode)
{
    ProjectFilterState next = m_filter;
    next.viewMode = mode == QLatin1String("list") ? ProjectViewMode::List : ProjectViewMode::Grid;
    setFilter(std::move(next));
}

void ProjectsListHolder::clearAllFilters() { setFilter(ProjectFilterState{}); }

}  // namespace zarn
