#pragma once

#include "features/projects/data/models/project_records.h"
#include "features/projects/data/models/task_records.h"
#include "features/projects/domain/entities/project_entities.h"
#include "project_states.h"

#include <QList>
#include <QString>
#include <optional>

namespace zarn {

// Everything the project detail screen and its tabs show, loaded in one step. The four sections
// that may fail without failing the view keep their error's text beside them (empty when they
// arrived): a failed section is shown as failed, never as an empty one.
struct ProjectDetailState {
    Project project;
    std::optional<ProjectType> projectType;
    QList<ProjectMemberDto> members;
    QList<TaskDto> tasks;
    QList<ProjectDto> subProjects;
    QList<Attachment> attachments;
    QList<AttachmentConfig> attachmentConfigs;
    QList<Credential> credentials;
    QString projectTypeError;
    QString attachmentsError;
    QString attachmentConfigsError;
    QString credentialsError;

    bool attachmentsLoaded() const { return attachmentsError.isEmpty(); }
    bool attachmentConfigsLoaded() const { return attachmentConfigsError.isEmpty(); }
    bool credentialsLoaded() const { return credentialsError.isEmpty(); }
};

// The figures of the detail header.
struct ProjectDetailStats {
    int taskCount = 0;
    int completedCount = 0;   // status "COMPLETED", any case
    int inProgressCount = 0;  // status "IN_PROGRESS", any case
    int memberCount = 0;
    double progress = 0;      // completed / tasks, 0 without tasks
    int progressPercent = 0;  // rounded, halves away from zero
    std::optional<QString> startLabel;
    std::optional<QString> endLabel;
    QString budgetLabel;      // "$1500.00" or "N/A"

    static ProjectDetailStats of(const ProjectDetailState& state);
};

// A date as the header shows it ("Mar 5, 2025" in English).
QString projectDateLabel(const QDateTime& date);

// The status pill: "Archived" before "Active" before "Paused".
ProjectStatus::Value projectStatus(const Project& project);
QString projectStatusWord(const Project& project);

enum class StepStatus { Completed, Current, Future };

struct StageStep {
    ProjectStage stage;
    StepStatus status = StepStatus::Future;
    int number = 1;  // position in sort order, from 1
    bool first = false;
    bool last = false;
};

// The stages sorted by sortOrder (stable), each marked against the current stage name: before the
// first stage of that name completed, that one current, the rest future; all future without a match.
QList<StageStep> stageSteps(const QList<ProjectStage>& stages, const std::optional<QString>& currentStageName);

// What the stage sheet offers for a tapped stage.
struct StageSheet {
    bool isCurrent = false;
    // The stage name that the sheet's button sends, none when it has no button.
    std::optional<QString> target;
    QString buttonText;  // "Set as Current Stage" or "Advance to <next>"
};
StageSheet stageSheet(const ProjectStage& tapped, const QList<ProjectStage>& stages,
                      const std::optional<QString>& currentStageName);

enum class DetailTab { Overview, Tasks, Team, SubProjects, Attachments, Credentials };

struct DetailTabEntry {
    DetailTab role;
    QString label;
};

// The tab list: Sub-projects only when there are any. A section that failed to load has no count.
QList<DetailTabEntry> detailTabs(const ProjectDetailState& state);
int detailTabIndex(const QList<DetailTabEntry>& tabs, DetailTab role);

}  // namespace zarn
