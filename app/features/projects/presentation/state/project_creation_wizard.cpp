/*
 * Drives project creation in three steps: category (0), type (1), then details and submission (2).
 * The choices live in m_state as indices into m_categories and m_types, so an index is only
 * meaningful for the list it was made from. Choosing a category starts the lookup of its types,
 * and next() moves on only when the current step has its choice. Each lookup has its own
 * generation counter, so a late answer cannot replace that of a newer one.
 */
#include "project_creation_wizard.h"

#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "features/projects/data/repositories/projects_repository_impl.h"
#include "features/projects/domain/usecases/project_use_cases.h"
#include "project_edit_logic.h"
#include "project_list_changes.h"

#include <QPointer>

namespace zarn {

Json projectCreationBody(const ProjectCreationWizardState& state, const QString& typeId)
{
    Json body = Json::object();
    body["title"] = toStd(state.title);
    // A description that was never set is sent as null; one that was typed and then cleared is
    // sent as an empty string.
    body["description"] = state.description ? Json(toStd(*state.description)) : Json(nullptr);
    body["projectTypeId"] = toStd(typeId);
    body["startsAt"] = nullptr;
    body["budget"] = state.budget;
    return body;
}

ProjectCreationWizard::ProjectCreationWizard(QObject* parent) : QObject(parent) {}

ProjectCreationWizard::ProjectCreationWizard(std::shared_ptr<ProjectsRepository> repository, QObject* parent)
    : QObject(parent), m_repository(std::move(repository))
{
}

std::shared_ptr<ProjectsRepository> ProjectCreationWizard::repository()
{
    // Created on first use unless the constructor was given one, and then shared by all later
    // requests.
    if (!m_repository)
        m_repository = std::make_shared<ProjectsRepositoryImpl>(serviceLocator().get<ProjectsService>());
    return m_repository;
}

void ProjectCreationWizard::apply(ProjectCreationWizardState next)
{
    // Setters build a full copy of the state and pass it here, so setting a value to what it
    // already was emits nothing.
    if (next == m_state)
        return;
    const PropertyChanges changes(*this);
    m_state = std::move(next);
    changes.emitChanged(*this);
}

namespace {

QList<ProjectWizardChoiceRow> choiceRows(const QStringList& titles, const QList<std::optional<QString>>& descriptions,
                                         std::optional<int> selected)
{
    QList<ProjectWizardChoiceRow> out;
    // Both lists are read at the same index, so callers must fill them with equal lengths.
    for (int i = 0; i < titles.size(); ++i) {
        const QString description = descriptions[i].value_or(QString());
        // An empty optional never equals an int, so without a selection no row is marked.
        out.append({titles[i], description, !description.isEmpty(), selected == i});
    }
    return out;
}

}  // namespace

QList<ProjectWizardChoiceRow> ProjectCreationWizard::categories() const
{
    QStringList titles;
    QList<std::optional<QString>> descriptions;
    for (const ProjectCategory& category : m_categories) {
        titles << category.title;
        descriptions << category.description;
    }
    return choiceRows(titles, descriptions, m_state.selectedCategory);
}

QList<ProjectWizardChoiceRow> ProjectCreationWizard::types() const
{
    QStringList titles;
    QList<std::optional<QString>> descriptions;
    for (const ProjectType& type : m_types) {
        titles << type.title;
        descriptions << type.description;
    }
    return choiceRows(titles, descriptions, m_state.selectedType);
}

void ProjectCreationWizard::loadCategories()
{
    const PropertyChanges changes(*this);
    m_categoriesView = ProjectLoad::Loading;
    changes.emitChanged(*this);
    fireAndForget(fetchCategories(++m_categoriesGeneration));
}

QCoro::Task<> ProjectCreationWizard::fetchCategories(quint64 generation)
{
    QPointer<ProjectCreationWizard> self(this);
    std::optional<Result<QList<ProjectCategory>>> result;
    QString thrown;
    // repository() is called within the try as well, so a failed service lookup shows up as an
    // error in the view.
    try {
        const std::shared_ptr<ProjectsRepository> repo = repository();  // outlives the wizard if need be
        GetProjectCategoriesUseCase useCase(*repo);
        result = co_await useCase.call();
    } catch (const std::exception& error) {
        thrown = QString::fromStdString(error.what());
    }
    // The wizard may have been destroyed during the wait, or loadCategories() called again; either
    // way this answer no longer counts.
    if (!self || self->m_categoriesGeneration != generation)
        co_return;
    const PropertyChanges changes(*this);
    if (result && result->isSuccess()) {
        m_categories = result->value();
        m_categoriesView = ProjectLoad::Data;
    } else {
        m_categoriesView = ProjectLoad::Error;
        // A result carries the repository's own failure text; without one, the call threw and the
        // exception's text is used.
        m_categoriesError = QStringLiteral("Error: ") + (result ? result->failure().message() : thrown);
    }
    changes.emitChanged(*this);
}

QCoro::Task<> ProjectCreationWizard::fetchTypes(quint64 generation, QString categoryTitle)
{
    QPointer<ProjectCreationWizard> self(this);
    std::optional<Result<QList<ProjectType>>> result;
    QString thrown;
    try {
        const std::shared_ptr<ProjectsRepository> repo = repository();  // outlives the wizard if need be
        GetProjectTypesUseCase useCase(*repo);
        result = co_await useCase.call(categoryTitle);
    } catch (const std::exception& error) {
        thrown = QString::fromStdString(error.what());
    }
    // Choosing another category while this one's types are on their way raises the generation, so
    // types of the earlier category never land under the later one.
    if (!self || self->m_typesGeneration != generation)
        co_return;
    const PropertyChanges changes(*this);
    if (result && result->isSuccess()) {
        m_types = result->value();
        m_typesView = ProjectLoad::Data;
    } else {
        m_typesView = ProjectLoad::Error;
        m_typesError = QStringLiteral("Error: ") + (result ? result->failure().message() : thrown);
    }
    changes.emitChanged(*this);
}

void ProjectCreationWizard::selectCategory(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    const PropertyChanges changes(*this);
    ProjectCreationWizardState next = m_state;
    next.selectedCategory = index;
    // The old index pointed into the previous category's types; kept, it would select an unrelated
    // type from the new list.
    next.selectedType.reset();
    // Assigned directly rather than through apply(), so that the state and the emptied type list
    // are announced together by one emitChanged().
    m_state = std::move(next);
    // Types are looked up by the category's title.
    m_types.clear();
    m_typesView = ProjectLoad::Loading;
    m_typesError.clear();
    changes.emitChanged(*this);
    fireAndForget(fetchTypes(++m_typesGeneration, m_categories[index].title));
}

void ProjectCreationWizard::selectType(int index)
{
    if (index < 0 || index >= m_types.size())
        return;
    ProjectCreationWizardState next = m_state;
    // Stored as a position in the current m_types, which submit() later turns into the type's id.
    next.selectedType = index;
    apply(std::move(next));
}

void ProjectCreationWizard::setTitle(const QString& text)
{
    ProjectCreationWizardState next = m_state;
    next.title = text;
    apply(std::move(next));
}

void ProjectCreationWizard::setDescription(const QString& text)
{
    ProjectCreationWizardState next = m_state;
    next.description = text;
    apply(std::move(next));
}

void ProjectCreationWizard::setBudgetText(const QString& text)
{
    ProjectCreationWizardState next = m_state;
    next.budget = budgetFromText(text);
    apply(std::move(next));
}

void ProjectCreationWizard::next()
{
    // This local copy hides the method's name; it is changed first and then applied as a whole.
    ProjectCreationWizardState next = m_state;
    switch (m_state.currentStep) {
    case 0:
        if (!m_state.selectedCategory)
            return;
        next.currentStep = 1;
        apply(std::move(next));
        return;
    case 1:
        if (!m_state.selectedType)
            return;
        next.currentStep = 2;
        apply(std::move(next));
        return;
    // Step 2 is the last, so going on from here submits instead of advancing.
    default:
        fireAndForget(runSubmit());
    }
}

void ProjectCreationWizard::back()
{
    // There is nothing before the first step, so going back from it asks the owner to close; from
    // step 2 it returns to 1 with the choices kept.
    if (m_state.currentStep <= 0) {
        Q_EMIT closeRequested();
        return;
    }
    ProjectCreationWizardState next = m_state;
    next.currentStep = m_state.currentStep - 1;
    apply(std::move(next));
}

QCoro::Task<> ProjectCreationWizard::runSubmit()
{
    QPointer<ProjectCreationWizard> self(this);
    const bool done = co_await submit();
    // submit() can succeed after the wizard is gone, so success alone is not enough to emit from
    // it.
    if (done && self)
        Q_EMIT self->created();
}

QCoro::Task<bool> ProjectCreationWizard::submit()
{
    // A second press while a request is running returns false without sending another or touching
    // the error.
    if (m_state.isLoading)
        co_return false;
    QPointer<ProjectCreationWizard> self(this);
    // The range check guards the m_types access below, and an empty title is refused here before
    // anything is sent.
    if (!m_state.selectedType || *m_state.selectedType >= m_types.size() || m_state.title.isEmpty()) {
        ProjectCreationWizardState next = m_state;
        next.error = QStringLiteral("Please fill all required fields");
        apply(std::move(next));
        co_return false;
    }
    ProjectCreationWizardState running = m_state;
    running.isLoading = true;
    running.error.reset();
    // Raises isLoading and clears the last error before the first suspension, which is what makes
    // the check at the top hold for repeated calls.
    apply(running);
    // Built before the wait, so the request holds the values as they were at submission.
    const Json body = projectCreationBody(m_state, m_types[*m_state.selectedType].id);
    std::optional<QString> failure;
    try {
        const std::shared_ptr<ProjectsRepository> repo = repository();  // outlives the wizard if need be
        CreateProjectUseCase useCase(*repo);
        const Result<Project> result = co_await useCase.call(body);
        if (result.isFailure())
            failure = result.failure().message();
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // Announced before the check on self, because the project exists by now and listeners need to
    // hear of it even if the wizard was closed meanwhile.
    if (!failure)
        serviceLocator().get<ProjectListChanges>().announce();
    if (!self)
        co_return !failure;
    // Starts from the present state, not from running, so text edited during the request is kept.
    ProjectCreationWizardState settled = self->m_state;
    settled.isLoading = false;
    // On success failure is empty, which leaves the state without an error.
    settled.error = failure;
    self->apply(std::move(settled));
    co_return !failure;
}

}  // namespace zarn
