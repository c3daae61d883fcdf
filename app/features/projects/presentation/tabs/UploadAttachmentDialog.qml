import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// "Upload Attachment": an attachment type, one local file of that type's extensions, a description.
// "Upload" hands the upload to the detail and closes at once.
Dialog {
    id: dialog

    required property ProjectDetailHolder detail

    signal notice(string text)

    function openFor(attachmentTypeId: string): void {
        form.start(attachmentTypeId);
        description.text = "";
        dialog.open();
    }

    objectName: "uploadDialog"
    title: "Upload Attachment"
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 32)

    AttachmentUploadForm {
        id: form
        detail: dialog.detail
        onPickFailed: (message) => dialog.notice(message)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        PlainComboBox {
            objectName: "attachmentType"
            Layout.fillWidth: true
            model: form.typeNames
            currentIndex: form.selectedIndex
            onActivated: (index) => form.selectType(index)
            Text {
                anchors.bottom: parent.top
                anchors.left: parent.left
                textFormat: Text.PlainText
                text: "Attachment Type"
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        Button {
            objectName: "selectFile"
            visible: form.selectedIndex >= 0
            Layout.fillWidth: true
            icon.name: "attach_file"
            text: form.hasFile ? "File Selected" : "Select File"
            onClicked: form.pickFile()
        }
        Text {
            objectName: "selectedFileName"
            horizontalAlignment: Text.AlignLeft
            visible: form.selectedIndex >= 0 && form.hasFile
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: form.fileName
            color: AppTheme.colors.onSurface
            elide: Text.ElideMiddle
        }
        TextArea {
            id: description
            objectName: "uploadDescription"
            horizontalAlignment: TextEdit.AlignLeft
            visible: form.selectedIndex >= 0
            Layout.fillWidth: true
            Layout.maximumHeight: 80
            textFormat: TextEdit.PlainText
            placeholderText: "Description (Optional)"
            wrapMode: TextEdit.Wrap
            onTextChanged: form.description = text
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "uploadCancel"
            text: "Cancel"
            flat: true
            onClicked: dialog.close()
        }
        Button {
            objectName: "uploadConfirm"
            text: "Upload"
            highlighted: true
            enabled: form.canUpload
            onClicked: {
                if (form.upload())
                    dialog.close();
            }
        }
    }
}
