import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// Adds or edits a custom dialect: five fields, the name and the prompt instructions required (their
// messages show only after the confirm button was pressed). `confirmed` hands the texts over; the
// page closes the dialog once the store has finished.
AlertDialogView {
    id: dialog

    property string dialectId: ""
    property bool adding: dialectId.length === 0
    property bool tried: false
    property bool busy: false
    property string cancelLabel: "Cancel"
    readonly property bool nameMissing: nameField.text.trim().length === 0
    readonly property bool promptMissing: promptField.text.trim().length === 0

    signal confirmed(string name, string promptTemplate, string description, string scriptHint, string culturalContext)

    function openWith(id: string, name: string, promptTemplate: string, description: string, scriptHint: string,
                      culturalContext: string): void {
        dialog.dialectId = id;
        nameField.text = name;
        promptField.text = promptTemplate;
        descriptionField.text = description;
        scriptField.text = scriptHint;
        contextField.text = culturalContext;
        dialog.tried = false;
        dialog.busy = false;
        dialog.open();
    }

    objectName: "dialectDialog"
    // Five fields with long hints: the dialog's full width, not the width of its title.
    width: Math.min(560, parent ? parent.width - 48 : 560)
    title: adding ? "Add Custom Dialect" : "Edit Custom Dialect"
    closePolicy: Popup.CloseOnEscape

    titleItem: ColumnLayout {
        width: dialog.availableWidth
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: dialog.title
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
        }
        Label { textFormat: Text.PlainText; text: "Dialect name" }
        TextField {
            id: nameField
            objectName: "dialectNameField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "e.g., Moroccan Darija (Casablanca)"
        }
        Label {
            textFormat: Text.PlainText
            objectName: "nameError"
            visible: dialog.tried && dialog.nameMissing
            text: "Name is required"
            color: AppTheme.colors.error
        }
        Label { textFormat: Text.PlainText; text: "Description" }
        TextField {
            id: descriptionField
            objectName: "dialectDescriptionField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "Short note about tone or usage"
        }
        Label { textFormat: Text.PlainText; text: "Script hints" }
        TextField {
            id: scriptField
            objectName: "dialectScriptField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "Ex: Prefer Arabic script with Latin transliteration"
        }
        Label { textFormat: Text.PlainText; text: "Cultural context" }
        TextField {
            id: contextField
            objectName: "dialectContextField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "Cultural cues or etiquette reminders"
        }
        Label { textFormat: Text.PlainText; text: "Prompt instructions" }
        TextArea {
            id: promptField
            objectName: "dialectPromptField"
            horizontalAlignment: TextEdit.AlignLeft
            textFormat: TextEdit.PlainText
            Layout.fillWidth: true
            Layout.preferredHeight: 5 * 20 + 20
            wrapMode: TextEdit.Wrap
            placeholderText: "Detailed guidance for the AI in this dialect"
        }
        Label {
            textFormat: Text.PlainText
            objectName: "promptError"
            visible: dialog.tried && dialog.promptMissing
            text: "Prompt instructions are required"
            color: AppTheme.colors.error
        }
    }

    DialogAction {
        objectName: "dialectCancel"
        text: dialog.cancelLabel
        onClicked: dialog.close()
    }
    DialogAction {
        objectName: "dialectConfirm"
        text: dialog.adding ? "Add" : "Save"
        enabled: !dialog.busy
        onClicked: {
            dialog.tried = true;
            if (dialog.nameMissing || dialog.promptMissing)
                return;
            dialog.busy = true;
            dialog.confirmed(nameField.text, promptField.text, descriptionField.text, scriptField.text, contextField.text);
        }
    }
}
