#pragma once

#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/projects/domain/repositories/projects_repository.h"
#include "features/projects/domain/services/attachment_compliance_service.h"
#include "project_detail_entry.h"
#include "project_detail_logic.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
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
    // "loading" (first load), "data" or "error"; a reload keeps the previous one until it ends.
    Q_PROPERTY(QString view READ view NOTIFY stateChanged)
    Q_PROPERTY(bool reloading READ reloading NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    // "Archived", "Active" or "Paused".
    Q_PROPERTY(QString statusWord READ statusWord NOTIFY stateChanged)
    Q_PROPERTY(QStringList metaChips READ metaChips NOTIFY stateChanged)
    // "stepper", "noType" or "noStages".
    Q_PROPERTY(QString stageArea READ stageArea NOTIFY stateChanged)
    // {name, number, status ("completed", "current", "future"), first, last}, in sort order.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY stateChanged)
    // {required, satisfied, compliant, fraction, missing (list of names), checked, error}; required 0
    // and checked: no card. checked false: the requirements or the attachments did not arrive, so
    // nothing is counted and error holds why.
    Q_PROPERTY(QVariantMap compliance READ compliance NOTIFY stateChanged)
    // Whether the compliance could be counted, and why not.
    Q_PROPERTY(bool complianceChecked READ complianceChecked NOTIFY stateChanged)
    Q_PROPERTY(QString complianceError READ complianceError NOTIFY stateChanged)
    // Why a section that may fail on its own did not arrive; empty when it did.
    Q_PROPERTY(QString projectTypeError READ projectTypeError NOTIFY stateChanged)
    Q_PROPERTY(QString attachmentsError READ attachmentsError NOTIFY stateChanged)
    Q_PROPERTY(QString attachmentConfigsError READ attachmentConfigsError NOTIFY stateChanged)
    Q_PROPERTY(QString credentialsError READ credentialsError NOTIFY stateChanged)
    Q_PROPERTY(int taskCount READ taskCount NOTIFY stateChanged)
    Q_PROPERTY(int inProgressCount READ inProgressCount NOTIFY stateChanged)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY stateChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(int progressPercent READ progressPercent NOTIFY stateChanged)
    Q_PROPERTY(QStringList tabs READ tabLabels NOTIFY stateChanged)
    // What each tab holds, in tab order: "overview", "tasks", "team", "subProjects", "attachments",
    // "credentials".
    Q_PROPERTY(QStringList tabRoles READ tabRoles NOTIFY stateChanged)
    Q_PROPERTY(int attachmentsTab READ attachmentsTab NOTIFY stateChanged)
    Q_PROPERTY(int credentialsTab READ credentialsTab NOTIFY stateChanged)
    // The project's picture, only over http or https; empty otherwise.
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY stateChanged)

public:
    using Dependencies = ProjectDetailEntry::Dependencies;

    // The clients come from the service registry.
    explicit ProjectDetailHolder(QObject* parent = nullptr);
    ProjectDetailHolder(Dependencies dependencies, QObject* parent = nullptr);

    QString projectId() const { return m_projectId; }
    // Setting another id loads that project.
    void setProjectId(const QString& id);

    QString view() const;
    bool reloading() const { return m_entry && m_entry->loading() && m_entry->settled(); }
    QString errorMessage() const { return m_error; }
    QString title() const;
    QString statusWord() const;
    QStringList metaChips() const;
    QString stageArea() const;
    QVariantList steps() const;
    QVariantMap compliance() const;
    bool complianceChecked() const { return complianceError().isEmpty(); }
    QString complianceError() const;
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
    QStringList tabLabels() const;
    QStringList tabRoles() const;
    // Where the tab holding `role` stands now; -1 when there is none.
    Q_INVOKABLE int tabIndex(const QString& role) const { return tabRoles().indexOf(role); }
    int attachmentsTab() const { return detailTabIndex(m_tabs, DetailTab::Attachments); }
    int credentialsTab() const { return detailTabIndex(m_tabs, DetailTab::Credentials); }
    QString avatarUrl() const;

    // The last state that arrived (kept through reloads and a failed reload), none before the first.
    const std::optional<ProjectDetailState>& state() const { return m_state; }
    bool isLoading() const { return m_entry && m_entry->loading(); }

    // Loads the project again.
    Q_INVOKABLE void refresh();
    // The stage sheet of step i: {name, description, hasDescription, isCurrent, target, buttonText};
    // target empty: no button.
    Q_INVOKABLE QVariantMap stageSheetFor(int step) const;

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
    void stateChanged();
    // A change failed; the text is ready to show (red snack bar).
    void actionFailed(const QString& message);

private:
    using Change = std::function<QCoro::Task<VoidResult>(ProjectsRepository&, const QString& projectId)>;
    QCoro::Task<std::optional<QString>> change(Change run);
    QCoro::Task<> report(QCoro::Task<std::optional<QString>> task, QString prefix);
    void publish();

    Dependencies m_deps;
    QString m_projectId;
    std::shared_ptr<ProjectDetailEntry> m_entry;
    // Copied from the entry on each of its changes.
    std::optional<ProjectDetailState> m_state;
    QString m_error;
    bool m_settled = false;
    ProjectDetailStats m_stats;
    QList<DetailTabEntry> m_tabs;
    QList<StageStep> m_steps;
    AttachmentCompliance m_compliance;
};

}  // namespace zarn
