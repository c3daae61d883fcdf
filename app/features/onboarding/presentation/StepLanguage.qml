pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Onboarding

// Step 0: the interface language, applied at once; "Continue" goes on.
StepPage {
    id: step
    objectName: "step_language"

    readonly property var options: [
        { name: "English", code: "en", flag: "🇺🇸" },
        { name: "Français", code: "fr", flag: "🇫🇷" },
        { name: "العربية", code: "ar", flag: "🇸🇦" }
    ]

    // The looping animation about languages.
    LanguagesPicture {
        objectName: "languagesPicture"
        width: parent.width
        height: step.compact ? 180 : 280
        iconSize: step.compact ? 96 : 140
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: AppLocalizations.current.chooseLanguage
        color: AppTheme.colors.onSurface
        font.pixelSize: step.compact ? 22 : 28
        font.weight: 700
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Select your preferred language to get started"
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: AppTheme.text.bodyLarge.pixelSize
        wrapMode: Text.Wrap
    }
    Repeater {
        model: step.options
        OptionCard {
            id: card
            required property var modelData
            objectName: "language_" + modelData.code
            // A delegate leaves its parent before it goes, when the page goes.
            width: parent ? parent.width : 0
            selected: LanguageProvider.state === modelData.code
            onClicked: LanguageProvider.changeLanguage(modelData.code)
            contentItem: RowLayout {
                spacing: 14
                Text {
                    textFormat: Text.PlainText
                    text: card.modelData.flag
                    // The desktop's emoji font by its generic name: found at once, where the text
                    // font's fallback list (every installed family) would be searched for each flag.
                    font.family: "emoji"
                    font.pixelSize: 28
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: card.modelData.name
                    color: card.selected ? AppTheme.colors.onPrimaryContainer : AppTheme.colors.onSurface
                    font.pixelSize: AppTheme.text.titleMedium.pixelSize
                    font.weight: 600
                }
                Rectangle {
                    visible: card.selected
                    implicitWidth: 24
                    implicitHeight: 24
                    radius: 12
                    color: AppTheme.colors.primary
                    Icon { anchors.centerIn: parent; name: "check"; size: 16; color: AppTheme.colors.onPrimary }
                }
            }
        }
    }
    PrimaryButton {
        objectName: "continueButton"
        width: parent.width
        label: AppLocalizations.current.continueLabel
        icon: "arrow_forward"
        onActivated: OnboardingProvider.nextStep()
    }
}
