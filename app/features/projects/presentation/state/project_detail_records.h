#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

#include "project_states.h"

namespace zarn {

// The records of the project detail header, as the screens read them: typed, so that the QML
// tools check every field a screen uses. Each compares by value, so that a reload that brings the
// same record wakes no binding.

// How many of the required documents are there. `checked` false: the requirements or the
// attachments did not arrive, nothing is counted and `error` says why.
struct ProjectCompliance {
    Q_GADGET
    QML_VALUE_TYPE(projectCompliance)
    Q_PROPERTY(int required MEMBER required)
    Q_PROPERTY(int satisfied MEMBER satisfied)
    Q_PROPERTY(bool compliant MEMBER compliant)
    Q_PROPERTY(double fraction MEMBER fraction)
    // The names of the missing types while incomplete, else empty.
    Q_PROPERTY(QStringList missing MEMBER missing)
    Q_PROPERTY(bool checked MEMBER checked)
    Q_PROPERTY(QString error MEMBER error)

public:
    int required = 0;
    int satisfied = 0;
    bool compliant = false;
    double fraction = 0;
    QStringList missing;
    bool checked = true;
    QString error;

    friend bool operator==(const ProjectCompliance&, const ProjectCompliance&) = default;
};

// One arrow of the stage stepper.
struct ProjectStageStep {
    Q_GADGET
    QML_VALUE_TYPE(projectStageStep)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(zarn::ProjectStep::State state MEMBER state)
    Q_PROPERTY(bool first MEMBER first)
    Q_PROPERTY(bool last MEMBER last)

public:
    QString name;
    int number = 1;
    ProjectStep::State state = ProjectStep::Future;
    bool first = false;
    bool last = false;

    friend bool operator==(const ProjectStageStep&, const ProjectStageStep&) = default;
};

// The sheet of one tapped stage. `target` empty: the sheet has no button.
struct ProjectStageSheet {
    Q_GADGET
    QML_VALUE_TYPE(projectStageSheet)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(bool hasDescription MEMBER hasDescription)
    Q_PROPERTY(bool isCurrent MEMBER isCurrent)
    Q_PROPERTY(QString target MEMBER target)
    Q_PROPERTY(QString buttonText MEMBER buttonText)

public:
    QString name;
    QString description;
    bool hasDescription = false;
    bool isCurrent = false;
    QString target;
    QString buttonText;

    friend bool operator==(const ProjectStageSheet&, const ProjectStageSheet&) = default;
};

// One chip of the header ("Stage: Design", "Start: Mar 5, 2025", ...) with its icon.
struct ProjectMetaChip {
    Q_GADGET
    QML_VALUE_TYPE(projectMetaChip)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    QString text;
    QString icon;

    friend bool operator==(const ProjectMetaChip&, const ProjectMetaChip&) = default;
};

}  // namespace zarn
