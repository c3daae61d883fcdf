pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Onboarding

// Step 1: light, dark or the system's theme, applied at once and not stored.
StepPage {
    id: step
    objectName: "step_theme"

    readonly property var options: [
        { mode: ThemeModeProvider.Light, icon: "light_mode", label: AppLocalizations.current.themeLight },
        { mode: ThemeModeProvider.Dark, icon: "dark_mode", label: AppLocalizations.current.themeDark },
        { mode: ThemeModeProvider.System, icon: "brightness_auto", label: AppLocalizations.current.themeSystem }
    ]
    readonly property int mode: ThemeModeProvider.state

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: step.compact ? 88 : 120
        height: width
        radius: width / 2
        color: AppTheme.colors.primaryContainer
        Icon {
            anchors.centerIn: parent
            name: step.mode === ThemeModeProvider.Light ? "light_mode"
                : step.mode === ThemeModeProvider.Dark ? "dark_mode" : "brightness_auto"
            size: parent.width / 2
            color: AppTheme.colors.onPrimaryContainer
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: AppLocalizations.current.chooseTheme
        color: AppTheme.colors.onSurface
        font.pixelSize: step.compact ? 22 : 28
        font.weight: 700
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Customize the app appearance to match your style"
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: AppTheme.text.bodyLarge.pixelSize
        wrapMode: Text.Wrap
    }
    Flow {
        id: tiles
        readonly property real rowWidth: Math.min(parent.width, 3 * 110 + 2 * 20)
        width: rowWidth
        x: (parent.width - width) / 2
        spacing: 20
        Repeater {
            model: step.options
            OptionCard {
                id: tile
                required property var modelData
                objectName: "theme_" + modelData.mode
                width: 110
                height: 110
                selected: step.mode === modelData.mode
                onClicked: ThemeModeProvider.setMode(modelData.mode)
                contentItem: ColumnLayout {
                    spacing: 6
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: tile.modelData.icon
                        size: 32
                        color: tile.selected ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        text: tile.modelData.label
                        color: tile.selected ? AppTheme.colors.onPrimaryContainer : AppTheme.colors.onSurface
                        font.pixelSize: AppTheme.text.labelLarge.pixelSize
                        font.weight: 600
                    }
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "check_circle"
                        size: 16
                        color: AppTheme.colors.primary
                        opacity: tile.selected ? 1 : 0
                    }
                }
            }
        }
    }
    RowLayout {
        width: parent.width
        spacing: 12
        TextLinkButton {
            objectName: "backButton"
            text: AppLocalizations.current.back
            iconName: "arrow_back"
            onClicked: OnboardingProvider.previousStep()
        }
        PrimaryButton {
            objectName: "continueButton"
            Layout.fillWidth: true
            label: AppLocalizations.current.continueLabel
            icon: "arrow_forward"
            onActivated: OnboardingProvider.nextStep()
        }
    }
}
