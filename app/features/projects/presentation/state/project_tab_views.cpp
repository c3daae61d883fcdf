#include "project_tab_views.h"

#include "project_list_logic.h"

namespace zarn {

namespace {

QString orNotSet(const std::optional<QString>& value) { return value ? *value : QStringLiteral("Not set"); }

bool blank(const std::optional<QString>& value) { return !value || value->isEmpty(); }

QVariantMap tile(const QString& label, const QString& value, const QString& icon)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("icon"), icon}};
}

}  // namespace

void ProjectTabView::setDetail(ProjectDetailHolder* detail)
{
    if (detail == m_detail)
        return;
    if (m_detail)
        disconnect(m_detail, nullptr, this, nullptr);
    m_detail = detail;
    if (m_detail)
        connect(m_detail, &ProjectDetailHolder::stateChanged, this, &ProjectTabView::changed);
    Q_EMIT detailChanged();
    Q_EMIT changed();
}

const ProjectDetailState* ProjectTabView::state() const
{
    if (!m_detail || !m_detail->state())
        return nullptr;
    return &*m_detail->state();
}

QString ProjectOverviewView::title() const { return state() ? state()->project.title : QString(); }

QString ProjectOverviewView::initial() const
{
    const QString text = title();
    return text.isEmpty() ? QString() : text.left(1).toUpper();
}

QString ProjectOverviewView::avatarUrl() const { return state() ? safeImageUrl(state()->project.avatarUrl) : QString(); }

QString ProjectOverviewView::statusWord() const { return state() ? projectStatusWord(state()->project) : QString(); }

QVariantList ProjectOverviewView::chips() const
{
    QVariantList out;
    if (!state())
        return out;
    const Project& project = state()->project;
    // An empty source or reference still gets its chip.
    if (project.externalSource)
        out.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("source")},
                                  {QStringLiteral("text"), QStringLiteral("Source: ") + *project.externalSource}});
    if (project.externalId)
        out.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("ref")},
                                  {QStringLiteral("text"), QStringLiteral("Ref: ") + *project.externalId}});
    return out;
}

QString ProjectOverviewView::summary() const
{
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
    return QStringLiteral("$") + QString::number(*budget, 'f', 2);
}

QVariantList ProjectOverviewView::tiles() const
{
    if (!state())
        return {};
    const Project& project = state()->project;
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

QVariantMap ProjectTeamView::memberRow(const ProjectMemberDto& member)
{
    return {{QStringLiteral("initial"), member.userId.isEmpty() ? QStringLiteral("?") : member.userId.left(1).toUpper()},
            {QStringLiteral("name"), member.userId},
            {QStringLiteral("role"), member.roleName.value_or(QStringLiteral("Member"))},
            {QStringLiteral("joined"), QStringLiteral("Joined ") + member.joinedAt.value_or(QStringLiteral("Date unknown"))}};
}

QVariantList ProjectTeamView::members() const
{
    QVariantList out;
    if (state())
        for (const ProjectMemberDto& member : state()->members)
            out.push_back(memberRow(member));
    return out;
}

int ProjectTeamView::count() const { return state() ? int(state()->members.size()) : 0; }

bool ProjectTasksView::isCompleted(const TaskDto& task)
{
    return task.status.value_or(QString()).toUpper() == QStringLiteral("COMPLETED");
}

QVariantMap ProjectTasksView::taskRow(const TaskDto& task)
{
    const QString priority = task.priority ? task.priority->toUpper() : QStringLiteral("NORMAL");
    const QString tone = priority == QStringLiteral("HIGH")     ? QStringLiteral("high")
                         : priority == QStringLiteral("MEDIUM") ? QStringLiteral("medium")
                         : priority == QStringLiteral("LOW")    ? QStringLiteral("low")
                                                                : QStringLiteral("other");
    return {{QStringLiteral("id"), task.id},
            {QStringLiteral("title"), task.title},
            {QStringLiteral("description"), task.description.value_or(QString())},
            {QStringLiteral("hasDescription"), !blank(task.description)},
            {QStringLiteral("completed"), isCompleted(task)},
            {QStringLiteral("priority"), priority},
            {QStringLiteral("priorityTone"), tone},
            {QStringLiteral("due"), task.dueDate.value_or(QStringLiteral("No due date"))},
            {QStringLiteral("assigneeId"), task.assigneeId.value_or(QString())}};
}

QVariantList ProjectTasksView::tasks() const
{
    QVariantList out;
    if (state())
        for (const TaskDto& task : state()->tasks)
            out.push_back(taskRow(task));
    return out;
}

int ProjectTasksView::count() const { return state() ? int(state()->tasks.size()) : 0; }

QVariantList ProjectSubProjectsView::cards() const
{
    QVariantList out;
    if (!state())
        return out;
    for (const ProjectDto& project : state()->subProjects) {
        out.push_back(QVariantMap{
            {QStringLiteral("id"), project.id},
            {QStringLiteral("title"), project.title},
            {QStringLiteral("description"), project.description.value_or(QString())},
            {QStringLiteral("hasDescription"), project.description.has_value()},
            {QStringLiteral("badge"), projectBadge(project)},
        });
    }
    return out;
}

}  // namespace zarn
