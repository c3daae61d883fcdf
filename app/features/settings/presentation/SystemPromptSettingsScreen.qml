pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// The system prompt page ("/settings/system-prompt"): which prompt is in effect, the switch, the
// prompt with its size, an editor for a custom prompt, the reset, and tips. The holder belongs to the
// page, so each visit loads afresh.
RoutePage {
    id: screen

    readonly property string localeName: AppLocalizations.localeName
    function t(key: string): string { return SettingsPageTexts.text(key, screen.localeName) }

    property bool editing: false

    objectName: "systemPromptScreen"
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    SystemPromptNotifier {
        id: prompt
        onStateChanged: screen.showContentUnlessEditing()
        onRefused: snack.show(screen.t("promptEmpty"), true, 3000)
        onFinished: (operation, succeeded) => {
            if (operation === "save") {
                screen.editing = false;
                screen.showContentUnlessEditing();
                if (succeeded)
                    snack.show(screen.t("promptSaved"), false, 2000);
            } else if (operation === "reset" && succeeded) {
                snack.show(screen.t("promptReset"), false, 4000);
            }
        }
    }

    function showContentUnlessEditing(): void {
        if (!screen.editing && prompt.hasValue)
            field.text = prompt.content;
    }
    function savePrompt(): void { prompt.save(field.text) }
    function cancelEditing(): void {
        screen.editing = false;
        field.text = prompt.content;
    }
    function resetToDefault(): void {
        ConfirmationDialog.show(screen, screen.t("resetToDefaultQuestion"),
                                "This will restore the default VEXO system prompt. Your custom prompt will be lost.",
                                screen.t("resetToDefaultQuestion"), false, AppLocalizations.current.cancel).then(function(ok) {
            if (ok === true)
                prompt.reset();
        });
    }
    Component.onCompleted: showContentUnlessEditing()

    ModernAppBar {
        id: appBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.t("promptTitle")
        leading: backButton
        actions: [
            IconButton {
                objectName: "appBarSave"
                visible: screen.editing
                iconName: "save"
                ToolTip.text: "Save"
                onClicked: screen.savePrompt()
            }
        ]
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: RouterProvider.go("/settings")
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "loading"
            anchors.centerIn: parent
            visible: prompt.loading
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }

        ColumnLayout {
            objectName: "errorView"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            visible: prompt.hasError && !prompt.loading
            spacing: 16
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "error"
                size: 48
                color: AppTheme.colors.error
            }
            Text {
                textFormat: Text.PlainText
                objectName: "errorText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Error: " + prompt.errorText
                color: AppTheme.colors.onSurface
                wrapMode: Text.Wrap
            }
            PrimaryButton {
                objectName: "retry"
                Layout.alignment: Qt.AlignHCenter
                label: AppLocalizations.current.retry
                icon: "refresh"
                onActivated: prompt.retry()
            }
        }

        Flickable {
            id: page
            objectName: "promptBody"
            anchors.fill: parent
            visible: prompt.hasValue && !prompt.loading && !prompt.hasError
            contentHeight: cards.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: cards
                x: 24
                y: 24
                width: page.width - 48
                spacing: 16

                // Information.
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: infoRow.implicitHeight + 32
                    radius: 12
                    color: AppTheme.colors.primaryContainer
                    RowLayout {
                        id: infoRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 12
                        Icon { name: "info"; color: AppTheme.colors.onPrimaryContainer }
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "The system prompt defines how the AI assistant behaves. Customize it to match your needs or use the default VEXO prompt."
                            color: AppTheme.colors.onPrimaryContainer
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Status and switch.
                PageCard {
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Icon {
                            name: prompt.isCustom ? "edit_note" : "description"
                            color: AppTheme.colors.primary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                objectName: "currentKind"
                                Layout.fillWidth: true
                                text: "Current: " + (prompt.isCustom ? "Custom" : "Default (VEXO)")
                                color: AppTheme.colors.onSurface
                                font.weight: Font.Bold
                            }
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                objectName: "promptSize"
                                Layout.fillWidth: true
                                text: prompt.characterCount + " characters, ~" + prompt.wordCount + " words"
                                color: AppTheme.colors.onSurfaceVariant
                                font.pixelSize: 12
                            }
                        }
                    }
                    ToggleRow {
                        objectName: "useCustomPrompt"
                        title: screen.t("useCustomPrompt")
                        subtitle: prompt.isActive ? "Custom prompt is active" : "Using default VEXO prompt"
                        checked: prompt.isActive
                        onToggled: value => prompt.toggle(value)
                    }
                }

                // Editor.
                PageCard {
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "System Prompt Content"
                            color: AppTheme.colors.onSurface
                            font.weight: Font.Bold
                            font.pixelSize: 16
                        }
                        IconButton {
                            objectName: "edit"
                            visible: !screen.editing
                            iconName: "edit"
                            ToolTip.text: "Edit"
                            onClicked: {
                                screen.editing = true;
                                field.forceActiveFocus();
                            }
                        }
                        IconButton {
                            objectName: "resetPrompt"
                            visible: !screen.editing
                            iconName: "restore"
                            ToolTip.text: "Reset to Default"
                            onClicked: screen.resetToDefault()
                        }
                        IconButton {
                            objectName: "cancelEdit"
                            visible: screen.editing
                            iconName: "close"
                            ToolTip.text: "Cancel"
                            onClicked: screen.cancelEditing()
                        }
                    }
                    ScrollView {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(field.implicitHeight, 20 * 18 + 24)
                        TextArea {
                            id: field
                            objectName: "promptField"
                            horizontalAlignment: TextEdit.AlignLeft
                            textFormat: TextEdit.PlainText
                            readOnly: !screen.editing
                            wrapMode: TextEdit.Wrap
                            font.family: "monospace"
                            font.pixelSize: 13
                            placeholderText: "Enter your custom system prompt..."
                            color: AppTheme.colors.onSurface
                            background: Rectangle {
                                radius: 8
                                color: screen.editing ? "transparent" : AppTheme.colors.surfaceContainerHighest
                                border.color: field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.outline
                                border.width: field.activeFocus ? 2 : 1
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: screen.editing
                        spacing: 12
                        Item { Layout.fillWidth: true }
                        SecondaryButton {
                            objectName: "cancelButton"
                            label: AppLocalizations.current.cancel
                            icon: "cancel"
                            onActivated: screen.cancelEditing()
                        }
                        PrimaryButton {
                            objectName: "saveButton"
                            label: screen.t("save")
                            icon: "save"
                            onActivated: screen.savePrompt()
                        }
                    }
                }

                // Tips.
                PageCard {
                    RowLayout {
                        spacing: 8
                        Icon { name: "tips_and_updates"; color: AppTheme.colors.secondary }
                        Text {
                            textFormat: Text.PlainText
                            text: "Tips for Writing System Prompts"
                            color: AppTheme.colors.onSurface
                            font.weight: Font.Bold
                        }
                    }
                    Repeater {
                        model: ["Be specific about the AI's role and expertise", "Define the tone and communication style",
                                "Set boundaries and limitations clearly", "Include examples for complex behaviors",
                                "Keep it concise but comprehensive"]
                        delegate: RowLayout {
                            id: tip
                            required property string modelData
                            Layout.fillWidth: true
                            spacing: 8
                            Icon { name: "check_circle"; size: 16; color: AppTheme.colors.primary }
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: tip.modelData
                                color: AppTheme.colors.onSurfaceVariant
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "notice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
