import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Onboarding

// Step 2: the backend key, by browser sign-in or typed in; "Continue" stores it and goes on.
StepPage {
    id: step
    objectName: "step_zarn"

    property bool manualOpen: false
    readonly property string key: OnboardingProvider.zarnApiKey

    ZarnKeyStep {
        id: controller
        onNotice: (text, durationMs) => step.showNotice(text, durationMs)
        onUnconfirmedKeyChanged: {
            if (!hasUnconfirmedKey)
                return;
            ConfirmationDialog.show(step, "Use the key from the browser?",
                                    "The browser sent a key ending in \"" + unconfirmedKeyEnding
                                    + "\", but the link cannot be matched to the sign-in started here. Use it only if you have just signed in to ZARN in your browser.",
                                    "Use Key", false, AppLocalizations.current.cancel).then(function(use) {
                if (use === true)
                    controller.useUnconfirmedKey();
                else
                    controller.rejectUnconfirmedKey();
            });
        }
    }

    // Hero: a key icon and the secure-connection chip.
    Column {
        width: parent.width
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: step.compact ? 72 : 96
            height: width
            radius: width / 2
            color: AppTheme.colors.primaryContainer
            Icon { anchors.centerIn: parent; name: "vpn_key"; size: parent.width / 2; color: AppTheme.colors.primary }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: chip.implicitWidth + 24
            height: chip.implicitHeight + 10
            radius: height / 2
            color: AppTheme.alpha(AppTheme.colors.primary, 0.1)
            Text {
                id: chip
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: AppLocalizations.current.secureConnection
                color: AppTheme.colors.primary
                font.pixelSize: AppTheme.text.labelMedium.pixelSize
                font.weight: 600
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: AppLocalizations.current.connectToZarn
        color: AppTheme.colors.onSurface
        font.pixelSize: step.compact ? 22 : 28
        font.weight: 700
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: AppLocalizations.current.connectToZarnDescription
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: AppTheme.text.bodyLarge.pixelSize
        wrapMode: Text.Wrap
    }
    PrimaryButton {
        objectName: "signInButton"
        width: parent.width
        height: 64
        label: "Sign In with ZARN"
        icon: "login"
        onActivated: controller.startSignIn()
    }
    TextLinkButton {
        objectName: "manualToggle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Advanced: Enter API Key manually"
        iconName: step.manualOpen ? "keyboard_arrow_up" : "keyboard_arrow_down"
        iconAfter: true
        onClicked: step.manualOpen = !step.manualOpen
    }
    Column {
        id: manual
        objectName: "manualSection"
        width: parent.width
        spacing: 16
        visible: opacity > 0
        opacity: step.manualOpen ? 1 : 0
        height: step.manualOpen ? implicitHeight : 0
        clip: true
        Behavior on opacity { NumberAnimation { duration: 300 } }

        KeyField {
            width: parent.width
            label: AppLocalizations.current.zarnApiKeyLabel
            hint: AppLocalizations.current.zarnApiKeyHint
            key: step.key
            onEdited: (text) => OnboardingProvider.setZarnApiKey(text)
        }
        Rectangle {
            width: parent.width
            implicitHeight: help.implicitHeight + 32
            radius: 12
            color: AppTheme.colors.surfaceContainerLow
            border.width: 1
            border.color: AppTheme.colors.outlineVariant
            ColumnLayout {
                id: help
                anchors.fill: parent
                anchors.margins: 16
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: AppLocalizations.current.howToGetKey
                    color: AppTheme.colors.onSurface
                    font.pixelSize: AppTheme.text.titleSmall.pixelSize
                    font.weight: 700
                }
                Repeater {
                    model: [AppLocalizations.current.howToGetKeyStep1, AppLocalizations.current.howToGetKeyStep2,
                        AppLocalizations.current.howToGetKeyStep3, AppLocalizations.current.howToGetKeyStep4]
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        required property string modelData
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: modelData
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                        wrapMode: Text.Wrap
                    }
                }
                SecondaryButton {
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    label: AppLocalizations.current.openZarnPortal
                    icon: "open_in_new"
                    onActivated: controller.openPortal()
                }
            }
        }
    }
    KeyLengthNote {
        width: parent.width
        keyLength: step.key.length
        visible: step.key.length > 0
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
            loading: controller.confirming
            actionEnabled: step.key.length >= 20
            onActivated: controller.confirm()
        }
    }
}
