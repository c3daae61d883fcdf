import QtQuick
import QtQuick.Window
import Zarn
import Zarn.TestFakes

// The message input in its states, for screenshots: empty (microphone), typed text (send),
// streaming (thinking row), recording, and a voice-input error.
Window {
    id: window
    width: 960
    height: 720
    visible: true
    color: AppTheme.colors.surface
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    property alias pickerHost: pickerHost

    function showError(): void { errorVoice.error = "Microphone permission denied" }

    Column {
        width: parent.width
        spacing: 4
        ModernChatInput { width: parent.width; hintText: "Type your message..." }
        ModernChatInput {
            id: typed
            width: parent.width
            Component.onCompleted: { textField.text = "Summarise the architecture document"; focusField(); }
        }
        ModernChatInput { width: parent.width; isStreaming: true; hintText: "Type your message..." }
        ModernChatInput { width: parent.width; voiceInput: FakeVoiceInput { isRecording: true } }
        ModernChatInput { width: parent.width; voiceInput: FakeVoiceInput { isTranscribing: true } }
        Item { width: 1; height: 60 }
        ModernChatInput { id: errorInput; width: parent.width; voiceInput: FakeVoiceInput { id: errorVoice } }
    }

    // Opens the resource picker over the window.
    ModernChatInput { id: pickerHost; visible: false }
}
