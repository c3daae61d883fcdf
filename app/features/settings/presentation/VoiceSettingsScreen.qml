pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat
import Zarn.Settings

// The voice settings page ("/settings/voice"): recognition and speech output settings, talk mode,
// the voice modes, the two tests and the reset. Every change goes at once to the voice holder.
RoutePage {
    id: screen

    readonly property string localeName: AppLocalizations.localeName
    function t(key: string): string { return SettingsPageTexts.text(key, screen.localeName) }

    objectName: "voiceSettingsScreen"
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    function openLanguageDialog(field: string, title: string): void {
        languageDialog.field = field;
        languageDialog.title = "Select " + title;
        languageDialog.stored = field === "sttLanguage" ? VoiceProvider.sttLanguage : VoiceProvider.ttsLanguage;
        languageDialog.open();
    }
    function showResetDialog(): void {
        ConfirmationDialog.show(screen, screen.t("resetVoiceTitle"), screen.t("resetVoiceQuestion"),
                                screen.t("resetToDefaultQuestion"), false, AppLocalizations.current.cancel).then(function(ok) {
            if (ok === true) {
                VoiceProvider.resetSettings();
                snack.show(screen.t("restoreVoiceDefaults"), false, 2000);
            }
        });
    }

    Connections {
        target: VoiceProvider
        // The page says so when the test sentence could not be spoken.
        function onSpeechEnded(error: string) {
            if (error.length > 0)
                snack.show(error, true, 4000);
        }
    }

    ModernAppBar {
        id: appBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.t("voiceTitle")
        leading: backButton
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
            visible: !VoiceProvider.isInitialized
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }

        Flickable {
            id: page
            objectName: "voiceBody"
            anchors.fill: parent
            visible: VoiceProvider.isInitialized
            contentHeight: list.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: list
                x: 24
                y: 24
                width: page.width - 48
                spacing: 4

                SectionTitle { text: screen.t("speechRecognition") }
                NavigationRow {
                    objectName: "sttLanguage"
                    iconName: "language"
                    title: screen.t("sttLanguage")
                    subtitle: screen.t("sttLanguageDescription") + "\n" + "Current: "
                              + VoiceProvider.languageDisplayName(VoiceProvider.sttLanguage)
                    onActivated: screen.openLanguageDialog("sttLanguage", screen.t("sttLanguage"))
                }
                ToggleRow {
                    objectName: "autoListen"
                    iconName: "hearing"
                    title: screen.t("autoListen")
                    subtitle: screen.t("autoListenSubtitle")
                    checked: VoiceProvider.autoListen
                    onToggled: value => VoiceProvider.changeSetting("autoListen", value)
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; implicitHeight: 1; color: AppTheme.colors.outlineVariant }
                SectionTitle { text: screen.t("textToSpeech") }
                NavigationRow {
                    objectName: "ttsLanguage"
                    iconName: "language"
                    title: screen.t("ttsLanguage")
                    subtitle: screen.t("ttsLanguageDescription") + "\n" + "Current: "
                              + VoiceProvider.languageDisplayName(VoiceProvider.ttsLanguage)
                    onActivated: screen.openLanguageDialog("ttsLanguage", screen.t("ttsLanguage"))
                }
                SliderRow {
                    objectName: "rateRow"
                    iconName: "speed"
                    title: screen.t("speechRate")
                    description: screen.t("speechRateDescription")
                    from: 0.1
                    to: 2.0
                    value: VoiceProvider.ttsRate
                    valueLabel: VoiceProvider.percentLabel(VoiceProvider.ttsRate)
                    onMoved: value => VoiceProvider.changeSetting("ttsRate", value)
                }
                SliderRow {
                    objectName: "pitchRow"
                    iconName: "graphic_eq"
                    title: screen.t("pitch")
                    description: screen.t("pitchDescription")
                    from: 0.5
                    to: 2.0
                    value: VoiceProvider.ttsPitch
                    valueLabel: VoiceProvider.pitchLabel(VoiceProvider.ttsPitch)
                    onMoved: value => VoiceProvider.changeSetting("ttsPitch", value)
                }
                SliderRow {
                    objectName: "volumeRow"
                    iconName: "volume_up"
                    title: screen.t("volume")
                    description: screen.t("volumeDescription")
                    from: 0.0
                    to: 1.0
                    value: VoiceProvider.ttsVolume
                    valueLabel: VoiceProvider.percentLabel(VoiceProvider.ttsVolume)
                    onMoved: value => VoiceProvider.changeSetting("ttsVolume", value)
                }
                ToggleRow {
                    objectName: "autoSpeak"
                    iconName: "campaign"
                    title: screen.t("autoSpeak")
                    subtitle: screen.t("autoSpeakSubtitle")
                    checked: VoiceProvider.autoSpeak
                    onToggled: value => VoiceProvider.changeSetting("autoSpeak", value)
                }
                ToggleRow {
                    objectName: "talkMode"
                    iconName: GeminiTtsProvider.talkModeEnabled ? "record_voice_over" : "voice_over_off"
                    iconColor: GeminiTtsProvider.talkModeEnabled ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                    title: screen.t("talkMode")
                    subtitle: screen.t("talkModeSubtitle")
                    checked: GeminiTtsProvider.talkModeEnabled
                    onToggled: value => {
                        GeminiTtsProvider.toggleTalkMode();
                        snack.show(screen.t(value ? "talkModeOn" : "talkModeOff"), false, 2000);
                    }
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; implicitHeight: 1; color: AppTheme.colors.outlineVariant }
                SectionTitle { text: screen.t("voiceModes") }
                NavigationRow {
                    objectName: "continuousMode"
                    iconName: "all_inclusive"
                    title: screen.t("continuousMode")
                    subtitle: screen.t("continuousModeSubtitle")
                    onActivated: RouterProvider.go("/voice/continuous")
                }
                NavigationRow {
                    objectName: "voiceCommands"
                    iconName: "keyboard_voice"
                    title: screen.t("voiceCommands")
                    subtitle: screen.t("voiceCommandsSubtitle")
                    onActivated: RouterProvider.go("/voice/commands")
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; implicitHeight: 1; color: AppTheme.colors.outlineVariant }
                SectionTitle { text: screen.t("voiceTest") }
                NavigationRow {
                    objectName: "testOutput"
                    iconName: "volume_up"
                    title: screen.t("testOutput")
                    subtitle: screen.t("testOutputSubtitle")
                    onActivated: VoiceProvider.speakTestSentence()
                }
                NavigationRow {
                    objectName: "testInput"
                    iconName: "mic"
                    title: screen.t("testInput")
                    subtitle: screen.t("testInputSubtitle")
                    onActivated: voiceInputDialog.open()
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; implicitHeight: 1; color: AppTheme.colors.outlineVariant }
                SectionTitle { text: screen.t("advanced") }
                NavigationRow {
                    objectName: "resetVoice"
                    iconName: "restore"
                    title: screen.t("resetDefaults")
                    subtitle: screen.t("restoreVoiceDefaults")
                    onActivated: screen.showResetDialog()
                }
            }
        }
    }

    LanguageDialog {
        id: languageDialog
        property string field
        cancelLabel: AppLocalizations.current.cancel
        onChosen: code => VoiceProvider.changeSetting(languageDialog.field, code)
    }
    VoiceInputTestDialog { id: voiceInputDialog }

    SnackBar {
        id: snack
        objectName: "notice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
