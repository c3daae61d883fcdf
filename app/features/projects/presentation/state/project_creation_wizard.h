#pragma once

#include "features/projects/domain/repositories/projects_repository.h"
#include "project_rows.h"
#include "project_states.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQmlIntegration>
#include <memory>

namespace zarn {

// The values of the creation wizard.
struct ProjectCreationWizardState {
    int currentStep = 0;
    std::optional<int> selectedCategory;  // index into the loaded categories
    std::optional<int> selectedType;      // index into the loaded types of that category
    QString title;
    std::optional<QString> description;
    double budget = 0.0;
    bool isLoading = false;
    std::optional<QString> error;

    bool operator==(const ProjectCreationWizardState&) const = default;
};

// The body the wizard posts: title, description (null until edited), projectTypeId, startsAt (null),
// budget.
Json projectCreationBody(const ProjectCreationWizardState& state, const QString& typeId);

// The three-step creation of a project (category, type of that category, details) for one wizard
// page: made with the page and gone with it, so each visit starts at the first step. Presses of
// Continue while a creation runs are ignored, so a double press creates one project.
class ProjectCreationWizard : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    // For the categories and for the types of the chosen category.
    Q_PROPERTY(zarn::ProjectLoad::State categoriesView READ categoriesView NOTIFY categoriesViewChanged)
    Q_PROPERTY(QString categoriesError READ categoriesError NOTIFY categoriesErrorChanged)
    Q_PROPERTY(QList<zarn::ProjectWizardChoiceRow> categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(zarn::ProjectLoad::State typesView READ typesView NOTIFY typesViewChanged)
    Q_PROPERTY(QString typesError READ typesError NOTIFY typesErrorChanged)
    Q_PROPERTY(QList<zarn::ProjectWizardChoiceRow> types READ types NOTIFY typesChanged)
    Q_PROPERTY(bool hasCategory READ hasCategory NOTIFY hasCategoryChanged)
    Q_PROPERTY(bool hasType READ hasType NOTIFY hasTypeChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    // The budget field's first text.
    Q_PROPERTY(QString budgetText READ budgetText CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit ProjectCreationWizard(QObject* parent = nullptr);
    ProjectCreationWizard(std::shared_ptr<ProjectsRepository> repository, QObject* parent = nullptr);

    const ProjectCreationWizardState& state() const { return m_state; }
    int currentStep() const { return m_state.currentStep; }
    ProjectLoad::State categoriesView() const { return m_categoriesView; }
    QString categoriesError() const { return m_categoriesError; }
    QList<ProjectWizardChoiceRow> categories() const;
    ProjectLoad::State typesView() const { return m_typesView; }
    QString typesError() const { return m_typesError; }
    QList<ProjectWizardChoiceRow> types() const;
    bool hasCategory() const { return m_state.selectedCategory.has_value(); }
    bool hasType() const { return m_state.selectedType.has_value(); }
    QString title() const { return m_state.title; }
    QString description() const { return m_state.description.value_or(QString()); }
    QString budgetText() const { return QStringLiteral("0.0"); }
    bool isLoading() const { return m_state.isLoading; }
    QString error() const { return m_state.error.value_or(QString()); }

    // Loads the categories (done on its own once the page has made the wizard).
    void loadCategories();
    Q_INVOKABLE void selectCategory(int index);
    Q_INVOKABLE void selectType(int index);
    Q_INVOKABLE void setTitle(const QString& text);
    Q_INVOKABLE void setDescription(const QString& text);
    // The budget field's text: a number, else 0.
    Q_INVOKABLE void setBudgetText(const QString& text);
    // The stepper's Continue: the next step once the step's choice is made; on the last step the
    // submission, then created() when it succeeded.
    Q_INVOKABLE void next();
    // The stepper's Cancel: the step before, or closeRequested() on the first step.
    Q_INVOKABLE void back();

    // Creates the project; true when it was created. Ignored (false) while one is running.
    QCoro::Task<bool> submit();

    void classBegin() override {}
    void componentComplete() override { loadCategories(); }

Q_SIGNALS:
    void currentStepChanged();
    void categoriesViewChanged();
    void categoriesErrorChanged();
    void categoriesChanged();
    void typesViewChanged();
    void typesErrorChanged();
    void typesChanged();
    void hasCategoryChanged();
    void hasTypeChanged();
    void titleChanged();
    void descriptionChanged();
    void isLoadingChanged();
    void errorChanged();
    void created();
    void closeRequested();

private:
    void apply(ProjectCreationWizardState next);
    QCoro::Task<> fetchCategories(quint64 generation);
    QCoro::Task<> fetchTypes(quint64 generation, QString categoryTitle);
    QCoro::Task<> runSubmit();
    std::shared_ptr<ProjectsRepository> repository();

    std::shared_ptr<ProjectsRepository> m_repository;
    ProjectCreationWizardState m_state;
    QList<ProjectCategory> m_categories;
    QList<ProjectType> m_types;
    ProjectLoad::State m_categoriesView = ProjectLoad::Loading;
    QString m_categoriesError;
    ProjectLoad::State m_typesView = ProjectLoad::Loading;
    QString m_typesError;
    quint64 m_categoriesGeneration = 0;
    quint64 m_typesGeneration = 0;
};

}  // namespace zarn
