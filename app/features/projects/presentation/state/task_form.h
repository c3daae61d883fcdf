#pragma once

#include "features/projects/data/services/tasks_service.h"
#include "project_detail_holder.h"
#include "project_rows.h"
#include "task_form_logic.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

namespace zarn {

// The new-task form of one project, for as long as its sheet is open (closing the sheet discards what
// was entered). Holds the values, checks them after every change, and creates the task: the body
// with the defaults, then on success a reset, a reload of the project's detail and `created`; on a
// failure `failed` with the words to show, the values kept. Presses while a creation runs are
// ignored, so a double press creates one task.
class TaskForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString projectId READ projectId WRITE setProjectId NOTIFY projectIdChanged)
    // The detail reloaded after a creation.
    Q_PROPERTY(zarn::ProjectDetailHolder* detail READ detail WRITE setDetail NOTIFY detailChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(bool hasDueDate READ hasDueDate NOTIFY hasDueDateChanged)
    // "Select a date" without a date, else the stored day as "2025-03-14 00:00:00".
    Q_PROPERTY(QString dueDateText READ dueDateText NOTIFY dueDateTextChanged)
    // The hours as decimal text, empty when unset.
    Q_PROPERTY(QString estimatedHoursText READ estimatedHoursText NOTIFY estimatedHoursTextChanged)
    Q_PROPERTY(QString assigneeId READ assigneeId NOTIFY assigneeIdChanged)
    Q_PROPERTY(QString titleError READ titleError NOTIFY titleErrorChanged)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY descriptionErrorChanged)
    Q_PROPERTY(QString estimatedHoursError READ estimatedHoursError NOTIFY estimatedHoursErrorChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(QStringList priorities READ priorities CONSTANT)
    Q_PROPERTY(QStringList statuses READ statuses CONSTANT)
    // Where the shown priority and status stand in those lists: the screens show and choose them by
    // position, so that no wire value is compared as text there.
    Q_PROPERTY(int priorityIndex READ priorityIndex NOTIFY priorityIndexChanged)
    Q_PROPERTY(int statusIndex READ statusIndex NOTIFY statusIndexChanged)
    // The days the due-date picker offers: today to 365 days from now.
    Q_PROPERTY(QDate firstDay READ firstDay CONSTANT)
    Q_PROPERTY(QDate lastDay READ lastDay CONSTANT)
    // The month the picker shows first (month 0-11): that of the stored day, else this month.
    Q_PROPERTY(int pickerYear READ pickerYear NOTIFY pickerYearChanged)
    Q_PROPERTY(int pickerMonth READ pickerMonth NOTIFY pickerMonthChanged)

public:
    // The tasks client comes from the service registry unless given.
    explicit TaskForm(QObject* parent = nullptr);
    TaskForm(TasksService& tasks, QObject* parent = nullptr);

    QString projectId() const { return m_state.projectId; }
    void setProjectId(const QString& id);
    ProjectDetailHolder* detail() const { return m_detail; }
    void setDetail(ProjectDetailHolder* detail);

    QString title() const { return m_state.title; }
    QString description() const { return m_state.description.value_or(QString()); }
    // As shown: the chosen value or its default.
    QString priority() const { return m_state.priority.value_or(QString::fromLatin1(kDefaultTaskPriority)); }
    QString status() const { return m_state.status.value_or(QString::fromLatin1(kDefaultTaskStatus)); }
    bool hasDueDate() const { return m_state.dueDate.has_value(); }
    QString dueDateText() const;
    QString estimatedHoursText() const;
    QString assigneeId() const { return m_state.assigneeId.value_or(QString()); }
    QString titleError() const { return m_validation.titleError; }
    QString descriptionError() const { return m_validation.descriptionError; }
    QString estimatedHoursError() const { return m_validation.estimatedHoursError; }
    bool creating() const { return m_creating; }
    static QStringList priorities();
    static QStringList statuses();
    int priorityIndex() const { return int(priorities().indexOf(priority())); }
    int statusIndex() const { return int(statuses().indexOf(status())); }
    QDate firstDay() const { return m_today; }
    QDate lastDay() const { return m_today.addDays(365); }
    QDate pickerDay() const;
    int pickerYear() const { return pickerDay().year(); }
    int pickerMonth() const { return pickerDay().month() - 1; }

    const TaskFormState& state() const { return m_state; }
    const TaskFormValidation& validation() const { return m_validation; }

    // The field edits, each with the text as typed.
    Q_INVOKABLE void setTitle(const QString& title);
    Q_INVOKABLE void setDescription(const QString& description);
    Q_INVOKABLE void setPriority(const QString& priority);
    Q_INVOKABLE void setStatus(const QString& status);
    // Whole numbers only; anything else leaves the hours unset.
    Q_INVOKABLE void setEstimatedHoursText(const QString& text);
    // A picked day (month 1-12); days outside the picker's range are refused.
    Q_INVOKABLE void pickDueDate(int year, int month, int day);
    Q_INVOKABLE bool canPick(int year, int month, int day) const;
    // The picker's six weeks (Sunday first) around a month (month 0-11), 42 cells.
    Q_INVOKABLE QList<zarn::ProjectCalendarCell> monthCells(int year, int month) const;
    Q_INVOKABLE void clearDueDate();
    // The chosen employee: its user id, else its id; an empty employee id ("None") clears it.
    Q_INVOKABLE void chooseAssignee(const QString& employeeId, const QString& userId);
    Q_INVOKABLE void reset();
    // "Create Task": invalid values give `failed("Please fix all validation errors")`; else the
    // creation starts, unless one is already running.
    Q_INVOKABLE void submit();

    // The setters of the optional fields, none included.
    void setDescriptionValue(std::optional<QString> description);
    void setPriorityValue(std::optional<QString> priority);
    void setStatusValue(std::optional<QString> status);
    void setDueDate(std::optional<QString> dueDate);
    void setEstimatedHours(std::optional<qint64> hours);
    void setAssigneeId(std::optional<QString> assigneeId);

Q_SIGNALS:
    void projectIdChanged();
    void detailChanged();
    void titleChanged();
    void descriptionChanged();
    void hasDueDateChanged();
    void dueDateTextChanged();
    void estimatedHoursTextChanged();
    void assigneeIdChanged();
    void titleErrorChanged();
    void descriptionErrorChanged();
    void estimatedHoursErrorChanged();
    void priorityIndexChanged();
    void statusIndexChanged();
    void pickerYearChanged();
    void pickerMonthChanged();
    void creatingChanged();
    // The task was created; the form is reset and the detail reloads.
    void created();
    // A press that sent nothing or a creation that failed, in words to show.
    void failed(const QString& message);

private:
    void replace(TaskFormState next);
    QCoro::Task<> create();
    TasksService& tasks();

    TasksService* m_tasks = nullptr;
    QPointer<ProjectDetailHolder> m_detail;
    TaskFormState m_state;
    TaskFormValidation m_validation;
    bool m_creating = false;
    QDate m_today = QDate::currentDate();
};

}  // namespace zarn
