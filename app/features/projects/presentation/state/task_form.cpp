/*
 * Keeps the entered values in one TaskFormState and creates a task from it. The field setters copy
 * the state, change one field and pass the copy to replace(), which assigns m_state and validates
 * it in the same step, so m_validation always matches the values. submit() looks at m_creating and
 * m_validation before it starts create(), which builds the request body, waits for the reply and
 * then signals the outcome.
 */
#include "task_form.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "project_detail_holder.h"

namespace zarn {

// Validated at once, so that a submit() on an untouched form already meets a real result.
TaskForm::TaskForm(QObject* parent) : QObject(parent) { m_validation = validateTaskForm(m_state); }

TaskForm::TaskForm(TasksService& tasks, QObject* parent) : QObject(parent), m_tasks(&tasks)
{
    m_validation = validateTaskForm(m_state);
}

TasksService& TaskForm::tasks()
{
    if (!m_tasks)
        m_tasks = &serviceLocator().get<TasksService>();
    return *m_tasks;
}

void TaskForm::setProjectId(const QString& id)
{
    if (id == m_state.projectId)
        return;
    // Another project starts from an empty form.
    replace(TaskFormState{id});
    Q_EMIT projectIdChanged();
}

void TaskForm::setDetail(ProjectDetailHolder* detail)
{
    if (detail == m_detail)
        return;
    m_detail = detail;
    Q_EMIT detailChanged();
}

void TaskForm::replace(TaskFormState next)
{
    if (next == m_state)
        return;
    // The snapshot precedes both assignments, so a changed value and the error text that follows
    // from it are signalled together.
    const PropertyChanges changes(*this);
    m_state = std::move(next);
    m_validation = validateTaskForm(m_state);
    changes.emitChanged(*this);
}

QString TaskForm::dueDateText() const
{
    if (!m_state.dueDate)
        return QStringLiteral("Select a date");
    return dueDateLabel(*m_state.dueDate);
}

QString TaskForm::estimatedHoursText() const
{
    return m_state.estimatedHours ? QString::number(*m_state.estimatedHours) : QString();
}

QStringList TaskForm::priorities() { return {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")}; }

QStringList TaskForm::statuses()
{
    return {QStringLiteral("todo"), QStringLiteral("in_progress"), QStringLiteral("done"), QStringLiteral("blocked")};
}

QDate TaskForm::pickerDay() const
{
    if (m_state.dueDate) {
        const QDateTime stored = QDateTime::fromString(*m_state.dueDate, Qt::ISODateWithMs);
        // The conversion comes before date() because the calendar day can differ by zone: 23:00
        // UTC is already the next day at UTC+2. Text that does not parse falls back to m_today.
        if (stored.isValid())
            return stored.toLocalTime().date();
    }
    return m_today;
}

void TaskForm::setTitle(const QString& title)
{
    TaskFormState next = m_state;
    next.title = title;
    replace(std::move(next));
}

// Empty text is stored as a set, empty description; only setDescriptionValue() can store none.
void TaskForm::setDescription(const QString& description) { setDescriptionValue(description); }

void TaskForm::setDescriptionValue(std::optional<QString> description)
{
    TaskFormState next = m_state;
    next.description = std::move(description);
    replace(std::move(next));
}

void TaskForm::setPriority(const QString& priority) { setPriorityValue(priority); }

void TaskForm::setPriorityValue(std::optional<QString> priority)
{
    TaskFormState next = m_state;
    next.priority = std::move(priority);
    replace(std::move(next));
}

void TaskForm::setStatus(const QString& status) { setStatusValue(status); }

void TaskForm::setStatusValue(std::optional<QString> status)
{
    TaskFormState next = m_state;
    next.status = std::move(status);
    replace(std::move(next));
}

void TaskForm::setDueDate(std::optional<QString> dueDate)
{
    TaskFormState next = m_state;
    next.dueDate = std::move(dueDate);
    replace(std::move(next));
}

void TaskForm::setEstimatedHours(std::optional<qint64> hours)
{
    TaskFormState next = m_state;
    next.estimatedHours = hours;
    replace(std::move(next));
}

void TaskForm::setAssigneeId(std::optional<QString> assigneeId)
{
    TaskFormState next = m_state;
    next.assigneeId = std::move(assigneeId);
    replace(std::move(next));
}

void TaskForm::setEstimatedHoursText(const QString& text) { setEstimatedHours(parseEstimatedHours(text)); }

bool TaskForm::canPick(int year, int month, int day) const
{
    // Both ends of the range count as pickable, and they are fixed when the form is made. A day
    // that does not exist, such as 30 February, is refused as invalid.
    const QDate picked(year, month, day);
    return picked.isValid() && picked >= firstDay() && picked <= lastDay();
}

QList<ProjectCalendarCell> TaskForm::monthCells(int year, int month) const
{
    // The month arrives as 0-11 while QDate counts from 1; a month of 12 becomes 13, which is
    // invalid and yields no cells.
    const QDate first(year, month + 1, 1);
    if (!first.isValid())
        return {};
    // Back to the Sunday on or before the first of the month.
    const QDate start = first.addDays(-(first.dayOfWeek() % 7));
    // Qt numbers Sunday 7, which % 7 turns into 0. 1 March 2025 is a Saturday (6), so its grid
    // runs from 23 February to 5 April.
    QList<ProjectCalendarCell> cells;
    for (int i = 0; i < 42; ++i) {
        const QDate day = start.addDays(i);
        // Days of the neighbouring months fill the grid but cannot be picked, even inside the
        // range. The cell's month is 0-based again, whereas canPick() takes 1-12.
        cells.append({day.day(), day.year(), day.month() - 1, day.month() == first.month(),
                      day.month() == first.month() && canPick(day.year(), day.month(), day.day())});
    }
    return cells;
}

void TaskForm::pickDueDate(int year, int month, int day)
{
    if (canPick(year, month, day))
        setDueDate(dueDateOfDay(QDate(year, month, day)));
}

void TaskForm::clearDueDate() { setDueDate(std::nullopt); }

void TaskForm::chooseAssignee(const QString& employeeId, const QString& userId)
{
    if (employeeId.isEmpty())
        setAssigneeId(std::nullopt);
    else
        setAssigneeId(userId.isEmpty() ? employeeId : userId);
}

// The project id is carried over, so the emptied form still belongs to the same project.
void TaskForm::reset() { replace(TaskFormState{m_state.projectId}); }

void TaskForm::submit()
{
    // Checked before the validation, so a press during a running creation does not even signal
    // failed().
    if (m_creating)
        return;
    if (!m_validation.isValid()) {
        Q_EMIT failed(QStringLiteral("Please fix all validation errors"));
        return;
    }
    // Raised before create() is called, because the coroutine runs at once up to its first wait
    // and lowers the flag itself at the end.
    m_creating = true;
    Q_EMIT creatingChanged();
    fireAndForget(create());
}

QCoro::Task<> TaskForm::create()
{
    QPointer<TaskForm> self(this);
    // A local copy, since the form's members can no longer be read if the form is destroyed during
    // the wait.
    QPointer<ProjectDetailHolder> detail(m_detail);
    TasksService& client = tasks();
    // Built before the wait, so edits made while the request runs do not reach it.
    Json body = taskCreationBody(m_state, m_state.projectId);
    QString error;
    try {
        co_await client.createTask(std::move(body));
    } catch (...) {
        // The backend's own words for a refused request, the failure's text otherwise.
        error = backend_reply::errorText(std::current_exception());
        // An empty error means success from here on, so a failure without words gets some.
        if (error.isEmpty())
            error = QStringLiteral("Unknown error");
    }
    // The detail reloads even when the sheet has been closed meanwhile.
    if (error.isEmpty() && detail)
        detail->refresh();
    if (!self)
        co_return;
    // Lowered before the outcome is signalled, so a handler of created() or failed() can submit
    // again.
    m_creating = false;
    Q_EMIT creatingChanged();
    if (error.isEmpty()) {
        // Reset first, so that handlers of created() find the form already empty.
        reset();
        Q_EMIT created();
    } else {
        Q_EMIT failed(QStringLiteral("Error creating task: ") + error);
    }
}

}  // namespace zarn
