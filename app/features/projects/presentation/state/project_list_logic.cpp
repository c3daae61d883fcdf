/*
 * Computes what the project list shows from the loaded records: counters, the filtered selection,
 * the grid's column count, card badges and image addresses. Nothing is stored between calls, and
 * the input list is left unchanged. Flags that did not arrive are read as false throughout.
 */
#include "project_list_logic.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace zarn {

ProjectStats ProjectStats::of(const QList<ProjectDto>& projects)
{
    ProjectStats stats;
    stats.total = int(projects.size());
    for (const ProjectDto& project : projects) {
        // The two counters are independent: a single project that is both active and archived
        // gives total 1, active 1 and archived 1.
        if (project.isActive.value_or(false))
            ++stats.active;
        if (project.isArchived.value_or(false))
            ++stats.archived;
    }
    return stats;
}

namespace {

bool passesSearch(const ProjectDto& project, const QString& query)
{
    if (query.isEmpty())
        return true;
    // Both sides are lower-cased, so "API" finds "api"; spaces in the query must match as well.
    const QString needle = query.toLower();
    return project.title.toLower().contains(needle) || project.description.value_or(QString()).toLower().contains(needle);
}

bool passesStatus(const ProjectDto& project, ProjectStatusFilter status)
{
    switch (status) {
    case ProjectStatusFilter::All:
        return true;
    case ProjectStatusFilter::Active:
        return project.isActive.value_or(false);
    case ProjectStatusFilter::Archived:
        return project.isArchived.value_or(false);
    }
    return true;
}

}  // namespace

QList<ProjectDto> filterProjects(const QList<ProjectDto>& projects, const ProjectFilterState& filter)
{
    QList<ProjectDto> out;
    for (const ProjectDto& project : projects) {
        // Both tests must pass; the view mode plays no part here.
        if (passesSearch(project, filter.searchQuery) && passesStatus(project, filter.status))
            out.push_back(project);
    }
    return out;
}

int projectGridColumns(double width)
{
    // Written as a negation so that NaN, for which every comparison is false, also ends up at one
    // column.
    if (!(width > 0))
        return 1;
    // A width of 1000 gives 3.125 and so 3 columns; 200 is raised to 1 and 2000 is held at 4.
    return int(std::floor(std::clamp(width / 320.0, 1.0, 4.0)));
}

ProjectStatus::Value projectBadgeStatus(const ProjectDto& project)
{
    // Archived is tested first, so a project with both flags set shows as archived.
    if (project.isArchived.value_or(false))
        return ProjectStatus::Archived;
    if (project.isActive.value_or(false))
        return ProjectStatus::Active;
    return ProjectStatus::Paused;
}

QString projectBadge(const ProjectDto& project)
{
    switch (projectBadgeStatus(project)) {
    case ProjectStatus::Archived:
        return QStringLiteral("ARCHIVED");
    case ProjectStatus::Active:
        return QStringLiteral("ACTIVE");
    case ProjectStatus::Paused:
        break;
    }
    return QStringLiteral("INACTIVE");
}

QString safeImageUrl(const std::optional<QString>& url)
{
    if (!url)
        return {};
    const QUrl parsed(*url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // A host is required too, so relative paths such as "/img/a.png" give an empty result.
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return parsed.toString();
}

}  // namespace zarn
