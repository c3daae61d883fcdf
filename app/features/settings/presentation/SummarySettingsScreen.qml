pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// The summary settings page ("/settings/summary"). Every change goes at once to the live summary
// settings holder (which the chat and the read-outs follow); while summaries are off, every control
// but the master switch is inert.
RoutePage {
    id: screen

    readonly property string localeName: AppLocalizations.localeName
    function t(key: string): string { return SettingsPageTexts.text(key, screen.localeName) }

    property bool editingPrompt: false
    readonly property bool on: settings.showSummaries

    objectName: "summarySettingsScreen"
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    SummarySettingsPage {
        id: settings
        onDialectSaved: (added, succeeded, name) => {
            dialectDialog.close();
            if (succeeded)
                snack.show(added ? "Custom dialect added" : "Custom dialect updated", false, 2000);
        }
        onDialectDeleted: (succeeded, name) => {
            if (succeeded)
                snack.show(SettingsPageTexts.format("dialectDeleted", screen.localeName, name), false, 2000);
        }
    }

    function openDialectDialog(dialect: DialectRow): void {
        if (!screen.on)
            return;
        if (dialect)
            dialectDialog.openWith(dialect.dialectId, dialect.name, dialect.promptTemplate, dialect.description,
                                   dialect.scriptHint, dialect.culturalContext);
        else
            dialectDialog.openWith("", "", "", "", "", "");
    }
    function confirmDelete(dialect: DialectRow): void {
        if (!screen.on)
            return;
        const id = dialect.dialectId;
        const name = dialect.name;
        ConfirmationDialog.show(screen, screen.t("deleteDialectTitle"),
                                SettingsPageTexts.format("deleteDialectText", screen.localeName, name),
                                screen.t("delete"), true, AppLocalizations.current.cancel).then(function(ok) {
            if (ok === true)
                settings.deleteDialect(id, name);
        });
    }
    function showResetDialog(): void {
        ConfirmationDialog.show(screen, "Reset to Defaults",
                                "This will reset all summary settings to their default values. This action cannot be undone.",
                                "Reset", true, "Cancel").then(function(ok) {
            if (ok === true) {
                settings.resetToDefaults();
                snack.show("Settings reset to defaults", false, 2000);
            }
        });
    }

    ModernAppBar {
        id: appBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.t("summaryTitle")
        leading: backButton
        actions: [
            IconButton {
                objectName: "resetDefaults"
                iconName: "restore"
                ToolTip.text: "Reset to defaults"
                onClicked: screen.showResetDialog()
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
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            objectName: "loading"
            anchors.centerIn: parent
            visible: settings.loading
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }

        ColumnLayout {
            objectName: "errorView"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            visible: settings.hasError && !settings.loading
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
                text: SettingsPageTexts.format("summaryLoadFailed", screen.localeName, settings.errorText)
                color: AppTheme.colors.onSurface
                wrapMode: Text.Wrap
            }
            PrimaryButton {
                objectName: "retry"
                Layout.alignment: Qt.AlignHCenter
                label: AppLocalizations.current.retry
                icon: "refresh"
                onActivated: settings.retry()
            }
        }

        Flickable {
            id: page
            objectName: "summaryBody"
            anchors.fill: parent
            visible: settings.hasValue && !settings.loading && !settings.hasError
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

                // Header.
                PageCard {
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: "AI Summary & Thinking Mode"
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: "Automatic AI-generated summaries for better understanding"
                        color: AppTheme.colors.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: tipRow.implicitHeight + 24
                        radius: 8
                        color: AppTheme.colors.primaryContainer
                        RowLayout {
                            id: tipRow
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 8
                            Icon { name: "lightbulb"; size: 20; color: AppTheme.colors.onPrimaryContainer }
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: "AI summaries help you quickly understand long responses and provide context for voice playback."
                                color: AppTheme.colors.onPrimaryContainer
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }

                // Main switches.
                PageCard {
                    ToggleRow {
                        objectName: "showSummaries"
                        title: screen.t("enableSummaries")
                        subtitle: screen.t("enableSummariesSubtitle")
                        checked: settings.showSummaries
                        onToggled: value => settings.setSwitch("showSummaries", value)
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.colors.outlineVariant }
                    ToggleRow {
                        objectName: "autoGenerate"
                        enabled: screen.on
                        title: screen.t("autoGenerate")
                        subtitle: screen.t("autoGenerateSubtitle")
                        checked: settings.autoGenerateEnabled
                        onToggled: value => settings.setSwitch("autoGenerateEnabled", value)
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.colors.outlineVariant }
                    ToggleRow {
                        objectName: "smartRead"
                        enabled: screen.on
                        title: screen.t("smartRead")
                        subtitle: screen.t("smartReadSubtitle")
                        checked: settings.smartReadIntegration
                        onToggled: value => settings.setSwitch("smartReadIntegration", value)
                    }
                }

                // Dialects.
                PageCard {
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "Dialect & Language Hints"
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 18
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                        }
                        SecondaryButton {
                            objectName: "addDialect"
                            label: screen.t("addCustomDialect")
                            icon: "add"
                            actionEnabled: screen.on
                            onActivated: screen.openDialectDialog(null)
                        }
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: "Select the dialect rules the AI should follow when producing summaries. Built-in options cover the most common languages, and you can add your own."
                        color: AppTheme.colors.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                    SectionTitle { text: "Built-in Dialects" }
                    Repeater {
                        model: settings.builtInDialects
                        delegate: DialectRow {
                            objectName: "dialect_" + dialectId
                            enabled: screen.on
                            selected: settings.selectedDialectId === dialectId
                            onChosen: settings.selectDialect(dialectId)
                        }
                    }
                    SectionTitle {
                        visible: settings.customDialects.count > 0
                        text: "Custom Dialects"
                    }
                    Repeater {
                        model: settings.customDialects
                        delegate: DialectRow {
                            id: customRow
                            required property int index
                            objectName: "customDialect" + index
                            custom: true
                            enabled: screen.on
                            selected: settings.selectedDialectId === dialectId
                            onChosen: settings.selectDialect(dialectId)
                            onEditRequested: screen.openDialectDialog(customRow)
                            onDeleteRequested: screen.confirmDelete(customRow)
                        }
                    }
                    Rectangle {
                        objectName: "noCustomDialects"
                        visible: settings.customDialects.count === 0
                        Layout.fillWidth: true
                        implicitHeight: emptyText.implicitHeight + 24
                        radius: 8
                        color: AppTheme.colors.surfaceContainerHighest
                        Text {
                            id: emptyText
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            anchors.fill: parent
                            anchors.margins: 12
                            text: "No custom dialects yet. Add one to teach the AI about specific wording, scripts, or cultural rules."
                            color: AppTheme.colors.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Style and length.
                PageCard {
                    Text {
                        textFormat: Text.PlainText
                        text: "Summary Style & Length"
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Summary Style"
                        color: AppTheme.colors.onSurfaceVariant
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: settings.styles
                            delegate: Button {
                                required property string optionLabel
                                required property string optionDescription
                                required property int index
                                objectName: "style" + index
                                text: optionLabel  // own text: the fixed styles and lengths
                                checkable: true
                                checked: settings.style === index
                                enabled: screen.on
                                flat: !checked
                                highlighted: checked
                                ToolTip.visible: hovered
                                ToolTip.text: optionDescription  // own text: the fixed styles and lengths
                                onClicked: {
                                    checked = Qt.binding(() => settings.style === index);
                                    if (settings.style !== index)
                                        settings.setStyle(index);
                                }
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Summary Length"
                        color: AppTheme.colors.onSurfaceVariant
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: settings.lengths
                            delegate: Button {
                                required property string optionLabel
                                required property string optionDescription
                                required property int index
                                objectName: "length" + index
                                text: optionLabel  // own text: the fixed styles and lengths
                                checkable: true
                                checked: settings.length === index
                                enabled: screen.on
                                flat: !checked
                                highlighted: checked
                                ToolTip.visible: hovered
                                ToolTip.text: optionDescription  // own text: the fixed styles and lengths
                                onClicked: {
                                    checked = Qt.binding(() => settings.length === index);
                                    if (settings.length !== index)
                                        settings.setLength(index);
                                }
                            }
                        }
                    }
                }

                // Advanced.
                PageCard {
                    Text {
                        textFormat: Text.PlainText
                        text: "Advanced Settings"
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 18
                        font.weight: Font.Bold
                    }
                    ToggleRow {
                        objectName: "showInHistory"
                        enabled: screen.on
                        title: screen.t("showInHistory")
                        subtitle: screen.t("showInHistorySubtitle")
                        checked: settings.showInChatHistory
                        onToggled: value => settings.setSwitch("showInChatHistory", value)
                    }
                    ToggleRow {
                        objectName: "manualGeneration"
                        enabled: screen.on
                        title: screen.t("manualGeneration")
                        subtitle: screen.t("manualGenerationSubtitle")
                        checked: settings.allowManualGeneration
                        onToggled: value => settings.setSwitch("allowManualGeneration", value)
                    }
                }

                // Custom prompt.
                PageCard {
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "Custom Summary Prompt"
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                        IconButton {
                            objectName: "editCustomPrompt"
                            visible: !screen.editingPrompt
                            enabled: screen.on
                            iconName: "edit"
                            ToolTip.text: "Edit custom prompt"
                            onClicked: {
                                promptEditor.text = settings.customSummaryPrompt;
                                screen.editingPrompt = true;
                                promptEditor.forceActiveFocus();
                            }
                        }
                    }
                    Rectangle {
                        visible: !screen.editingPrompt
                        Layout.fillWidth: true
                        implicitHeight: promptText.implicitHeight + 24
                        radius: 8
                        color: AppTheme.colors.surfaceContainerHighest
                        Text {
                            id: promptText
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            objectName: "customPromptText"
                            anchors.fill: parent
                            anchors.margins: 12
                            text: settings.hasCustomPrompt ? settings.customSummaryPrompt
                                                           : "Using default prompt based on style and length settings"
                            font.italic: !settings.hasCustomPrompt
                            color: settings.hasCustomPrompt ? AppTheme.colors.onSurface : AppTheme.colors.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                    }
                    TextArea {
                        id: promptEditor
                        objectName: "customPromptEditor"
                        horizontalAlignment: TextEdit.AlignLeft
                        visible: screen.editingPrompt
                        textFormat: TextEdit.PlainText
                        Layout.fillWidth: true
                        Layout.preferredHeight: 6 * 20 + 20
                        wrapMode: TextEdit.Wrap
                        placeholderText: "Enter your custom summary prompt..."
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        visible: screen.editingPrompt
                        Layout.fillWidth: true
                        text: "Leave empty to use the default dynamic prompt"
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 12
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        visible: screen.editingPrompt
                        Layout.fillWidth: true
                        spacing: 12
                        SecondaryButton {
                            objectName: "promptCancel"
                            Layout.fillWidth: true
                            label: AppLocalizations.current.cancel
                            icon: "cancel"
                            onActivated: {
                                screen.editingPrompt = false;
                                promptEditor.text = "";
                            }
                        }
                        PrimaryButton {
                            objectName: "promptSave"
                            Layout.fillWidth: true
                            label: "Save"
                            icon: "save"
                            onActivated: {
                                const kept = settings.saveCustomPrompt(promptEditor.text);
                                screen.editingPrompt = false;
                                snack.show(kept ? "Custom prompt saved" : "Custom prompt cleared - using default", false, 2000);
                            }
                        }
                    }
                }
            }
        }
    }

    DialectDialog {
        id: dialectDialog
        cancelLabel: AppLocalizations.current.cancel
        onConfirmed: (name, promptTemplate, description, scriptHint, culturalContext) => {
            if (dialectDialog.adding)
                settings.addDialect(name, promptTemplate, description, scriptHint, culturalContext);
            else
                settings.editDialect(dialectDialog.dialectId, name, promptTemplate, description, scriptHint, culturalContext);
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
