import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// "Voice Input Test": follows the voice state while open; a press outside does not close it.
AlertDialogView {
    id: dialog

    objectName: "voiceInputDialog"
    title: "Voice Input Test"
    closePolicy: Popup.NoAutoClose

    titleItem: ColumnLayout {
        width: dialog.availableWidth
        spacing: 12
        Text {
            textFormat: Text.PlainText
            text: dialog.title
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
        }
        Spinner {
            Layout.alignment: Qt.AlignHCenter
            visible: VoiceProvider.isListening
            size: 48
            strokeWidth: 4
            color: AppTheme.colors.primary
        }
        Icon {
            Layout.alignment: Qt.AlignHCenter
            visible: !VoiceProvider.isListening
            name: "mic_off"
            size: 48
            color: AppTheme.colors.onSurfaceVariant
        }
        Text {
            textFormat: Text.PlainText
            objectName: "listeningText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: VoiceProvider.isListening ? "Listening... Say something!" : "Tap \"Start\" to begin listening"
            color: AppTheme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            objectName: "recognizedText"
            Layout.fillWidth: true
            visible: VoiceProvider.hasCurrentText
            text: "Recognized: " + VoiceProvider.currentText
            font.weight: Font.Bold
            color: AppTheme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            objectName: "voiceError"
            Layout.fillWidth: true
            visible: VoiceProvider.hasError
            text: "Error: " + VoiceProvider.error
            color: AppTheme.colors.error
            wrapMode: Text.Wrap
        }
    }

    DialogAction {
        objectName: "startListening"
        visible: !VoiceProvider.isListening
        text: "Start"
        onClicked: VoiceProvider.startListeningNow()
    }
    DialogAction {
        objectName: "stopListening"
        visible: VoiceProvider.isListening
        text: "Stop"
        onClicked: VoiceProvider.stopListeningNow()
    }
    DialogAction {
        objectName: "closeVoiceInput"
        text: "Close"
        onClicked: {
            VoiceProvider.stopListeningNow();
            VoiceProvider.clearCurrentText();
            dialog.close();
        }
    }
}
