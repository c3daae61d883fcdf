#pragma once

#include "project_detail_holder.h"
#include "project_rows.h"

#include "core/state/property_changes.h"

#include <QObject>
#include <QPointer>
#include <optional>
#include <QtQmlIntegration>

namespace zarn {

// What one tab of the detail screen shows, read from the screen's detail. On each change of the detail
// a tab view signals the properties whose value changed, then `changed`. The tabs load nothing
// themselves.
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
    // Signals what changed since the last call (or since the detail was set) and `changed`.
    void followDetail();

    // The loaded detail; none before the first load.
    const ProjectDetailState* state() const;

private:
    QPointer<ProjectDetailHolder> m_detail;
    // The properties as QML last saw them.
    std::optional<PropertyChanges> m_seen;
};

// The Overview tab: the header card, the detail tiles and the description.
class ProjectOverviewView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // The first letter of the title, upper-cased, shown without a picture.
    Q_PROPERTY(QString initial READ initial NOTIFY initialChanged)
    // The picture, only over http or https; empty otherwise.
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY avatarUrlChanged)
    Q_PROPERTY(zarn::ProjectStatus::Value status READ status NOTIFY statusChanged)
    // "Archived", "Active" or "Paused".
    Q_PROPERTY(QString statusWord READ statusWord NOTIFY statusWordChanged)
    Q_PROPERTY(QList<zarn::ProjectOverviewChip> chips READ chips NOTIFY chipsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    // Six of them in grid order.
    Q_PROPERTY(QList<zarn::ProjectOverviewTile> tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(QString about READ about NOTIFY aboutChanged)
public:
    using ProjectTabView::ProjectTabView;

    QString title() const;
    QString initial() const;
    QString avatarUrl() const;
    ProjectStatus::Value status() const;
    QString statusWord() const;
    QList<ProjectOverviewChip> chips() const;
    QString summary() const;
    QList<ProjectOverviewTile> tiles() const;
    QString about() const;

    // "Not set" without a date, else the date part of its stored form ("2025-03-14").
    static QString formatDate(const std::optional<QDateTime>& date);
    // "$1500.00", or "Not set".
    static QString budgetText(const std::optional<double>& budget);

Q_SIGNALS:
    void titleChanged();
    void initialChanged();
    void avatarUrlChanged();
    void statusChanged();
    void statusWordChanged();
    void chipsChanged();
    void summaryChanged();
    void tilesChanged();
    void aboutChanged();
};

// The Team tab's rows.
class ProjectTeamView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zarn::ProjectMemberRow> members READ members NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The project roles a member can get, and the one preselected.
    Q_PROPERTY(QStringList roles READ roles CONSTANT)
    Q_PROPERTY(QString defaultRole READ defaultRole CONSTANT)
    Q_PROPERTY(int defaultRoleIndex READ defaultRoleIndex CONSTANT)
public:
    using ProjectTabView::ProjectTabView;

    QList<ProjectMemberRow> members() const;
    int count() const;
    static QStringList roles();
    static QString defaultRole() { return QStringLiteral("CONTRIBUTOR"); }
    static int defaultRoleIndex() { return int(roles().indexOf(defaultRole())); }

    static ProjectMemberRow memberRow(const ProjectMemberDto& member);
};

// The Tasks tab's rows.
class ProjectTasksView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zarn::ProjectTaskRow> tasks READ tasks NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // "1 Tasks", "5 Tasks": no singular.
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
public:
    using ProjectTabView::ProjectTabView;

    QList<ProjectTaskRow> tasks() const;
    int count() const;
    QString heading() const { return QString::number(count()) + QStringLiteral(" Tasks"); }

    // Completed only for the status "COMPLETED" in any case; "done" is not.
    static bool isCompleted(const TaskDto& task);
    static ProjectTaskRow taskRow(const TaskDto& task);
};

// The Sub-projects tab's cards, as the projects screen's cards take them.
class ProjectSubProjectsView : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zarn::ProjectCardRow> cards READ cards NOTIFY changed)
public:
    using ProjectTabView::ProjectTabView;
    QList<ProjectCardRow> cards() const;
};

}  // namespace zarn
