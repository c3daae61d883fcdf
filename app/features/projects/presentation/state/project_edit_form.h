#pragma once

#include "features/projects/data/services/projects_service.h"
#include "project_detail_holder.h"
#include "project_edit_logic.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace zarn {

// The project edit dialog's values and live validation, and the update it sends: a PUT of the nine
// keys, then the detail reloads. Started from the detail's loaded project (its type and category
// included). No busy state: each valid press sends one update.
class ProjectEditForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(QString typeId READ typeId NOTIFY typeIdChanged)
    Q_PROPERTY(QString categoryId READ categoryId NOTIFY categoryIdChanged)
    // Invalid when not set.
    Q_PROPERTY(QDateTime startDate READ startDate NOTIFY startDateChanged)
    Q_PROPERTY(QDateTime endDate READ endDate NOTIFY endDateChanged)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY startLabelChanged)
    Q_PROPERTY(QString endLabel READ endLabel NOTIFY endLabelChanged)
    // "Duration: N days" when both dates are set, else empty.
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationTextChanged)
    // The budget field's first text ("15000.0", empty without a budget).
    Q_PROPERTY(QString budgetText READ budgetText NOTIFY initialized)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY avatarUrlChanged)
    Q_PROPERTY(QString titleError READ titleError NOTIFY titleErrorChanged)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY descriptionErrorChanged)
    Q_PROPERTY(QString dateError READ dateError NOTIFY dateErrorChanged)
    Q_PROPERTY(QString budgetError READ budgetError NOTIFY budgetErrorChanged)

public:
    explicit ProjectEditForm(QObject* parent = nullptr);
    // The client comes from the service registry unless given.
    ProjectEditForm(ProjectsService& service, QObject* parent = nullptr);

    const ProjectEditFormState& state() const { return m_state; }
    const ProjectEditFormValidation& validation() const { return m_validation; }

    QString title() const { return m_state.title; }
    QString description() const { return m_state.description.value_or(QString()); }
    QString typeId() const { return m_state.typeId.value_or(QString()); }
    QString categoryId() const { return m_state.categoryId.value_or(QString()); }
    QDateTime startDate() const { return m_state.startDate.value_or(QDateTime()); }
    QDateTime endDate() const { return m_state.endDate.value_or(QDateTime()); }
    QString startLabel() const;
    QString endLabel() const;
    QString durationText() const;
    QString budgetText() const { return budgetFieldText(m_initialBudget); }
    bool isActive() const { return m_state.isActive; }
    QString avatarUrl() const { return m_state.avatarUrl.value_or(QString()); }
    QString titleError() const { return m_validation.titleError; }
    QString descriptionError() const { return m_validation.descriptionError; }
    QString dateError() const { return m_validation.dateError; }
    QString budgetError() const { return m_validation.budgetError; }

    // Fills the form from the detail's last loaded project; false (nothing changes) when there is none.
    Q_INVOKABLE bool initializeFrom(zarn::ProjectDetailHolder* detail);
    void initialize(const ProjectEditFormState& state, ProjectDetailHolder* detail = nullptr);

    Q_INVOKABLE void setTitle(const QString& text);
    Q_INVOKABLE void setDescription(const QString& text);
    // Empty text clears the choice.
    Q_INVOKABLE void setTypeId(const QString& id);
    Q_INVOKABLE void setCategoryId(const QString& id);
    // An invalid date clears it.
    Q_INVOKABLE void setStartDate(const QDateTime& date);
    Q_INVOKABLE void setEndDate(const QDateTime& date);
    // The budget field's text: a number, else 0.
    Q_INVOKABLE void setBudgetText(const QString& text);
    Q_INVOKABLE void setIsActive(bool active);
    Q_INVOKABLE void setAvatarUrl(const QString& url);

    // "Update Project": with an error shown, only invalid(); otherwise sends the update.
    Q_INVOKABLE void submit();
    // The update itself; none when it succeeded, else the error's text.
    QCoro::Task<std::optional<QString>> update();

Q_SIGNALS:
    void titleChanged();
    void descriptionChanged();
    void typeIdChanged();
    void categoryIdChanged();
    void startDateChanged();
    void endDateChanged();
    void startLabelChanged();
    void endLabelChanged();
    void durationTextChanged();
    void isActiveChanged();
    void avatarUrlChanged();
    void titleErrorChanged();
    void descriptionErrorChanged();
    void dateErrorChanged();
    void budgetErrorChanged();
    // The form was filled from a project (the budget field takes its first text).
    void initialized();
    void invalid(const QString& message);
    void updated(const QString& message);
    void failed(const QString& message);

private:
    void apply(ProjectEditFormState next);
    QCoro::Task<> runSubmit();
    ProjectsService& service();

    ProjectsService* m_service = nullptr;
    QPointer<ProjectDetailHolder> m_detail;
    ProjectEditFormState m_state;
    ProjectEditFormValidation m_validation;
    std::optional<double> m_initialBudget;
};

}  // namespace zarn
