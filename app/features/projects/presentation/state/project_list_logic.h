#pragma once

#include "features/projects/data/models/project_records.h"
#include "project_states.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zarn {

enum class ProjectStatusFilter { All, Active, Archived };
enum class ProjectViewMode { Grid, List };

// What the projects screen filters and shows by. The type and category lists stay empty: nothing fills
// them yet and they take no part in filtering.
struct ProjectFilterState {
    QString searchQuery;
    ProjectStatusFilter status = ProjectStatusFilter::All;
    ProjectViewMode viewMode = ProjectViewMode::Grid;
    QStringList selectedTypes;
    QStringList selectedCategories;

    bool operator==(const ProjectFilterState&) const = default;
};

// The counters of the whole (unfiltered) list; an absent flag counts as not set.
struct ProjectStats {
    int total = 0;
    int active = 0;
    int archived = 0;

    bool operator==(const ProjectStats&) const = default;
    static ProjectStats of(const QList<ProjectDto>& projects);
};

// The projects passing the search text (title, else description, lower-cased, nothing trimmed) and the
// status filter (the wire flags, an absent flag never passes), in list order.
QList<ProjectDto> filterProjects(const QList<ProjectDto>& projects, const ProjectFilterState& filter);

// Columns of the project grid for the width it has: one per 320 units, from 1 to 4.
int projectGridColumns(double width);

// The badge of a project card: "ARCHIVED", "ACTIVE" or "INACTIVE" (paused).
ProjectStatus::Value projectBadgeStatus(const ProjectDto& project);
QString projectBadge(const ProjectDto& project);

// An image address the screens may load: only http and https; anything else is dropped (empty).
QString safeImageUrl(const std::optional<QString>& url);

}  // namespace zarn
