import QtQuick
import QtQuick.Window
import Zarn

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

    function showError() { errorVoice.fail("Microphone permission denied") }

    component FakeVoice: QtObject {
        property bool isRecording: false
        property bool isTranscribing: false
        property string error: ""
        property bool hasError: false
        property string transcription: ""
        property bool hasTranscription: false
        function clearTranscription() { hasTranscription = false; transcription = ""; }
        function fail(text) { error = text; hasError = true; }
    }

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
        ModernChatInput { width: parent.width; voiceInput: FakeVoice { isRecording: true } }
        ModernChatInput { width: parent.width; voiceInput: FakeVoice { isTranscribing: true } }
        Item { width: 1; height: 60 }
        ModernChatInput { id: errorInput; width: parent.width; voiceInput: FakeVoice { id: errorVoice } }
    }

    // Opens the resource picker over the window.
    ModernChatInput { id: pickerHost; visible: false }
}
