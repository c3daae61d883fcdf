#pragma once

#include <QObject>
#include <QtQmlIntegration>

// The states the projects screens switch on, as enums that QML names (ProjectLoad.Data, ...), so that
// the QML tools check every comparison a screen makes.
namespace zarn {

// Which of its three views a loaded screen or list shows. A reload keeps the previous one.
namespace ProjectLoad {
Q_NAMESPACE
QML_ELEMENT
enum State { Loading, Data, Error };
Q_ENUM_NS(State)
}  // namespace ProjectLoad

// The status pill of a project: archived before active before paused.
namespace ProjectStatus {
Q_NAMESPACE
QML_ELEMENT
enum Value { Active, Paused, Archived };
Q_ENUM_NS(Value)
}  // namespace ProjectStatus

// What the stage area of the detail header shows: the stepper, or a note that the project type did
// not arrive or has no stages.
namespace ProjectStageArea {
Q_NAMESPACE
QML_ELEMENT
enum Value { Stepper, NoType, NoStages };
Q_ENUM_NS(Value)
}  // namespace ProjectStageArea

// Where a stage stands against the current one.
namespace ProjectStep {
Q_NAMESPACE
QML_ELEMENT
enum State { Completed, Current, Future };
Q_ENUM_NS(State)
}  // namespace ProjectStep

// What a tab of the detail page holds.
namespace ProjectTab {
Q_NAMESPACE
QML_ELEMENT
enum Role { Overview, Tasks, Team, SubProjects, Attachments, Credentials };
Q_ENUM_NS(Role)
}  // namespace ProjectTab

// Where an uploaded file stands in its validation.
namespace ProjectFileStatus {
Q_NAMESPACE
QML_ELEMENT
enum Value { Validated, Invalid, Pending };
Q_ENUM_NS(Value)
}  // namespace ProjectFileStatus

// The colour of a task's priority pill.
namespace ProjectPriority {
Q_NAMESPACE
QML_ELEMENT
enum Tone { High, Medium, Low, Other };
Q_ENUM_NS(Tone)
}  // namespace ProjectPriority

// The filters of the project list: which projects pass, and how they are laid out.
namespace ProjectListFilter {
Q_NAMESPACE
QML_ELEMENT
enum Status { All, Active, Archived };
Q_ENUM_NS(Status)
enum Layout { Grid, List };
Q_ENUM_NS(Layout)
}  // namespace ProjectListFilter

}  // namespace zarn
