#pragma once

#include "project_detail_holder.h"
#include "project_tab_views.h"
#include "project_files_logic.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace zarn {

// What the attachments tab shows of a project's detail: the required document types with their
// progress, the uploaded files with their validation status. Follows the detail as it reloads.
class ProjectAttachmentsTabModel : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zarn::ProjectRequirementRow> requirements READ requirements NOTIFY requirementsChanged)
    Q_PROPERTY(QList<zarn::ProjectFileRow> files READ files NOTIFY filesChanged)
    // Whether the project's type defines any attachment type (else nothing can be uploaded).
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY canUploadChanged)
    // Why the uploaded files, or the required document types, did not arrive; empty when they did.
    Q_PROPERTY(QString filesError READ filesError NOTIFY filesErrorChanged)
    Q_PROPERTY(QString requirementsError READ requirementsError NOTIFY requirementsErrorChanged)

public:
    using ProjectTabView::ProjectTabView;

    // Empty while the files did not arrive: whether a requirement is met is then unknown.
    QList<ProjectRequirementRow> requirements() const;
    QList<ProjectFileRow> files() const;
    bool canUpload() const;
    QString filesError() const { return state() ? state()->attachmentsError : QString(); }
    QString requirementsError() const { return state() ? state()->attachmentConfigsError : QString(); }

    // Asks the backend to validate one file; a failure reaches the detail's actionFailed.
    Q_INVOKABLE void validate(const QString& attachmentId);

Q_SIGNALS:
    void requirementsChanged();
    void filesChanged();
    void canUploadChanged();
    void filesErrorChanged();
    void requirementsErrorChanged();
};

// The upload dialog's choices: the attachment type, one local file, a description. Starts from a
// given type (or the first), forgets the file when the type changes, and hands the upload to the
// detail without waiting for it: the detail reports a failure (actionFailed) and reloads on success.
class AttachmentUploadForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::ProjectDetailHolder* detail READ detail WRITE setDetail NOTIFY detailChanged)
    Q_PROPERTY(QStringList typeNames READ typeNames NOTIFY typeNamesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY hasFileChanged)
    // The chosen file's name without its folder.
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool canUpload READ canUpload NOTIFY canUploadChanged)

public:
    using QObject::QObject;

    ProjectDetailHolder* detail() const { return m_detail; }
    void setDetail(ProjectDetailHolder* detail);
    QStringList typeNames() const;
    int selectedIndex() const { return m_selected; }
    bool hasFile() const { return !m_filePath.isEmpty(); }
    QString fileName() const;
    QString description() const { return m_description; }
    void setDescription(const QString& text);
    bool canUpload() const { return m_selected >= 0 && hasFile(); }
    QString filePath() const { return m_filePath; }

    // A fresh dialog: the type with that id (else the first type), no file, no description.
    Q_INVOKABLE void start(const QString& attachmentTypeId);
    Q_INVOKABLE void selectType(int index);
    // Opens the file dialog for the selected type's extensions; cancelling keeps what was chosen.
    Q_INVOKABLE void pickFile();
    // Starts the upload and returns at once; false (nothing sent) without a type and a file.
    Q_INVOKABLE bool upload();

    QCoro::Task<> pick();

Q_SIGNALS:
    void detailChanged();
    void typeNamesChanged();
    void selectedIndexChanged();
    void hasFileChanged();
    void fileNameChanged();
    void descriptionChanged();
    void canUploadChanged();
    // The file dialog could not be shown.
    void pickFailed(const QString& message);

private:
    QList<AttachmentConfig> configs() const;

    QPointer<ProjectDetailHolder> m_detail;
    QList<AttachmentConfig> m_configs;  // as the dialog was started
    int m_selected = -1;
    QString m_filePath;
    QString m_description;
    quint64 m_pickGeneration = 0;
};

}  // namespace zarn
