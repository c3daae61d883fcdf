import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Onboarding

// The first-start page ("/onboarding"), until the full wizard comes: both API keys, stored in the
// secure store, then home.
RoutePage {
    id: screen

    OnboardingKeyForm {
        id: form
        onSaved: RouterProvider.go("/")
    }

    function submit() { form.save(zarnKey.text, geminiKey.text) }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, 480)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 16

            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "qrc:/assets/icons/ms-icon-310x310.png"
                sourceSize.width: 128
                sourceSize.height: 128
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
                fillMode: Image.PreserveAspectFit
            }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "Welcome to ZARN"
                color: AppTheme.text.headlineSmall.color
                font.pixelSize: AppTheme.text.headlineSmall.pixelSize
                font.weight: AppTheme.text.headlineSmall.weight
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Enter your ZARN API key and your Gemini API key to get started."
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: AppTheme.text.bodyMedium.pixelSize
            }
            TextField {
                id: zarnKey
                objectName: "zarnKey"
                Layout.fillWidth: true
                placeholderText: "ZARN API key"
                echoMode: TextInput.Password
                onAccepted: geminiKey.forceActiveFocus()
            }
            TextField {
                id: geminiKey
                objectName: "geminiKey"
                Layout.fillWidth: true
                placeholderText: "Gemini API key"
                echoMode: TextInput.Password
                onAccepted: screen.submit()
            }
            Text {
                textFormat: Text.PlainText
                objectName: "error"
                Layout.fillWidth: true
                visible: form.error.length > 0
                wrapMode: Text.Wrap
                text: form.error
                color: AppTheme.colors.error
                font.pixelSize: AppTheme.text.bodyMedium.pixelSize
            }
            PrimaryButton {
                objectName: "getStarted"
                Layout.fillWidth: true
                label: "Get Started"
                loading: form.saving
                onActivated: screen.submit()
            }
        }
    }
}
