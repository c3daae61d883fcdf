/*
 * Maps the project detail's state to rows for the attachments tab, and runs the form that uploads
 * a new file. The form works on a copy of the attachment configurations taken by start(), so
 * start() has to run before a type or file can be chosen. Picking a file is asynchronous:
 * m_pickGeneration ties each dialog to the choices it was opened for. The upload itself is handed
 * to the detail holder.
 */
#include "project_attachments_tab.h"

#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "features/projects/data/services/projects_service.h"
#include "projects_platform.h"

namespace zarn {

QList<ProjectRequirementRow> ProjectAttachmentsTabModel::requirements() const
{
    QList<ProjectRequirementRow> out;
    if (!state() || !state()->attachmentsLoaded())
        return out;
    for (const RequirementCard& card : requirementCards(state()->attachments, state()->attachmentConfigs))
        out.append({card.attachmentTypeId, card.name, card.met, card.subtitle});
    return out;
}

QList<ProjectFileRow> ProjectAttachmentsTabModel::files() const
{
    QList<ProjectFileRow> out;
    if (!state())
        return out;
    for (const Attachment& attachment : state()->attachments) {
        const FileCard card = fileCard(attachment);
        // Any status other than Validated or Invalid is shown as Pending.
        const ProjectFileStatus::Value status = card.status == FileStatus::Validated ? ProjectFileStatus::Validated
                                                : card.status == FileStatus::Invalid ? ProjectFileStatus::Invalid
                                                                                     : ProjectFileStatus::Pending;
        out.append({card.id, card.title, card.description, !card.description.isEmpty(), card.icon, status,
                    card.statusTip});
    }
    return out;
}

bool ProjectAttachmentsTabModel::canUpload() const
{
    return state() && !state()->attachmentConfigs.isEmpty();
}

void ProjectAttachmentsTabModel::validate(const QString& attachmentId)
{
    if (detail())
        detail()->validateAttachment(attachmentId);
}

void AttachmentUploadForm::setDetail(ProjectDetailHolder* detail)
{
    if (detail == m_detail)
        return;
    // Only the pointer changes here; the type list stays as it was until the next start().
    m_detail = detail;
    Q_EMIT detailChanged();
}

QList<AttachmentConfig> AttachmentUploadForm::configs() const
{
    return m_detail && m_detail->state() ? m_detail->state()->attachmentConfigs : QList<AttachmentConfig>{};
}

QStringList AttachmentUploadForm::typeNames() const
{
    QStringList names;
    for (const AttachmentConfig& config : m_configs)
        names << config.attachmentTypeName;
    return names;
}

QString AttachmentUploadForm::fileName() const
{
    return m_filePath.isEmpty() ? QString() : ProjectsService::uploadFileName(m_filePath);
}

void AttachmentUploadForm::setDescription(const QString& text)
{
    if (text == m_description)
        return;
    m_description = text;
    Q_EMIT descriptionChanged();
}

void AttachmentUploadForm::start(const QString& attachmentTypeId)
{
    const PropertyChanges changes(*this);
    m_configs = configs();
    m_selected = m_configs.isEmpty() ? -1 : 0;
    // The first type is the fallback. With types a, b, c and the id c, m_selected moves from 0 to
    // 2; an unknown id leaves it at 0. The loop doesn't stop at a match, so the last of several
    // equal ids wins.
    for (int i = 0; i < m_configs.size(); ++i)
        if (!attachmentTypeId.isEmpty() && m_configs[i].attachmentTypeId == attachmentTypeId)
            m_selected = i;
    m_filePath.clear();
    m_description.clear();
    ++m_pickGeneration;  // a dialog still open from before no longer lands here
    changes.emitChanged(*this);
}

void AttachmentUploadForm::selectType(int index)
{
    if (index < 0 || index >= m_configs.size())
        return;
    const PropertyChanges changes(*this);
    m_selected = index;
    // The allowed extensions belong to the type, so a file picked for the previous one is dropped,
    // even when the same index is selected again.
    m_filePath.clear();
    ++m_pickGeneration;
    changes.emitChanged(*this);
}

void AttachmentUploadForm::pickFile() { fireAndForget(pick()); }

QCoro::Task<> AttachmentUploadForm::pick()
{
    if (m_selected < 0 || m_selected >= m_configs.size())
        co_return;
    // The form can be destroyed while the dialog is open; the QPointer then turns null, which a
    // plain this would not show.
    QPointer<AttachmentUploadForm> self(this);
    const quint64 generation = ++m_pickGeneration;
    const QStringList extensions = m_configs[m_selected].allowedFileTypes;
    const QString title = QStringLiteral("Select File");
    FilePicker& picker = projectsFilePicker();
    std::optional<QString> chosen;
    // The outcome waits in locals, since no member may be touched until the form is known to exist
    // and the pick to be current.
    QString failure;
    try {
        chosen = co_await picker.pickFile(title, extensions);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // start(), selectType() or a later pick() has moved the generation on, so this answer is
    // dropped, its error included.
    if (!self || self->m_pickGeneration != generation)
        co_return;
    if (!failure.isEmpty()) {
        Q_EMIT self->pickFailed(QStringLiteral("Could not open the file dialog: ") + failure);
        co_return;
    }
    if (!chosen)
        co_return;
    const PropertyChanges changes(*self);
    self->m_filePath = *chosen;
    changes.emitChanged(*self);
}

bool AttachmentUploadForm::upload()
{
    // canUpload() covers the type and the file but not the holder, which may be unset or already
    // destroyed.
    if (!canUpload() || !m_detail)
        return false;
    m_detail->uploadAttachment(m_filePath, m_configs[m_selected].attachmentTypeId, m_description);
    return true;
}

}  // namespace zarn
