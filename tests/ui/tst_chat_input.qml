import QtQuick
import QtTest
import Zarn
import Zarn.TestFakes

// The message input over the send-key table, its refusals, the main button's states and the
// dictation results, with a stand-in for the voice-input holder.
Item {
    id: root
    width: 800
    height: 400

    Component { id: inputComponent; ModernChatInput { width: 800; y: 200 } }
    Component { id: spyComponent; SignalSpy {} }
    // The chat screen's window shortcuts must still fire while the field has the focus.
    property int clearShortcuts: 0
    property int escapes: 0
    Shortcut { sequence: "Ctrl+K"; onActivated: root.clearShortcuts += 1 }
    Shortcut { sequence: "Esc"; onActivated: root.escapes += 1 }
    Component { id: voiceComponent; FakeVoiceInput {} }

    TestCase {
        name: "ChatInput"
        when: windowShown

        function make(properties) {
            const input = createTemporaryObject(inputComponent, root, properties || {});
            const sends = createTemporaryObject(spyComponent, root, { target: input, signalName: "send" });
            input.focusField();
            tryVerify(() => input.fieldFocused);
            return { input: input, sends: sends };
        }

        function type(input, text) {
            input.textField.text = text;
            input.textField.cursorPosition = text.length;
        }

        function primaryIcon(input) {
            const button = findChild(input, "primaryButton");
            return findChild(button, "primarySpinner").visible ? "spinner" : button.iconName;
        }

        function test_sendKeys_data() {
            const E = SendKeyModeHolder.EnterToSend, C = SendKeyModeHolder.CtrlEnterToSend;
            return [
                { tag: "enter: Enter", mode: E, key: Qt.Key_Return, mods: Qt.NoModifier, sends: true },
                { tag: "enter: keypad Enter", mode: E, key: Qt.Key_Enter, mods: Qt.KeypadModifier, sends: true },
                { tag: "enter: Ctrl+Enter", mode: E, key: Qt.Key_Return, mods: Qt.ControlModifier, sends: true },
                { tag: "enter: Shift+Enter", mode: E, key: Qt.Key_Return, mods: Qt.ShiftModifier, sends: false },
                { tag: "ctrl: Enter", mode: C, key: Qt.Key_Return, mods: Qt.NoModifier, sends: false },
                { tag: "ctrl: Shift+Enter", mode: C, key: Qt.Key_Return, mods: Qt.ShiftModifier, sends: false },
                { tag: "ctrl: Ctrl+Enter", mode: C, key: Qt.Key_Return, mods: Qt.ControlModifier, sends: true },
                { tag: "ctrl: Meta+Enter", mode: C, key: Qt.Key_Return, mods: Qt.MetaModifier, sends: true },
                { tag: "ctrl: keypad Ctrl+Enter", mode: C, key: Qt.Key_Enter, mods: Qt.ControlModifier | Qt.KeypadModifier, sends: true },
            ];
        }

        function test_sendKeys(data) {
            const t = make({ sendKeyMode: data.mode });
            type(t.input, "  Hello\nthere \n");
            keyClick(data.key, data.mods);
            if (data.sends) {
                compare(t.sends.count, 1);
                compare(t.sends.signalArguments[0][0], "Hello\nthere");
                compare(t.input.text, "", "no line break left behind");
                tryVerify(() => t.input.fieldFocused, 1000, "the field keeps the focus");
            } else {
                compare(t.sends.count, 0);
                compare(t.input.text, "  Hello\nthere \n\n", "one line break at the cursor");
            }
            compare(t.input.shakeCount, 0);
        }

        function test_emptyTextShakes_data() {
            return [
                { tag: "enter mode, empty", mode: SendKeyModeHolder.EnterToSend, text: "", mods: Qt.NoModifier },
                { tag: "enter mode, blank", mode: SendKeyModeHolder.EnterToSend, text: " \n\t ", mods: Qt.NoModifier },
                { tag: "ctrl mode, blank", mode: SendKeyModeHolder.CtrlEnterToSend, text: "   ", mods: Qt.ControlModifier },
            ];
        }

        function test_emptyTextShakes(data) {
            const t = make({ sendKeyMode: data.mode });
            type(t.input, data.text);
            keyClick(Qt.Key_Return, data.mods);
            compare(t.sends.count, 0);
            compare(t.input.shakeCount, 1);
            compare(t.input.text, data.text);
        }

        function test_streamingRefusesAndStops() {
            const t = make({ isStreaming: true });
            const stops = createTemporaryObject(spyComponent, root, { target: t.input, signalName: "stopRequested" });
            verify(findChild(t.input, "thinkingRow").visible);
            type(t.input, "next question");
            keyClick(Qt.Key_Return);
            compare(t.sends.count, 0);
            compare(t.input.text, "next question", "the text waits in the field");
            compare(t.input.shakeCount, 0);
            compare(primaryIcon(t.input), "spinner");
            verify(!findChild(t.input, "primaryButton").enabled);
            mouseClick(findChild(t.input, "primaryButton"));
            compare(t.sends.count, 0);
            mouseClick(findChild(t.input, "stopButton"));
            compare(stops.count, 1);
            verify(t.input.fieldFocused, "the buttons leave the focus in the field");
            type(t.input, "  ");
            keyClick(Qt.Key_Return);
            compare(t.input.shakeCount, 1, "an empty field still shakes");

            t.input.isStreaming = false;
            tryVerify(() => findChild(t.input, "thinkingRow") === null, 1000, "the thinking row goes with the stream");
            type(t.input, "next question");
            keyClick(Qt.Key_Return);
            compare(t.sends.count, 1);
        }

        function test_mainButton() {
            const voice = createTemporaryObject(voiceComponent, root);
            const t = make({ voiceInput: voice });
            const requests = createTemporaryObject(spyComponent, root, { target: t.input, signalName: "voiceInputRequested" });
            const button = findChild(t.input, "primaryButton");
            compare(primaryIcon(t.input), "mic");
            mouseClick(button);
            compare(requests.count, 1);
            voice.isRecording = true;
            compare(primaryIcon(t.input), "stop");
            mouseClick(button);
            compare(requests.count, 2);
            voice.isRecording = false;
            voice.isTranscribing = true;
            compare(primaryIcon(t.input), "spinner");
            verify(!button.enabled);
            type(t.input, " typed ");
            compare(primaryIcon(t.input), "spinner");
            verify(button.enabled, "text can be sent while transcribing");
            voice.isTranscribing = false;
            compare(primaryIcon(t.input), "arrow_upward");
            mouseClick(button);
            compare(t.sends.count, 1);
            compare(t.sends.signalArguments[0][0], "typed");
            compare(requests.count, 2);
        }

        function test_dictationResults() {
            const voice = createTemporaryObject(voiceComponent, root);
            const t = make({ voiceInput: voice });
            voice.transcription = "open the settings";
            compare(t.input.text, "open the settings");
            compare(voice.clears, 1);
            type(t.input, "Please");
            voice.transcription = "and the sound";
            compare(t.input.text, "Please and the sound");
            compare(t.input.textField.cursorPosition, t.input.text.length);
            compare(voice.clears, 2);
            compare(t.sends.count, 0, "nothing is sent");

            const snack = findChild(t.input, "voiceErrorSnackBar");
            verify(!snack.visible);
            voice.error = "Microphone permission denied";
            verify(snack.visible);
            compare(findChild(snack, "voiceErrorText").text, "Microphone permission denied");
            mouseClick(findChild(snack, "dismissButton"));
            verify(!snack.visible);
        }

        function test_windowShortcutsPassTheField() {
            const t = make();
            type(t.input, "abc def");
            t.input.textField.cursorPosition = 3;
            keyClick(Qt.Key_K, Qt.ControlModifier);
            keyClick(Qt.Key_Escape);
            compare(root.clearShortcuts, 1);
            compare(root.escapes, 1);
            compare(t.input.text, "abc def", "Ctrl+K does not cut the line");
        }

        function test_autofocus() {
            const input = createTemporaryObject(inputComponent, root, { autofocus: true });
            tryVerify(() => input.fieldFocused);
        }

        function test_localisedThinkingRow_data() {
            return [
                { tag: "en", thinking: "AI is thinking...", stop: "Stop" },
                { tag: "fr", thinking: "L'IA réfléchit...", stop: "Arrêter" },
                { tag: "ar", thinking: "الذكاء الاصطناعي يفكر...", stop: "إيقاف" },
            ];
        }

        function test_localisedThinkingRow(data) {
            const t = make({ isStreaming: true });
            LanguageProvider.changeLanguage(data.tag);
            tryCompare(AppLocalizations, "localeName", data.tag);
            compare(findChild(t.input, "thinkingText").text, data.thinking);
            compare(findChild(t.input, "stopText").text, data.stop);
            LanguageProvider.changeLanguage("en");
            tryCompare(AppLocalizations, "localeName", "en");
        }
    }
}
