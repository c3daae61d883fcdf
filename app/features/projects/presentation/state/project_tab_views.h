#pragma once

#include "project_detail_holder.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

namespace zarn {

// What one tab of the detail screen shows, read from the screen's detail and redrawn on its every
// change. The tabs load nothing themselves.
class ProjectTabView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the tab views")
    Q_PROPERTY(zarn::ProjectDetailHolder* detail READ detail WRITE setDetail NOTIFY detailChanged)
public:
    using QObject::QObject;

    ProjectDetailHolder* detail() const { return m_detail; }
    void setDetail(ProjectDetailHolder* detail);

Q_SIGNALS:
    void detailChanged();
    void changed();

protected:
    // The loaded detail; none before the first load.
    const ProjectDetailState* state() const;

private:
    QPointer<ProjectDetailHolder> m_detail;
};

// The Overview tab: the header card, the detail tiles and the description.
class ProjectOverviewView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The first letter of the title, upper-cased, shown without a picture.
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    // The picture, only over http or https; empty otherwise.
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    // "Archived", "Active" or "Paused".
    Q_PROPERTY(QString statusWord READ statusWord NOTIFY changed)
    // {kind ("source" or "ref"), text}
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // {label, value, icon}, six of them in grid order.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString about READ about NOTIFY changed)
public:
    using ProjectTabView::ProjectTabView;

    QString title() const;
    QString initial() const;
    QString avatarUrl() const;
    QString statusWord() const;
    QVariantList chips() const;
    QString summary() const;
    QVariantList tiles() const;
    QString about() const;

    // "Not set" without a date, else the date part of its stored form ("2025-03-14").
    static QString formatDate(const std::optional<QDateTime>& date);
    // "$1500.00", or "Not set".
    static QString budgetText(const std::optional<double>& budget);
};

// The Team tab's rows: {initial, name, role, joined}.
class ProjectTeamView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList members READ members NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The project roles a member can get, and the one preselected.
    Q_PROPERTY(QStringList roles READ roles CONSTANT)
    Q_PROPERTY(QString defaultRole READ defaultRole CONSTANT)
    Q_PROPERTY(int defaultRoleIndex READ defaultRoleIndex CONSTANT)
public:
    using ProjectTabView::ProjectTabView;

    QVariantList members() const;
    int count() const;
    static QStringList roles();
    static QString defaultRole() { return QStringLiteral("CONTRIBUTOR"); }
    static int defaultRoleIndex() { return int(roles().indexOf(defaultRole())); }

    static QVariantMap memberRow(const ProjectMemberDto& member);
};

// The Tasks tab's rows: {id, title, description, hasDescription, completed, priority, priorityTone
// ("high", "medium", "low", "other"), due, assigneeId}.
class ProjectTasksView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tasks READ tasks NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // "1 Tasks", "5 Tasks": no singular.
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
public:
    using ProjectTabView::ProjectTabView;

    QVariantList tasks() const;
    int count() const;
    QString heading() const { return QString::number(count()) + QStringLiteral(" Tasks"); }

    // Completed only for the status "COMPLETED" in any case; "done" is not.
    static bool isCompleted(const TaskDto& task);
    static QVariantMap taskRow(const TaskDto& task);
};

// The Sub-projects tab's cards, as the projects screen's cards take them.
class ProjectSubProjectsView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
public:
    using ProjectTabView::ProjectTabView;
    QVariantList cards() const;
};

}  // namespace zarn
