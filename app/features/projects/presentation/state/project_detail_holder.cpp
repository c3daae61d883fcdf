/*
 * Mirrors a shared project entry into a screen's own fields, and derives from them the rows,
 * counts and compliance that its properties read. Data arrives by one path: the entry signals a
 * change, publish() copies its fields, derive() recomputes, and then the change signals go out.
 * Edits take the other way: an invokable starts a change coroutine, the repository call is
 * awaited, and success refreshes the entry, which comes back through publish(). The copy must
 * precede derive(), and the signals must follow it, or listeners would read values of the previous
 * state.
 */
#include "project_detail_holder.h"

#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "project_list_logic.h"

#include <QPointer>

namespace zarn {

ProjectDetailHolder::ProjectDetailHolder(QObject* parent) : QObject(parent) {}

ProjectDetailHolder::ProjectDetailHolder(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

// Moves the holder from one entry to another. The initial id is empty, so setting an empty id
// first does nothing and acquires no entry.
void ProjectDetailHolder::setProjectId(const QString& id)
{
    if (id == m_projectId)
        return;
    // Made before the first field changes, because emitChanged() needs the old values to tell
    // which properties differ.
    const PropertyChanges changes(*this, "stateChanged()");
    m_projectId = id;
    // Another screen may keep the old entry alive, and its later signals would otherwise still
    // reach publish().
    if (m_entry)
        disconnect(m_entry.get(), nullptr, this, nullptr);
    m_entry.reset();
    m_state.reset();
    m_error.clear();
    m_settled = false;
    // The first holder of an id starts its load; a later one sees what is there.
    m_entry = ProjectDetailEntry::acquire(id, m_deps);
    // Connected only after acquire(), so the signal of a first load started in there is not heard.
    // The copies below pick up the entry's present values instead, including a state already
    // loaded for another screen.
    connect(m_entry.get(), &ProjectDetailEntry::changed, this, &ProjectDetailHolder::publish);
    m_state = m_entry->state();
    m_error = m_entry->error();
    m_settled = m_entry->settled();
    m_loading = m_entry->loading();
    derive();
    changes.emitChanged(*this);
    // No property here uses stateChanged() as its notifier, so it is emitted by hand, after the
    // property signals.
    Q_EMIT stateChanged();
}

void ProjectDetailHolder::refresh()
{
    if (m_entry)
        m_entry->refresh();
}

// Runs when a load starts as well as when it ends. At the start of a reload the entry still has
// its old state, so the derived values come out the same and mainly the loading flag moves.
void ProjectDetailHolder::publish()
{
    const PropertyChanges changes(*this, "stateChanged()");
    if (m_entry) {
        m_state = m_entry->state();
        m_error = m_entry->error();
        m_settled = m_entry->settled();
        m_loading = m_entry->loading();
    }
    derive();
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

namespace {

ProjectStep::State stepState(StepStatus status)
{
    switch (status) {
    case StepStatus::Completed:
        return ProjectStep::Completed;
    case StepStatus::Current:
        return ProjectStep::Current;
    case StepStatus::Future:
        break;
    }
    // Future leaves the switch by break, so a value outside the enum would also end here.
    return ProjectStep::Future;
}

ProjectTab::Role tabRole(DetailTab tab)
{
    switch (tab) {
    case DetailTab::Overview:
        return ProjectTab::Overview;
    case DetailTab::Tasks:
        return ProjectTab::Tasks;
    case DetailTab::Team:
        return ProjectTab::Team;
    case DetailTab::SubProjects:
        return ProjectTab::SubProjects;
    case DetailTab::Attachments:
        return ProjectTab::Attachments;
    case DetailTab::Credentials:
        break;
    }
    return ProjectTab::Credentials;
}

}  // namespace

// Rebuilds the derived fields from m_state alone, so it can be repeated. The lists are emptied
// first because the code below appends to them.
void ProjectDetailHolder::derive()
{
    m_metaChips.clear();
    m_stepRows.clear();
    m_tabLabels.clear();
    m_tabRoles.clear();
    if (!m_state) {
        // What was derived from another project (or none) says nothing of this one.
        m_stats = {};
        m_tabs.clear();
        m_steps.clear();
        m_complianceRecord = {};
        return;
    }
    m_stats = ProjectDetailStats::of(*m_state);
    m_tabs = detailTabs(*m_state);
    // Without a project type there are no stages to number, and the step list stays empty.
    m_steps = m_state->projectType ? stageSteps(m_state->projectType->stages, m_state->project.currentStageName)
                                   : QList<StageStep>{};

    const QString dash = QStringLiteral("\u2014");
    if (m_state->project.currentStageName)
        m_metaChips.append({QStringLiteral("Stage: ") + *m_state->project.currentStageName, QStringLiteral("flag")});
    m_metaChips.append({QStringLiteral("Start: ") + m_stats.startLabel.value_or(dash), QStringLiteral("event")});
    m_metaChips.append({QStringLiteral("End: ") + m_stats.endLabel.value_or(dash), QStringLiteral("event")});
    m_metaChips.append({QStringLiteral("Budget: ") + m_stats.budgetLabel, QStringLiteral("payments")});

    for (const StageStep& step : m_steps)
        m_stepRows.append({step.stage.name, step.number, stepState(step.status), step.first, step.last});

    // Labels and roles are filled in the same pass, so position i means the same tab in both;
    // tabIndex() relies on this.
    for (const DetailTabEntry& tab : m_tabs) {
        m_tabLabels << tab.label;
        m_tabRoles << int(tabRole(tab.role));
    }

    // Without the requirements nothing can be said; without the attachments only that nothing is
    // required.
    const AttachmentCompliance counted =
        AttachmentComplianceService::calculate(m_state->attachments, m_state->attachmentConfigs);
    // Failed attachments matter only when something is required: with 0 required the result is
    // still checked, with 2 required it becomes unchecked and carries the attachments error.
    QString unchecked;
    if (!m_state->attachmentConfigsLoaded())
        unchecked = m_state->attachmentConfigsError;
    else if (!m_state->attachmentsLoaded() && counted.requiredCount > 0)
        unchecked = m_state->attachmentsError;
    ProjectCompliance compliance;
    if (!unchecked.isEmpty()) {
        compliance.checked = false;
        compliance.error = unchecked;
    } else {
        compliance.required = int(counted.requiredCount);
        compliance.satisfied = int(counted.satisfiedCount);
        compliance.compliant = counted.satisfiedCount >= counted.requiredCount;
        // With 2 of 4 satisfied the fraction is 0.5; 5 of 4 is capped at 1.0. With 0 required the
        // division is avoided and the fraction is 0, although 0 >= 0 makes it compliant.
        compliance.fraction = counted.requiredCount > 0
                                  ? std::min(1.0, double(counted.satisfiedCount) / double(counted.requiredCount))
                                  : 0.0;
        if (!compliance.compliant)
            compliance.missing = counted.missingTypeNames;
    }
    m_complianceRecord = compliance;
}

ProjectLoad::State ProjectDetailHolder::view() const
{
    if (!m_settled)
        return ProjectLoad::Loading;
    // The error decides, not the presence of a state: after a failed reload the view is Error
    // while m_state still has the earlier data. A reload after a success stays Data, since
    // m_settled remains true.
    return m_error.isEmpty() ? ProjectLoad::Data : ProjectLoad::Error;
}

QString ProjectDetailHolder::title() const { return m_state ? m_state->project.title : QString(); }

ProjectStatus::Value ProjectDetailHolder::status() const
{
    // Paused stands in until a state arrives.
    return m_state ? projectStatus(m_state->project) : ProjectStatus::Paused;
}

QString ProjectDetailHolder::statusWord() const { return m_state ? projectStatusWord(m_state->project) : QString(); }

ProjectStageArea::Value ProjectDetailHolder::stageArea() const
{
    if (!m_state || !m_state->projectType)
        return ProjectStageArea::NoType;
    return m_state->projectType->stages.isEmpty() ? ProjectStageArea::NoStages : ProjectStageArea::Stepper;
}

QString ProjectDetailHolder::avatarUrl() const { return m_state ? safeImageUrl(m_state->project.avatarUrl) : QString(); }

ProjectStageSheet ProjectDetailHolder::stageSheetFor(int step) const
{
    if (!m_state || !m_state->projectType || step < 0 || step >= m_steps.size())
        return {};
    // The step number counts in m_steps, the order shown on screen, so the stage is taken from
    // there and not by index from the type's own list.
    const ProjectStage& stage = m_steps[step].stage;
    const StageSheet sheet = stageSheet(stage, m_state->projectType->stages, m_state->project.currentStageName);
    return {stage.name,
            stage.description.value_or(QString()),
            stage.description.has_value() && !stage.description->isEmpty(),
            sheet.isCurrent,
            sheet.target.value_or(QString()),
            sheet.buttonText};
}

// The common course of the four changes. After the wait it uses only locals and no member, which
// is what lets the holder be destroyed while the request runs. A failure returns its message and
// skips the reload.
QCoro::Task<std::optional<QString>> ProjectDetailHolder::change(Change run)
{
    // After a failed reload the old state is still there, so the change goes ahead.
    if (!m_state || !m_entry) {
        // A failed first load fails the change with its error; during the first load it does nothing.
        if (m_settled && !m_error.isEmpty())
            co_return std::optional<QString>(QString(m_error));
        co_return std::nullopt;
    }
    // The entry stays alive until the change has ended, so its success reloads every screen of it.
    std::shared_ptr<ProjectDetailEntry> entry = m_entry;
    // The callback receives a plain reference, so this pointer must keep the repository alive
    // across the wait.
    std::shared_ptr<ProjectsRepository> repository = entry->repository();
    const QString id = m_state->project.id;
    const VoidResult result = co_await run(*repository, id);
    if (result.isFailure())
        co_return std::optional<QString>(result.failure().message());
    entry->refresh();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ProjectDetailHolder::changeStage(QString stageName)
{
    // Captured by value, since the call may outlast the arguments of the invokable that began it.
    return change([stageName](ProjectsRepository& repository, const QString& id) {
        return repository.updateStage(id, stageName);
    });
}

QCoro::Task<std::optional<QString>> ProjectDetailHolder::changeAddMember(QString employeeId, QString role)
{
    return change([employeeId, role](ProjectsRepository& repository, const QString& id) {
        return repository.addMember(id, employeeId, role);
    });
}

QCoro::Task<std::optional<QString>> ProjectDetailHolder::changeUpload(QString filePath, QString attachmentTypeId,
                                                                      std::optional<QString> description)
{
    return change([filePath, attachmentTypeId, description](ProjectsRepository& repository,
                                                            const QString& id) -> QCoro::Task<VoidResult> {
        // The inner coroutine captures nothing and takes its texts by value, so they live in its
        // own frame while it is suspended. It exists to turn the uploaded attachment into the
        // plain success or failure that change() expects.
        return [](ProjectsRepository& repo, QString type, std::optional<QString> text, QString path,
                  QString project) -> QCoro::Task<VoidResult> {
            Result<Attachment> uploaded = co_await repo.uploadAttachment(type, text, path, project);
            if (uploaded.isFailure())
                co_return VoidResult(uploaded.failure());
            co_return VoidResult(Unit{});
        }(repository, attachmentTypeId, description, filePath, id);
    });
}

QCoro::Task<std::optional<QString>> ProjectDetailHolder::changeValidate(QString attachmentId)
{
    return change([attachmentId](ProjectsRepository& repository, const QString& id) {
        return repository.validateAttachment(id, attachmentId);
    });
}

// Awaits a change and announces only its failure; success shows through the reload. The guard is
// taken before the wait, because the holder may be gone when it ends, and then the message is
// dropped.
QCoro::Task<> ProjectDetailHolder::report(QCoro::Task<std::optional<QString>> task, QString prefix)
{
    QPointer<ProjectDetailHolder> self(this);
    const std::optional<QString> failure = co_await std::move(task);
    if (failure && self)
        Q_EMIT self->actionFailed(prefix + *failure);
}

void ProjectDetailHolder::updateStage(const QString& stageName)
{
    // The change already begins while report()'s argument is being built, so its checks of m_state
    // and m_entry run before this method returns.
    fireAndForget(report(changeStage(stageName), QStringLiteral("Error updating stage: ")));
}

void ProjectDetailHolder::addMember(const QString& employeeId, const QString& role)
{
    fireAndForget(report(changeAddMember(employeeId, role), QStringLiteral("Error adding member: ")));
}

void ProjectDetailHolder::uploadAttachment(const QString& filePath, const QString& attachmentTypeId,
                                           const QString& description)
{
    // The description arrives here as a plain string, so an empty one is passed on as a present
    // but empty value, not as an absent one.
    fireAndForget(report(changeUpload(filePath, attachmentTypeId, description), QStringLiteral("Error uploading attachment: ")));
}

void ProjectDetailHolder::validateAttachment(const QString& attachmentId)
{
    fireAndForget(report(changeValidate(attachmentId), QStringLiteral("Error validating attachment: ")));
}

}  // namespace zarn
