#pragma once

#include <QString>
#include <QtQmlIntegration>

#include "project_states.h"

namespace zarn {

// One project card of the list or of the sub-projects tab.
struct ProjectCardRow {
    Q_GADGET
    QML_VALUE_TYPE(projectCardRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool hasDescription MEMBER hasDescription)
    // "ARCHIVED", "ACTIVE" or "INACTIVE", and the status it stands for.
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(QString projectTypeName MEMBER projectTypeName)
    Q_PROPERTY(zarn::ProjectStatus::Value status MEMBER status)

public:
    QString id;
    QString title;
    QString description;
    bool hasDescription = false;
    QString badge;
    QString projectTypeName;
    ProjectStatus::Value status = ProjectStatus::Paused;

    friend bool operator==(const ProjectCardRow&, const ProjectCardRow&) = default;
};

// A chip of the overview card: the project's external source or its reference there.
struct ProjectOverviewChip {
    Q_GADGET
    QML_VALUE_TYPE(projectOverviewChip)
    Q_PROPERTY(bool source MEMBER source)
    Q_PROPERTY(QString text MEMBER text)

public:
    bool source = false;  // else the reference
    QString text;

    friend bool operator==(const ProjectOverviewChip&, const ProjectOverviewChip&) = default;
};

// A detail tile of the overview: label, value and icon.
struct ProjectOverviewTile {
    Q_GADGET
    QML_VALUE_TYPE(projectOverviewTile)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    QString label;
    QString value;
    QString icon;

    friend bool operator==(const ProjectOverviewTile&, const ProjectOverviewTile&) = default;
};

// A row of the Team tab.
struct ProjectMemberRow {
    Q_GADGET
    QML_VALUE_TYPE(projectMemberRow)
    Q_PROPERTY(QString initial MEMBER initial)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(QString joined MEMBER joined)

public:
    QString initial;
    QString name;
    QString role;
    QString joined;

    friend bool operator==(const ProjectMemberRow&, const ProjectMemberRow&) = default;
};

// A required document type of the attachments tab, with its progress.
struct ProjectRequirementRow {
    Q_GADGET
    QML_VALUE_TYPE(projectRequirementRow)
    Q_PROPERTY(QString typeId MEMBER typeId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool met MEMBER met)
    Q_PROPERTY(QString subtitle MEMBER subtitle)

public:
    QString typeId;
    QString name;
    bool met = false;
    QString subtitle;

    friend bool operator==(const ProjectRequirementRow&, const ProjectRequirementRow&) = default;
};

// An uploaded file of the attachments tab.
struct ProjectFileRow {
    Q_GADGET
    QML_VALUE_TYPE(projectFileRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool hasDescription MEMBER hasDescription)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(zarn::ProjectFileStatus::Value status MEMBER status)
    Q_PROPERTY(QString tip MEMBER tip)

public:
    QString id;
    QString title;
    QString description;
    bool hasDescription = false;
    QString icon;
    ProjectFileStatus::Value status = ProjectFileStatus::Pending;
    QString tip;

    friend bool operator==(const ProjectFileRow&, const ProjectFileRow&) = default;
};

// A credential card: what it is and which of its fields it has. The password itself is not here.
struct ProjectCredentialRow {
    Q_GADGET
    QML_VALUE_TYPE(projectCredentialRow)
    Q_PROPERTY(QString name MEMBER name)
    // Upper case.
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(bool hasUrl MEMBER hasUrl)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(bool hasUsername MEMBER hasUsername)
    Q_PROPERTY(bool hasPassword MEMBER hasPassword)

public:
    QString name;
    QString type;
    QString icon;
    QString url;
    bool hasUrl = false;
    QString username;
    bool hasUsername = false;
    bool hasPassword = false;

    friend bool operator==(const ProjectCredentialRow&, const ProjectCredentialRow&) = default;
};

// A row of the category or type picker.
struct ProjectChoiceRow {
    Q_GADGET
    QML_VALUE_TYPE(projectChoiceRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool hasDescription MEMBER hasDescription)
    Q_PROPERTY(bool checked MEMBER checked)

public:
    QString id;
    QString title;
    QString description;
    bool hasDescription = false;
    bool checked = false;

    friend bool operator==(const ProjectChoiceRow&, const ProjectChoiceRow&) = default;
};

// A category or a type of the creation wizard.
struct ProjectWizardChoiceRow {
    Q_GADGET
    QML_VALUE_TYPE(projectWizardChoiceRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool hasDescription MEMBER hasDescription)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString title;
    QString description;
    bool hasDescription = false;
    bool selected = false;

    friend bool operator==(const ProjectWizardChoiceRow&, const ProjectWizardChoiceRow&) = default;
};

// A day of the due-date picker (month 0-11).
struct ProjectCalendarCell {
    Q_GADGET
    QML_VALUE_TYPE(projectCalendarCell)
    Q_PROPERTY(int day MEMBER day)
    Q_PROPERTY(int year MEMBER year)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(bool inMonth MEMBER inMonth)
    Q_PROPERTY(bool pickable MEMBER pickable)

public:
    int day = 1;
    int year = 0;
    int month = 0;
    bool inMonth = false;
    bool pickable = false;

    friend bool operator==(const ProjectCalendarCell&, const ProjectCalendarCell&) = default;
};

// A row of the Tasks tab.
struct ProjectTaskRow {
    Q_GADGET
    QML_VALUE_TYPE(projectTaskRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool hasDescription MEMBER hasDescription)
    Q_PROPERTY(bool completed MEMBER completed)
    Q_PROPERTY(QString priority MEMBER priority)
    Q_PROPERTY(zarn::ProjectPriority::Tone priorityTone MEMBER priorityTone)
    Q_PROPERTY(QString due MEMBER due)
    Q_PROPERTY(QString assigneeId MEMBER assigneeId)

public:
    QString id;
    QString title;
    QString description;
    bool hasDescription = false;
    bool completed = false;
    QString priority;
    ProjectPriority::Tone priorityTone = ProjectPriority::Other;
    QString due;
    QString assigneeId;

    friend bool operator==(const ProjectTaskRow&, const ProjectTaskRow&) = default;
};

}  // namespace zarn
