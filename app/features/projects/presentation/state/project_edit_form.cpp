/*
 * Keeps the values of a project edit form, validates them and sends them. Each setter copies the
 * state, changes one field and hands the copy to apply, which swaps it in, validates it and
 * signals the changes. submit starts runSubmit, which awaits update and turns its result into the
 * updated or failed signal. Both coroutines may outlive the form, so after a wait they reach it
 * through a QPointer.
 */
#include "project_edit_form.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "project_list_changes.h"

namespace zarn {

ProjectEditForm::ProjectEditForm(QObject* parent) : QObject(parent)
{
    // Validates the default state, so that m_validation fits m_state before initialize has run.
    m_validation = validateProjectEditForm(m_state);
}

ProjectEditForm::ProjectEditForm(ProjectsService& service, QObject* parent) : ProjectEditForm(parent)
{
    m_service = &service;
}

// Without a service from the constructor, looks one up at first use and keeps the pointer.
ProjectsService& ProjectEditForm::service()
{
    if (!m_service)
        m_service = &serviceLocator().get<ProjectsService>();
    return *m_service;
}

QString ProjectEditForm::startLabel() const { return m_state.startDate ? formDateLabel(*m_state.startDate) : QString(); }

QString ProjectEditForm::endLabel() const { return m_state.endDate ? formDateLabel(*m_state.endDate) : QString(); }

QString ProjectEditForm::durationText() const
{
    if (!m_state.startDate || !m_state.endDate)
        return {};
    return QStringLiteral("Duration: %1 days").arg(durationDays(*m_state.startDate, *m_state.endDate));
}

bool ProjectEditForm::initializeFrom(ProjectDetailHolder* detail)
{
    if (!detail || !detail->state())
        return false;
    initialize(ProjectEditFormState::fromProject(detail->state()->project), detail);
    return true;
}

void ProjectEditForm::initialize(const ProjectEditFormState& state, ProjectDetailHolder* detail)
{
    m_detail = detail;
    // The setters leave this value alone, so typing a new budget does not change it. Set before
    // apply, it is in place when the change signals fire.
    m_initialBudget = state.budget;
    apply(state);
    Q_EMIT initialized();
}

void ProjectEditForm::apply(ProjectEditFormState next)
{
    // Created before the state is replaced and used after validation, so that handlers of the
    // change signals read a state and a validation that match.
    const PropertyChanges changes(*this, "initialized()");
    m_state = std::move(next);
    m_validation = validateProjectEditForm(m_state);
    changes.emitChanged(*this);
}

namespace {

// An empty id clears the choice: the state then holds none, not an empty string.
std::optional<QString> idOrNone(const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

std::optional<QDateTime> dateOrNone(const QDateTime& date) { return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt; }

}  // namespace

void ProjectEditForm::setTitle(const QString& text)
{
    ProjectEditFormState next = m_state;
    next.title = text;
    apply(std::move(next));
}

void ProjectEditForm::setDescription(const QString& text)
{
    ProjectEditFormState next = m_state;
    next.description = text;
    apply(std::move(next));
}

void ProjectEditForm::setTypeId(const QString& id)
{
    ProjectEditFormState next = m_state;
    next.typeId = idOrNone(id);
    apply(std::move(next));
}

void ProjectEditForm::setCategoryId(const QString& id)
{
    ProjectEditFormState next = m_state;
    next.categoryId = idOrNone(id);
    apply(std::move(next));
}

void ProjectEditForm::setStartDate(const QDateTime& date)
{
    ProjectEditFormState next = m_state;
    next.startDate = dateOrNone(date);
    apply(std::move(next));
}

void ProjectEditForm::setEndDate(const QDateTime& date)
{
    ProjectEditFormState next = m_state;
    next.endDate = dateOrNone(date);
    apply(std::move(next));
}

void ProjectEditForm::setBudgetText(const QString& text)
{
    ProjectEditFormState next = m_state;
    next.budget = budgetFromText(text);
    apply(std::move(next));
}

void ProjectEditForm::setIsActive(bool active)
{
    ProjectEditFormState next = m_state;
    next.isActive = active;
    apply(std::move(next));
}

void ProjectEditForm::setAvatarUrl(const QString& url)
{
    ProjectEditFormState next = m_state;
    next.avatarUrl = url;
    apply(std::move(next));
}

void ProjectEditForm::submit()
{
    // Relies on the validation made by the last apply; an invalid form sends no request.
    if (!m_validation.isValid()) {
        Q_EMIT invalid(QStringLiteral("Please fix all validation errors"));
        return;
    }
    fireAndForget(runSubmit());
}

QCoro::Task<> ProjectEditForm::runSubmit()
{
    QPointer<ProjectEditForm> self(this);
    const std::optional<QString> failure = co_await update();
    // The form may have been destroyed during the request; then no signal is sent.
    if (!self)
        co_return;
    if (failure)
        Q_EMIT self->failed(QStringLiteral("Error updating project: ") + *failure);
    else
        Q_EMIT self->updated(QStringLiteral("Project updated successfully"));
}

QCoro::Task<std::optional<QString>> ProjectEditForm::update()
{
    QPointer<ProjectEditForm> self(this);
    // Copied before the wait, because the form may be edited or destroyed before the reply comes.
    const QString id = m_state.projectId;
    const Json body = projectUpdateBody(m_state);
    QPointer<ProjectDetailHolder> detail = m_detail;
    try {
        ProjectsService& projects = service();
        co_await projects.updateProject(id, body);
    } catch (...) {
        co_return std::optional<QString>(backend_reply::errorText(std::current_exception()));
    }
    // Comes before the check of self: the project is saved by now, so the list must hear of it
    // even if the form is gone.
    serviceLocator().get<ProjectListChanges>().announce();
    if (self) {
        // Empties the form except for the project id. A failed request returns earlier, so the
        // entered values stay for another submit.
        ProjectEditFormState cleared;
        cleared.projectId = id;
        self->apply(std::move(cleared));
    }
    if (detail)
        detail->refresh();
    co_return std::nullopt;
}

}  // namespace zarn
