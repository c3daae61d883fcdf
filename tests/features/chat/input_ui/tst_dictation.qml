import QtQuick
import QtTest
import Zarn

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
            voiceInput: voiceInputProvider
            onVoiceInputRequested: voiceInputProvider.toggle()
        }
    }

    TestCase {
        name: "Dictation"
        when: windowShown

        function init() { dictationFixture.reset(); }

        function test_twoTogglesFillTheField() {
            const input = createTemporaryObject(inputComponent, root);
            const button = findChild(input, "primaryButton");
            compare(button.iconName, "mic");
            mouseClick(button);
            tryCompare(voiceInputProvider, "isRecording", true);
            compare(dictationFixture.recordings(), 1, "one temporary WAV while recording");
            compare(button.iconName, "stop");
            mouseClick(button);
            tryCompare(input, "text", "open the settings");
            compare(dictationFixture.transcriptions, 1);
            verify(!voiceInputProvider.hasTranscription, "the input took the transcription");
            verify(!voiceInputProvider.isRecording);
            compare(dictationFixture.recordings(), 0, "the recording is gone");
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
            dictationFixture.failStop(data.stopError);
            dictationFixture.transcriptionFailure = data.transcriptionFailure;
            const button = findChild(input, "primaryButton");
            mouseClick(button);
            tryCompare(voiceInputProvider, "isRecording", true);
            compare(dictationFixture.recordings(), 1);
            mouseClick(button);
            const snack = findChild(input, "voiceErrorSnackBar");
            tryVerify(() => snack.visible);
            compare(findChild(snack, "voiceErrorText").text, data.error);
            compare(dictationFixture.transcriptions, data.transcriptions);
            compare(dictationFixture.recordings(), 0, "the recording is gone after a failure too");
            compare(input.text, "");
            verify(!voiceInputProvider.isRecording);
            verify(!voiceInputProvider.isTranscribing);
            compare(button.iconName, "mic");
        }
    }
}
