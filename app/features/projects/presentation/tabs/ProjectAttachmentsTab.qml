pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The attachments tab: the required document types with their progress, the uploaded files with
// their validation status, and the upload dialog; a part whose data did not arrive says so. Upload and validation run without waiting; the
// detail reports a failure (red snack bar) and reloads on success.
ColumnLayout {
    id: tab

    required property ProjectDetailHolder detail

    signal notice(string text)

    objectName: "attachmentsTab"
    spacing: 12

    ProjectAttachmentsTabModel {
        id: tabModel
        detail: tab.detail
    }

    component Heading: Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: AppTheme.colors.onSurface
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    RowLayout {
        Layout.fillWidth: true
        visible: tabModel.requirements.length > 0
        Heading {
            Layout.fillWidth: true
            text: "Required Documents"
        }
    }
    Repeater {
        model: tabModel.requirements
        Rectangle {
            id: requirement
            required property projectRequirementRow modelData
            readonly property bool met: modelData.met
            objectName: "requirement_" + modelData.typeId
            Layout.fillWidth: true
            implicitHeight: reqRow.implicitHeight + 24
            radius: 12
            color: met ? AppTheme.colors.surfaceContainerLow : AppTheme.alpha(AppTheme.colors.error, 0.08)
            border.width: 1
            border.color: met ? AppTheme.colors.outlineVariant : AppTheme.alpha(AppTheme.colors.error, 0.3)
            RowLayout {
                id: reqRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 14
                spacing: 12
                Icon {
                    name: requirement.met ? "check_circle" : "pending"
                    size: 24
                    color: requirement.met ? "#16A34A" : AppTheme.colors.error
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: requirement.modelData.name
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "requirementSubtitle"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: requirement.modelData.subtitle
                        color: requirement.met ? AppTheme.colors.onSurfaceVariant : AppTheme.colors.error
                        font.pixelSize: 13
                    }
                }
                Button {
                    objectName: "requirementUpload"
                    visible: !requirement.met
                    flat: true
                    text: "Upload"
                    onClicked: uploadDialog.openFor(requirement.modelData.typeId)
                }
            }
        }
    }

    SectionLoadError {
        objectName: "requirementsError"
        Layout.fillWidth: true
        visible: tabModel.requirementsError.length > 0
        title: AppLocalizations.current.projectRequirementsLoadFailed
        message: tabModel.requirementsError
        busy: tab.detail.reloading
        onRetry: tab.detail.refresh()
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Heading {
            Layout.fillWidth: true
            text: "Uploaded Files"
        }
        Button {
            objectName: "uploadAttachment"
            visible: tabModel.canUpload
            highlighted: true
            icon.name: "upload"
            text: "Upload"
            onClicked: uploadDialog.openFor("")
        }
    }

    SectionLoadError {
        objectName: "filesError"
        Layout.fillWidth: true
        visible: tabModel.filesError.length > 0
        title: AppLocalizations.current.projectAttachmentsLoadFailed
        message: tabModel.filesError
        busy: tab.detail.reloading
        onRetry: tab.detail.refresh()
    }

    ColumnLayout {
        objectName: "noFiles"
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        visible: tabModel.files.length === 0 && tabModel.filesError.length === 0
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "folder_open"
            size: 40
            color: AppTheme.colors.onSurfaceVariant
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            text: "No files uploaded yet"
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 14
        }
    }

    Repeater {
        model: tabModel.files
        Rectangle {
            id: file
            required property projectFileRow modelData
            objectName: "file_" + modelData.id
            Layout.fillWidth: true
            implicitHeight: fileRow.implicitHeight + 20
            radius: 12
            color: AppTheme.colors.surfaceContainerLow
            RowLayout {
                id: fileRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 14
                spacing: 12
                Icon {
                    name: file.modelData.icon
                    size: 28
                    color: AppTheme.colors.primary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "fileTitle"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: file.modelData.title
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        visible: file.modelData.hasDescription
                        textFormat: Text.PlainText
                        text: file.modelData.description
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 13
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Unknown size \u2022 Unknown date"
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
                Icon {
                    objectName: "fileStatus_" + (file.modelData.status === ProjectFileStatus.Validated ? "validated"
                                                : file.modelData.status === ProjectFileStatus.Invalid ? "invalid" : "pending")
                    visible: file.modelData.status !== ProjectFileStatus.Pending
                    name: file.modelData.status === ProjectFileStatus.Validated ? "check_circle" : "error"
                    size: 22
                    color: file.modelData.status === ProjectFileStatus.Validated ? "#16A34A" : AppTheme.colors.error
                    HoverHandler { id: statusHover }
                    // The validation's message comes from the backend.
                    PlainToolTip {
                        objectName: "fileStatusTip"
                        visible: statusHover.hovered
                        text: file.modelData.tip
                    }
                }
                Button {
                    objectName: "validateFile"
                    visible: file.modelData.status === ProjectFileStatus.Pending
                    flat: true
                    text: "Validate"
                    onClicked: tabModel.validate(file.modelData.id)
                }
                IconButton {
                    iconName: "download"
                    ToolTip.text: "Download"
                    onClicked: tab.notice("Download not implemented yet")
                }
            }
        }
    }

    UploadAttachmentDialog {
        id: uploadDialog
        detail: tab.detail
        onNotice: (text) => tab.notice(text)
    }
}
