#pragma once

#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/projects/domain/repositories/projects_repository.h"
#include "features/projects/domain/services/attachment_compliance_service.h"
#include "project_detail_entry.h"
#include "project_detail_logic.h"
#include "project_detail_records.h"
#include "project_states.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>
#include <memory>

namespace zarn {

// One project's detail for one detail screen: made with the screen (given the project id) and gone
// with it. Screens showing the same project share one entry (one load, every reload seen by all).
// Keeps the previous state readable during a reload, and sends the four changes (stage, member,
// upload, validation), each followed by a reload on success. A change still running when the holder
// goes never touches it.
class ProjectDetailHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString projectId READ projectId WRITE setProjectId NOTIFY projectIdChanged)
    // A reload keeps the previous view until it ends.
    Q_PROPERTY(zarn::ProjectLoad::State view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool reloading READ reloading NOTIFY reloadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(zarn::ProjectStatus::Value status READ status NOTIFY statusChanged)
    // The status as the pill says it: "Archived", "Active" or "Paused".
    Q_PROPERTY(QString statusWord READ statusWord NOTIFY statusWordChanged)
    Q_PROPERTY(QList<zarn::ProjectMetaChip> metaChips READ metaChips NOTIFY metaChipsChanged)
    Q_PROPERTY(zarn::ProjectStageArea::Value stageArea READ stageArea NOTIFY stageAreaChanged)
    // In sort order.
    Q_PROPERTY(QList<zarn::ProjectStageStep> steps READ steps NOTIFY stepsChanged)
    // required 0 and checked: no card.
    Q_PROPERTY(zarn::ProjectCompliance compliance READ compliance NOTIFY complianceChanged)
    // Whether the compliance could be counted, and why not.
    Q_PROPERTY(bool complianceChecked READ complianceChecked NOTIFY complianceCheckedChanged)
    Q_PROPERTY(QString complianceError READ complianceError NOTIFY complianceErrorChanged)
    // Why a section that may fail on its own did not arrive; empty when it did.
    Q_PROPERTY(QString projectTypeError READ projectTypeError NOTIFY projectTypeErrorChanged)
    Q_PROPERTY(QString attachmentsError READ attachmentsError NOTIFY attachmentsErrorChanged)
    Q_PROPERTY(QString attachmentConfigsError READ attachmentConfigsError NOTIFY attachmentConfigsErrorChanged)
    Q_PROPERTY(QString credentialsError READ credentialsError NOTIFY credentialsErrorChanged)
    Q_PROPERTY(int taskCount READ taskCount NOTIFY taskCountChanged)
    Q_PROPERTY(int inProgressCount READ inProgressCount NOTIFY inProgressCountChanged)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY completedCountChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY memberCountChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int progressPercent READ progressPercent NOTIFY progressPercentChanged)
    Q_PROPERTY(QStringList tabs READ tabLabels NOTIFY tabsChanged)
    // What each tab holds (ProjectTab.Role), in tab order.
    Q_PROPERTY(QList<int> tabRoles READ tabRoles NOTIFY tabRolesChanged)
    Q_PROPERTY(int attachmentsTab READ attachmentsTab NOTIFY attachmentsTabChanged)
    Q_PROPERTY(int credentialsTab READ credentialsTab NOTIFY credentialsTabChanged)
    // The project's picture, only over http or https; empty otherwise.
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY avatarUrlChanged)

public:
    using Dependencies = ProjectDetailEntry::Dependencies;

    // The clients come from the service registry.
    explicit ProjectDetailHolder(QObject* parent = nullptr);
    ProjectDetailHolder(Dependencies dependencies, QObject* parent = nullptr);

    QString projectId() const { return m_projectId; }
    // Setting another id loads that project.
    void setProjectId(const QString& id);

    ProjectLoad::State view() const;
    bool reloading() const { return m_loading && m_settled; }
    QString errorMessage() const { return m_error; }
    QString title() const;
    ProjectStatus::Value status() const;
    QString statusWord() const;
    QList<ProjectMetaChip> metaChips() const { return m_metaChips; }
    ProjectStageArea::Value stageArea() const;
    QList<ProjectStageStep> steps() const { return m_stepRows; }
    ProjectCompliance compliance() const { return m_complianceRecord; }
    bool complianceChecked() const { return m_complianceRecord.checked; }
    QString complianceError() const { return m_complianceRecord.error; }
    QString projectTypeError() const { return m_state ? m_state->projectTypeError : QString(); }
    QString attachmentsError() const { return m_state ? m_state->attachmentsError : QString(); }
    QString attachmentConfigsError() const { return m_state ? m_state->attachmentConfigsError : QString(); }
    QString credentialsError() const { return m_state ? m_state->credentialsError : QString(); }
    int taskCount() const { return m_stats.taskCount; }
    int inProgressCount() const { return m_stats.inProgressCount; }
    int completedCount() const { return m_stats.completedCount; }
    int memberCount() const { return m_stats.memberCount; }
    double progress() const { return m_stats.progress; }
    int progressPercent() const { return m_stats.progressPercent; }
    QStringList tabLabels() const { return m_tabLabels; }
    QList<int> tabRoles() const { return m_tabRoles; }
    // Where the tab holding `role` (a ProjectTab.Role) stands now; -1 when there is none.
    Q_INVOKABLE int tabIndex(int role) const { return int(m_tabRoles.indexOf(role)); }
    int attachmentsTab() const { return detailTabIndex(m_tabs, DetailTab::Attachments); }
    int credentialsTab() const { return detailTabIndex(m_tabs, DetailTab::Credentials); }
    QString avatarUrl() const;

    // The last state that arrived (kept through reloads and a failed reload), none before the first.
    const std::optional<ProjectDetailState>& state() const { return m_state; }
    bool isLoading() const { return m_entry && m_entry->loading(); }

    // Loads the project again.
    Q_INVOKABLE void refresh();
    // The stage sheet of step i; an empty one for a step that is not there.
    Q_INVOKABLE zarn::ProjectStageSheet stageSheetFor(int step) const;

    // The changes as the screens start them: a failure is reported by actionFailed with its words.
    Q_INVOKABLE void updateStage(const QString& stageName);
    Q_INVOKABLE void addMember(const QString& employeeId, const QString& role);
    Q_INVOKABLE void uploadAttachment(const QString& filePath, const QString& attachmentTypeId, const QString& description);
    Q_INVOKABLE void validateAttachment(const QString& attachmentId);

    // The changes themselves: none when done (or skipped during the first load), else the failure's
    // message. On success the detail reloads.
    QCoro::Task<std::optional<QString>> changeStage(QString stageName);
    QCoro::Task<std::optional<QString>> changeAddMember(QString employeeId, QString role);
    QCoro::Task<std::optional<QString>> changeUpload(QString filePath, QString attachmentTypeId,
                                                     std::optional<QString> description);
    QCoro::Task<std::optional<QString>> changeValidate(QString attachmentId);

Q_SIGNALS:
    void projectIdChanged();
    // Every replacement of the state, for observers of the whole (the tab views, the page's tab keeper).
    void stateChanged();
    void viewChanged();
    void reloadingChanged();
    void errorMessageChanged();
    void titleChanged();
    void statusChanged();
    void statusWordChanged();
    void metaChipsChanged();
    void stageAreaChanged();
    void stepsChanged();
    void complianceChanged();
    void complianceCheckedChanged();
    void complianceErrorChanged();
    void projectTypeErrorChanged();
    void attachmentsErrorChanged();
    void attachmentConfigsErrorChanged();
    void credentialsErrorChanged();
    void taskCountChanged();
    void inProgressCountChanged();
    void completedCountChanged();
    void memberCountChanged();
    void progressChanged();
    void progressPercentChanged();
    void tabsChanged();
    void tabRolesChanged();
    void attachmentsTabChanged();
    void credentialsTabChanged();
    void avatarUrlChanged();
    // A change failed; the text is ready to show (red snack bar).
    void actionFailed(const QString& message);

private:
    using Change = std::function<QCoro::Task<VoidResult>(ProjectsRepository&, const QString& projectId)>;
    QCoro::Task<std::optional<QString>> change(Change run);
    QCoro::Task<> report(QCoro::Task<std::optional<QString>> task, QString prefix);
    void publish();
    // Recomputes what the properties read from the state; cheap getters keep change detection cheap.
    void derive();

    Dependencies m_deps;
    QString m_projectId;
    std::shared_ptr<ProjectDetailEntry> m_entry;
    // Copied from the entry on each of its changes.
    std::optional<ProjectDetailState> m_state;
    QString m_error;
    bool m_settled = false;
    // Copied like the rest, so that a change is seen against what QML was last told.
    bool m_loading = false;
    ProjectDetailStats m_stats;
    QList<DetailTabEntry> m_tabs;
    QList<StageStep> m_steps;
    QList<ProjectMetaChip> m_metaChips;
    QList<ProjectStageStep> m_stepRows;
    ProjectCompliance m_complianceRecord;
    QStringList m_tabLabels;
    QList<int> m_tabRoles;
};

}  // namespace zarn
