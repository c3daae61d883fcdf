/*
 * Feeds the tabs of the project detail page from one shared source, the detail holder set on each
 * view. The base class follows that holder and announces changes, while the overview, team, tasks
 * and sub-projects views compute their values from its current state whenever a getter is called.
 * Before a project is loaded the state is null, so each getter that depends on it checks for that
 * and gives an empty, zero or placeholder value. Text for missing fields is chosen here, which
 * leaves the rows ready to display.
 */
#include "project_tab_views.h"

#include "project_list_logic.h"

namespace zarn {

namespace {

QString orNotSet(const std::optional<QString>& value) { return value ? *value : QStringLiteral("Not set"); }

// Absent and empty count alike here, whereas orNotSet replaces only an absent value and passes an
// empty one through.
bool blank(const std::optional<QString>& value) { return !value || value->isEmpty(); }

ProjectOverviewTile tile(const QString& label, const QString& value, const QString& icon) { return {label, value, icon}; }

}  // namespace

void ProjectTabView::setDetail(ProjectDetailHolder* detail)
{
    if (detail == m_detail)
        return;
    // The first snapshot has to be taken before the pointer changes, so that it holds the values
    // from before this detail; later ones are left behind by followDetail.
    if (!m_seen)
        m_seen.emplace(*this, "changed()");
    // Drops the old detail's connections to this view; otherwise its later state changes would
    // still trigger followDetail here.
    if (m_detail)
        disconnect(m_detail, nullptr, this, nullptr);
    m_detail = detail;
    if (m_detail)
        connect(m_detail, &ProjectDetailHolder::stateChanged, this, &ProjectTabView::followDetail);
    // The new detail may already hold a loaded project and not signal again, so the view catches
    // up at once. A null detail takes the same path and brings the getters back to their empty
    // values.
    followDetail();
}

void ProjectTabView::followDetail()
{
    // The getters read the detail as it is now; the snapshot holds what they gave before.
    if (m_seen)
        m_seen->emitChanged(*this);
    Q_EMIT changed();
    // Taken anew after the announcements, so the next change is compared with the values just
    // reported.
    m_seen.emplace(*this, "changed()");
}

const ProjectDetailState* ProjectTabView::state() const
{
    // Null both without a detail and while the detail has nothing loaded, so callers need only one
    // test.
    if (!m_detail || !m_detail->state())
        return nullptr;
    // Points at the detail's state and not at a copy made by the view, so getters fetch it on each
    // call and do not keep it.
    return &*m_detail->state();
}

QString ProjectOverviewView::title() const { return state() ? state()->project.title : QString(); }

QString ProjectOverviewView::initial() const
{
    const QString text = title();
    return text.isEmpty() ? QString() : text.left(1).toUpper();
}

// The address goes through safeImageUrl, so one that is not http or https comes out empty, as if
// no avatar were set.
QString ProjectOverviewView::avatarUrl() const { return state() ? safeImageUrl(state()->project.avatarUrl) : QString(); }

ProjectStatus::Value ProjectOverviewView::status() const
{
    // Without a loaded project the pill falls back to Paused, while statusWord is empty.
    return state() ? projectStatus(state()->project) : ProjectStatus::Paused;
}

QString ProjectOverviewView::statusWord() const { return state() ? projectStatusWord(state()->project) : QString(); }

QList<ProjectOverviewChip> ProjectOverviewView::chips() const
{
    QList<ProjectOverviewChip> out;
    if (!state())
        return out;
    const Project& project = state()->project;
    // An empty source or reference still gets its chip.
    if (project.externalSource)
        out.append({true, QStringLiteral("Source: ") + *project.externalSource});
    if (project.externalId)
        out.append({false, QStringLiteral("Ref: ") + *project.externalId});
    return out;
}

QString ProjectOverviewView::summary() const
{
    // An empty description gets the prompt as well, not just an absent one; about() applies the
    // same test with its own text.
    if (!state() || blank(state()->project.description))
        return QStringLiteral("Add a concise narrative so everyone understands scope and success criteria.");
    return *state()->project.description;
}

QString ProjectOverviewView::formatDate(const std::optional<QDateTime>& date)
{
    if (!date)
        return QStringLiteral("Not set");
    // The date as stored: a UTC value gives its UTC day, nothing is converted.
    return date->date().toString(Qt::ISODate);
}

QString ProjectOverviewView::budgetText(const std::optional<double>& budget)
{
    if (!budget)
        return QStringLiteral("Not set");
    // Two decimals and no digit grouping: 15000 becomes "$15000.00".
    return QStringLiteral("$") + QString::number(*budget, 'f', 2);
}

QList<ProjectOverviewTile> ProjectOverviewView::tiles() const
{
    if (!state())
        return {};
    const Project& project = state()->project;
    // The list order is the order of the tiles. A missing type reads "N/A", where the other tiles
    // say "Not set".
    return {tile(QStringLiteral("Start Date"), formatDate(project.startsAt), QStringLiteral("event")),
            tile(QStringLiteral("End Date"), formatDate(project.endsAt), QStringLiteral("event_available")),
            tile(QStringLiteral("Budget"), budgetText(project.budget), QStringLiteral("payments")),
            tile(QStringLiteral("Stage"), orNotSet(project.currentStageName), QStringLiteral("flag")),
            tile(QStringLiteral("Created"), formatDate(project.createdAt), QStringLiteral("schedule")),
            tile(QStringLiteral("Type"), project.projectTypeName.value_or(QStringLiteral("N/A")), QStringLiteral("category"))};
}

QString ProjectOverviewView::about() const
{
    if (!state() || blank(state()->project.description))
        return QStringLiteral("No description provided yet. Add a quick summary to align the team.");
    return *state()->project.description;
}

QStringList ProjectTeamView::roles()
{
    return {QStringLiteral("OWNER"), QStringLiteral("CONTRIBUTOR"), QStringLiteral("REVIEWER"), QStringLiteral("OBSERVER")};
}

ProjectMemberRow ProjectTeamView::memberRow(const ProjectMemberDto& member)
{
    // The user id serves as the name and supplies the initial; "?" stands in when it is empty. The
    // join date is shown as the text that arrived, without parsing.
    return {member.userId.isEmpty() ? QStringLiteral("?") : member.userId.left(1).toUpper(),
            member.userId,
            member.roleName.value_or(QStringLiteral("Member")),
            QStringLiteral("Joined ") + member.joinedAt.value_or(QStringLiteral("Date unknown"))};
}

QList<ProjectMemberRow> ProjectTeamView::members() const
{
    QList<ProjectMemberRow> out;
    if (state())
        for (const ProjectMemberDto& member : state()->members)
            out.append(memberRow(member));
    return out;
}

int ProjectTeamView::count() const { return state() ? int(state()->members.size()) : 0; }

bool ProjectTasksView::isCompleted(const TaskDto& task)
{
    // Case does not matter, and a task without a status counts as not completed.
    return task.status.value_or(QString()).toUpper() == QStringLiteral("COMPLETED");
}

ProjectTaskRow ProjectTasksView::taskRow(const TaskDto& task)
{
    // Upper-cased for both the label and the comparison, so "high" shows as "HIGH" with the High
    // tone. A missing priority reads "NORMAL" and, like any unknown word, gets the Other tone.
    const QString priority = task.priority ? task.priority->toUpper() : QStringLiteral("NORMAL");
    const ProjectPriority::Tone tone = priority == QStringLiteral("HIGH")     ? ProjectPriority::High
                                       : priority == QStringLiteral("MEDIUM") ? ProjectPriority::Medium
                                       : priority == QStringLiteral("LOW")    ? ProjectPriority::Low
                                                                              : ProjectPriority::Other;
    // Filled by position, so the values must keep the field order of ProjectTaskRow; several
    // neighbours are strings, and swapping two of them would still compile.
    return {task.id,
            task.title,
            task.description.value_or(QString()),
            !blank(task.description),
            isCompleted(task),
            priority,
            tone,
            task.dueDate.value_or(QStringLiteral("No due date")),
            task.assigneeId.value_or(QString())};
}

QList<ProjectTaskRow> ProjectTasksView::tasks() const
{
    QList<ProjectTaskRow> out;
    if (state())
        for (const TaskDto& task : state()->tasks)
            out.append(taskRow(task));
    return out;
}

int ProjectTasksView::count() const { return state() ? int(state()->tasks.size()) : 0; }

QList<ProjectCardRow> ProjectSubProjectsView::cards() const
{
    QList<ProjectCardRow> out;
    if (!state())
        return out;
    for (const ProjectDto& project : state()->subProjects) {
        // Also filled by position, in the field order of ProjectCardRow. Badge text and status
        // both derive from projectBadgeStatus, so they agree with each other and with the project
        // list's rules.
        out.append({project.id, project.title, project.description.value_or(QString()),
                    project.description.has_value(), projectBadge(project),
                    project.projectTypeName.value_or(QString()), projectBadgeStatus(project)});
    }
    return out;
}

}  // namespace zarn
