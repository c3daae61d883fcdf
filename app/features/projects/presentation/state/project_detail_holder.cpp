#include "project_detail_holder.h"

#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "project_list_logic.h"

#include <QPointer>

namespace zarn {

ProjectDetailHolder::ProjectDetailHolder(QObject* parent) : QObject(parent) {}

ProjectDetailHolder::ProjectDetailHolder(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

void ProjectDetailHolder::setProjectId(const QString& id)
{
    if (id == m_projectId)
        return;
    m_projectId = id;
    if (m_entry)
        disconnect(m_entry.get(), nullptr, this, nullptr);
    m_entry.reset();
    m_state.reset();
    m_error.clear();
    m_settled = false;
    Q_EMIT projectIdChanged();
    // The first holder of an id starts its load; a later one sees what is there.
    m_entry = ProjectDetailEntry::acquire(id, m_deps);
    connect(m_entry.get(), &ProjectDetailEntry::changed, this, &ProjectDetailHolder::publish);
    publish();
}

void ProjectDetailHolder::refresh()
{
    if (m_entry)
        m_entry->refresh();
}

void ProjectDetailHolder::publish()
{
    if (m_entry) {
        m_state = m_entry->state();
        m_error = m_entry->error();
        m_settled = m_entry->settled();
    }
    if (m_state) {
        m_stats = ProjectDetailStats::of(*m_state);
        m_tabs = detailTabs(*m_state);
        m_steps = m_state->projectType ? stageSteps(m_state->projectType->stages, m_state->project.currentStageName)
                                       : QList<StageStep>{};
        m_compliance = AttachmentComplianceService::calculate(m_state->attachments, m_state->attachmentConfigs);
    }
    Q_EMIT stateChanged();
}

QString ProjectDetailHolder::view() const
{
    if (!m_settled)
        return QStringLiteral("loading");
    return m_error.isEmpty() ? QStringLiteral("data") : QStringLiteral("error");
}

QString ProjectDetailHolder::title() const { return m_state ? m_state->project.title : QString(); }

QString ProjectDetailHolder::statusWord() const { return m_state ? projectStatusWord(m_state->project) : QString(); }

QStringList ProjectDetailHolder::metaChips() const
{
    if (!m_state)
        return {};
    const QString dash = QStringLiteral("\u2014");
    QStringList chips;
    if (m_state->project.currentStageName)
        chips << QStringLiteral("Stage: ") + *m_state->project.currentStageName;
    chips << QStringLiteral("Start: ") + m_stats.startLabel.value_or(dash);
    chips << QStringLiteral("End: ") + m_stats.endLabel.value_or(dash);
    chips << QStringLiteral("Budget: ") + m_stats.budgetLabel;
    return chips;
}

QString ProjectDetailHolder::stageArea() const
{
    if (!m_state || !m_state->projectType)
        return QStringLiteral("noType");
    return m_state->projectType->stages.isEmpty() ? QStringLiteral("noStages") : QStringLiteral("stepper");
}

QVariantList ProjectDetailHolder::steps() const
{
    QVariantList out;
    for (const StageStep& step : m_steps) {
        const QString status = step.status == StepStatus::Completed ? QStringLiteral("completed")
                               : step.status == StepStatus::Current ? QStringLiteral("current")
                                                                    : QStringLiteral("future");
        out.push_back(QVariantMap{{QStringLiteral("name"), step.stage.name},
                                  {QStringLiteral("number"), step.number},
                                  {QStringLiteral("status"), status},
                                  {QStringLiteral("first"), step.first},
                                  {QStringLiteral("last"), step.last}});
    }
    return out;
}

QString ProjectDetailHolder::complianceError() const
{
    // Without the requirements nothing can be said; without the attachments only that nothing is
    // required.
    if (m_state && !m_state->attachmentConfigsLoaded())
        return m_state->attachmentConfigsError;
    if (m_state && !m_state->attachmentsLoaded() && m_compliance.requiredCount > 0)
        return m_state->attachmentsError;
    return {};
}

QVariantMap ProjectDetailHolder::compliance() const
{
    const QString unchecked = complianceError();
    if (!unchecked.isEmpty())
        return {{QStringLiteral("required"), 0},
                {QStringLiteral("satisfied"), 0},
                {QStringLiteral("compliant"), false},
                {QStringLiteral("fraction"), 0.0},
                {QStringLiteral("missing"), QStringList{}},
                {QStringLiteral("checked"), false},
                {QStringLiteral("error"), unchecked}};
    const bool compliant = m_compliance.satisfiedCount >= m_compliance.requiredCount;
    const double fraction = m_compliance.requiredCount > 0
                                ? std::min(1.0, double(m_compliance.satisfiedCount) / double(m_compliance.requiredCount))
                                : 0.0;
    return {{QStringLiteral("required"), int(m_compliance.requiredCount)},
            {QStringLiteral("satisfied"), int(m_compliance.satisfiedCount)},
            {QStringLiteral("compliant"), compliant},
            {QStringLiteral("fraction"), fraction},
            {QStringLiteral("missing"), compliant ? QStringList{} : m_compliance.missingTypeNames},
            {QStringLiteral("checked"), true},
            {QStringLiteral("error"), QString()}};
}

QStringList ProjectDetailHolder::tabLabels() const
{
    QStringList labels;
    for (const DetailTabEntry& tab : m_tabs)
        labels << tab.label;
    return labels;
}

QStringList ProjectDetailHolder::tabRoles() const
{
    QStringList roles;
    for (const DetailTabEntry& tab : m_tabs) {
        switch (tab.role) {
        case DetailTab::Overview:
            roles << QStringLiteral("overview");
            break;
        case DetailTab::Tasks:
            roles << QStringLiteral("tasks");
            break;
        case DetailTab::Team:
            roles << QStringLiteral("team");
            break;
        case DetailTab::SubProjects:
            roles << QStringLiteral("subProjects");
            break;
        case DetailTab::Attachments:
            roles << QStringLiteral("attachments");
            break;
        case DetailTab::Credentials:
            roles << QStringLiteral("credentials");
            break;
        }
    }
    return roles;
}

QString ProjectDetailHolder::avatarUrl() const { return m_state ? safeImageUrl(m_state->project.avatarUrl) : QString(); }

QVariantMap ProjectDetailHolder::stageSheetFor(int step) const
{
    if (!m_state || !m_state->projectType || step < 0 || step >= m_steps.size())
        return {};
    const ProjectStage& stage = m_steps[step].stage;
    const StageSheet sheet = stageSheet(stage, m_state->projectType->stages, m_state->project.currentStageName);
    return {{QStringLiteral("name"), stage.name},
            {QStringLiteral("description"), stage.description.value_or(QString())},
            {QStringLiteral("hasDescription"), stage.description.has_value() && !stage.description->isEmpty()},
            {QStringLiteral("isCurrent"), sheet.isCurrent},
            {QStringLiteral("target"), sheet.target.value_or(QString())},
            {QStringLiteral("buttonText"), sheet.buttonText}};
}

QCoro::Task<std::optional<QString>> ProjectDetailHolder::change(Change run)
{
    if (!m_state || !m_entry) {
        // A failed first load fails the change with its error; during the first load it does nothing.
        if (m_settled && !m_error.isEmpty())
            co_return std::optional<QString>(QString(m_error));
        co_return std::nullopt;
    }
    // The entry stays alive until the change has ended, so its success reloads every screen of it.
    std::shared_ptr<ProjectDetailEntry> entry = m_entry;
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

QCoro::Task<> ProjectDetailHolder::report(QCoro::Task<std::optional<QString>> task, QString prefix)
{
    QPointer<ProjectDetailHolder> self(this);
    const std::optional<QString> failure = co_await std::move(task);
    if (failure && self)
        Q_EMIT self->actionFailed(prefix + *failure);
}

void ProjectDetailHolder::updateStage(const QString& stageName)
{
    fireAndForget(report(changeStage(stageName), QStringLiteral("Error updating stage: ")));
}

void ProjectDetailHolder::addMember(const QString& employeeId, const QString& role)
{
    fireAndForget(report(changeAddMember(employeeId, role), QStringLiteral("Error adding member: ")));
}

void ProjectDetailHolder::uploadAttachment(const QString& filePath, const QString& attachmentTypeId,
                                           const QString& description)
{
    fireAndForget(report(changeUpload(filePath, attachmentTypeId, description), QStringLiteral("Error uploading attachment: ")));
}

void ProjectDetailHolder::validateAttachment(const QString& attachmentId)
{
    fireAndForget(report(changeValidate(attachmentId), QStringLiteral("Error validating attachment: ")));
}

}  // namespace zarn
