/*
 * Turns a loaded ProjectDetailState into the values the detail screen draws: header figures,
 * status word, stage steps, stage sheet and tabs. The functions keep nothing between calls and
 * leave their arguments unchanged, so they need no order of calls. Stage steps and stage sheet
 * share one sort and one name search, which makes them agree on which stage comes next.
 */
#include "project_detail_logic.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace zarn {

QString projectDateLabel(const QDateTime& date)
{
    // Drops the time of day without converting the time zone, so the day is the one held in the
    // value; month names follow the default locale.
    return QLocale().toString(date.date(), QStringLiteral("MMM d, yyyy"));
}

ProjectDetailStats ProjectDetailStats::of(const ProjectDetailState& state)
{
    ProjectDetailStats stats;
    stats.taskCount = int(state.tasks.size());
    for (const TaskDto& task : state.tasks) {
        // A task without a status, or with another one, still counts in taskCount and so holds the
        // progress down.
        const QString status = task.status.value_or(QString()).toUpper();
        if (status == QLatin1String("COMPLETED"))
            ++stats.completedCount;
        else if (status == QLatin1String("IN_PROGRESS"))
            ++stats.inProgressCount;
    }
    stats.memberCount = int(state.members.size());
    // The zero test avoids 0/0 and the cast keeps the division from truncating: 1 completed of 8
    // gives 0.125, and lround turns 12.5 into 13.
    stats.progress = stats.taskCount == 0 ? 0.0 : std::clamp(double(stats.completedCount) / stats.taskCount, 0.0, 1.0);
    stats.progressPercent = int(std::lround(stats.progress * 100));
    if (state.project.startsAt)
        stats.startLabel = projectDateLabel(*state.project.startsAt);
    if (state.project.endsAt)
        stats.endLabel = projectDateLabel(*state.project.endsAt);
    // Tests whether a budget is present, not its amount: a budget of 0 reads "$0.00".
    stats.budgetLabel = state.project.budget ? QStringLiteral("$") + QString::number(*state.project.budget, 'f', 2)
                                             : QStringLiteral("N/A");
    return stats;
}

ProjectStatus::Value projectStatus(const Project& project)
{
    if (project.isArchived)
        return ProjectStatus::Archived;
    if (project.isActive)
        return ProjectStatus::Active;
    return ProjectStatus::Paused;
}

QString projectStatusWord(const Project& project)
{
    switch (projectStatus(project)) {
    case ProjectStatus::Archived:
        return QStringLiteral("Archived");
    case ProjectStatus::Active:
        return QStringLiteral("Active");
    case ProjectStatus::Paused:
        break;
    }
    return QStringLiteral("Paused");
}

namespace {

// Sorts its own copy, so the caller's list keeps its order. Stages with equal sortOrder stay as
// they came, which gives both callers the same positions.
QList<ProjectStage> sortedStages(QList<ProjectStage> stages)
{
    std::stable_sort(stages.begin(), stages.end(),
                     [](const ProjectStage& a, const ProjectStage& b) { return a.sortOrder < b.sortOrder; });
    return stages;
}

// The match is exact, case included. Of stages sharing a name the first in sort order is found; -1
// means no name or no match.
qsizetype positionOf(const QList<ProjectStage>& sorted, const std::optional<QString>& name)
{
    if (!name)
        return -1;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (sorted[i].name == *name)
            return i;
    }
    return -1;
}

}  // namespace

QList<StageStep> stageSteps(const QList<ProjectStage>& stages, const std::optional<QString>& currentStageName)
{
    const QList<ProjectStage> sorted = sortedStages(stages);
    const qsizetype current = positionOf(sorted, currentStageName);
    QList<StageStep> steps;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        StageStep step;
        step.stage = sorted[i];
        // With three stages and the second one current, current is 1 and the steps become
        // Completed, Current, Future.
        step.status = current < 0 ? StepStatus::Future
                      : i < current ? StepStatus::Completed
                      : i == current ? StepStatus::Current
                                     : StepStatus::Future;
        step.number = int(i + 1);
        step.first = i == 0;
        step.last = i == sorted.size() - 1;
        steps.push_back(step);
    }
    return steps;
}

StageSheet stageSheet(const ProjectStage& tapped, const QList<ProjectStage>& stages,
                      const std::optional<QString>& currentStageName)
{
    StageSheet sheet;
    sheet.isCurrent = currentStageName && tapped.name == *currentStageName;
    if (!sheet.isCurrent) {
        sheet.target = tapped.name;
        sheet.buttonText = QStringLiteral("Set as Current Stage");
        return sheet;
    }
    const QList<ProjectStage> sorted = sortedStages(stages);
    const qsizetype at = positionOf(sorted, tapped.name);
    // The last stage has no next one: at position 2 of 3 stages, 3 < 3 fails, so target stays
    // unset.
    if (at >= 0 && at + 1 < sorted.size()) {
        sheet.target = sorted[at + 1].name;
        sheet.buttonText = QStringLiteral("Advance to ") + sorted[at + 1].name;
    }
    return sheet;
}

QList<DetailTabEntry> detailTabs(const ProjectDetailState& state)
{
    auto counted = [](const char* name, qsizetype count) {
        return QString::fromLatin1(name) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
    };
    QList<DetailTabEntry> tabs;
    tabs.push_back({DetailTab::Overview, QStringLiteral("Overview")});
    tabs.push_back({DetailTab::Tasks, counted("Tasks", state.tasks.size())});
    tabs.push_back({DetailTab::Team, counted("Team", state.members.size())});
    // Leaving this tab out moves the later ones: Attachments has index 4 with sub-projects and 3
    // without, which is why detailTabIndex searches by role.
    if (!state.subProjects.isEmpty())
        tabs.push_back({DetailTab::SubProjects, counted("Sub-projects", state.subProjects.size())});
    tabs.push_back({DetailTab::Attachments, state.attachmentsLoaded() ? counted("Attachments", state.attachments.size())
                                                                      : QStringLiteral("Attachments")});
    tabs.push_back({DetailTab::Credentials, state.credentialsLoaded() ? counted("Credentials", state.credentials.size())
                                                                      : QStringLiteral("Credentials")});
    return tabs;
}

// Gives -1 when the role has no tab, as for SubProjects in a project without any.
int detailTabIndex(const QList<DetailTabEntry>& tabs, DetailTab role)
{
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (tabs[i].role == role)
            return int(i);
    }
    return -1;
}

}  // namespace zarn
