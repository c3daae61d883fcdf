import QtQuick
import QtTest
import Zarn
import ZarnTest.Peers

// Dictation through the input with the real voice-input holder: the main button toggles recording,
// the transcription lands in the field, and no recording stays on disk, whatever happens.
Item {
    id: root
    width: 800
    height: 400

    Component {
        id: inputComponent
        ModernChatInput {
            width: 800
            y: 200
            voiceInput: VoiceInputProvider
            onVoiceInputRequested: VoiceInputProvider.toggle()
        }
    }

    TestCase {
        name: "Dictation"
        when: windowShown

        function init() { DictationFixture.reset(); }

        function test_twoTogglesFillTheField() {
            const input = createTemporaryObject(inputComponent, root);
            const button = findChild(input, "primaryButton");
            compare(button.iconName, "mic");
            mouseClick(button);
            tryCompare(VoiceInputProvider, "isRecording", true);
            compare(DictationFixture.recordings(), 1, "one temporary WAV while recording");
            compare(button.iconName, "stop");
            mouseClick(button);
            tryCompare(input, "text", "open the settings");
            compare(DictationFixture.transcriptions, 1);
            verify(!VoiceInputProvider.hasTranscription, "the input took the transcription");
            verify(!VoiceInputProvider.isRecording);
            compare(DictationFixture.recordings(), 0, "the recording is gone");
            compare(button.iconName, "arrow_upward");
            verify(!findChild(input, "voiceErrorSnackBar").visible);
        }

        function test_failureLeavesNoRecording_data() {
            return [
                { tag: "stop fails", stopError: "device lost", transcriptionFailure: "",
                  error: "Failed to stop recording: device lost", transcriptions: 0 },
                { tag: "transcription fails", stopError: "", transcriptionFailure: "Transcription service unavailable",
                  error: "Transcription service unavailable", transcriptions: 1 },
            ];
        }

        function test_failureLeavesNoRecording(data) {
            const input = createTemporaryObject(inputComponent, root);
            DictationFixture.failStop(data.stopError);
            DictationFixture.transcriptionFailure = data.transcriptionFailure;
            const button = findChild(input, "primaryButton");
            mouseClick(button);
            tryCompare(VoiceInputProvider, "isRecording", true);
            compare(DictationFixture.recordings(), 1);
            mouseClick(button);
            const snack = findChild(input, "voiceErrorSnackBar");
            tryVerify(() => snack.visible);
            compare(findChild(snack, "voiceErrorText").text, data.error);
            compare(DictationFixture.transcriptions, data.transcriptions);
            compare(DictationFixture.recordings(), 0, "the recording is gone after a failure too");
            compare(input.text, "");
            verify(!VoiceInputProvider.isRecording);
            verify(!VoiceInputProvider.isTranscribing);
            compare(button.iconName, "mic");
        }
    }
}
