// The chat input's decisions without a window: the send-key table (input-method composition and key
// repeat included), trimming, refusals and shakes, the main button, attach and dictation texts, and
// which voice-input changes reach the field and the snack bar.
#include "core/services/service_locator.h"
#include "features/chat/presentation/widgets/chat_input_controller.h"

#include "core/logging/logger_service.h"
#include "log_capture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;
using Action = ChatInputController::KeyAction;
using Button = ChatInputController::PrimaryButton;

// A stand-in for the voice-input holder whose state a test sets field by field.
class FakeVoice : public VoiceInputHolder {
    Q_OBJECT
public:
    // The flags and texts are public on purpose. Writing one directly changes the state silently,
    // while the matching setter also emits stateChanged, so a test can prepare state unseen or
    // fold two changes into one signal.
    bool recording = false;
    bool transcribing = false;
    // An unset optional means there is no error or transcription at all. The text getters return
    // an empty string in that case too, so only the has... methods tell "none" from "present but
    // empty".
    std::optional<QString> error;
    std::optional<QString> transcription;
    int clears = 0;

    bool isRecording() const override { return recording; }
    bool isTranscribing() const override { return transcribing; }
    QString errorText() const override { return error.value_or(QString()); }
    bool hasError() const override { return error.has_value(); }
    QString transcriptionText() const override { return transcription.value_or(QString()); }
    bool hasTranscription() const override { return transcription.has_value(); }
    // Does nothing, because the tests watch the controller's voiceInputRequested signal and set
    // the recording state themselves.
    void toggle() override {}
    // Counts the call before going through setTranscription, which emits stateChanged once more.
    // In dictationResults the controller clears while the first stateChanged is still being
    // delivered, so this signal arrives nested inside the other and finds no transcription left.
    void clearTranscription() override
    {
        ++clears;
        setTranscription(std::nullopt);
    }

    void setRecording(bool on)
    {
        recording = on;
        Q_EMIT stateChanged();
    }
    void setTranscribing(bool on)
    {
        transcribing = on;
        Q_EMIT stateChanged();
    }
    // Emits even when the text is unchanged. dictationResults relies on this to deliver the same
    // error twice and see it reported once.
    void setError(const std::optional<QString>& text)
    {
        error = text;
        Q_EMIT stateChanged();
    }
    void setTranscription(const std::optional<QString>& text)
    {
        transcription = text;
        Q_EMIT stateChanged();
    }
};

// Qt Test runs each private slot as a test, and a slot with a _data partner once per row. Every
// test builds its own controller, so no state carries over between rows.
class TestChatInputController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once, before the first test, so console output is off for the whole run.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void keyDecision_data()
    {
        // Values in a row must follow the order and the exact types of these columns, and each
        // QFETCH must use the same name and type.
        QTest::addColumn<SendKeyModeHolder::Mode>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<Action>("expected");
        const auto enter = SendKeyModeHolder::EnterToSend;
        const auto ctrl = SendKeyModeHolder::CtrlEnterToSend;
        // Held as plain ints so that a combination such as control | shift is still an int and
        // matches the "modifiers" column; a Qt::KeyboardModifiers value would be a different type.
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, control = Qt::ControlModifier,
                  meta = Qt::MetaModifier, keypad = Qt::KeypadModifier;
        QTest::newRow("enter: Enter sends") << enter << int(Qt::Key_Return) << none << false << QString() << Action::SendMessage;
        // The keypad key has its own key code and also carries KeypadModifier, so the decision
        // must not treat a non-zero modifier mask as a chord.
        QTest::newRow("enter: keypad Enter sends") << enter << int(Qt::Key_Enter) << keypad << false << QString() << Action::SendMessage;
        QTest::newRow("enter: Shift+Enter new line") << enter << int(Qt::Key_Return) << shift << false << QString() << Action::InsertNewLine;
        QTest::newRow("enter: Ctrl+Enter sends") << enter << int(Qt::Key_Return) << control << false << QString() << Action::SendMessage;
        QTest::newRow("enter: Meta+Enter sends") << enter << int(Qt::Key_Return) << meta << false << QString() << Action::SendMessage;
        // Shift wins over Ctrl in this mode: Ctrl+Enter alone sends, but with Shift added it
        // breaks the line.
        QTest::newRow("enter: Ctrl+Shift+Enter new line") << enter << int(Qt::Key_Return) << (control | shift) << false << QString() << Action::InsertNewLine;
        // Non-empty preedit text means an input method is still composing. Enter then belongs to
        // the composition, and handling it here would send a half-finished word.
        QTest::newRow("enter: composing") << enter << int(Qt::Key_Return) << none << false << QStringLiteral("にほ") << Action::PassToField;
        // A held key is used up without any signal. Sending on repeats would fire again and again,
        // and passing them on would let the field act on them.
        QTest::newRow("enter: key repeat") << enter << int(Qt::Key_Return) << none << true << QString() << Action::SwallowRepeat;
        QTest::newRow("enter: other key") << enter << int(Qt::Key_A) << control << false << QString() << Action::PassToField;
        QTest::newRow("ctrl: Enter new line") << ctrl << int(Qt::Key_Return) << none << false << QString() << Action::InsertNewLine;
        // The keypad bit must not be mistaken for Ctrl, so this stays a new line.
        QTest::newRow("ctrl: keypad Enter new line") << ctrl << int(Qt::Key_Enter) << keypad << false << QString() << Action::InsertNewLine;
        QTest::newRow("ctrl: Shift+Enter new line") << ctrl << int(Qt::Key_Return) << shift << false << QString() << Action::InsertNewLine;
        QTest::newRow("ctrl: Ctrl+Enter sends") << ctrl << int(Qt::Key_Return) << control << false << QString() << Action::SendMessage;
        QTest::newRow("ctrl: Meta+Enter sends") << ctrl << int(Qt::Key_Return) << meta << false << QString() << Action::SendMessage;
        QTest::newRow("ctrl: keypad Ctrl+Enter sends") << ctrl << int(Qt::Key_Enter) << (control | keypad) << false << QString() << Action::SendMessage;
        // Composition also comes before the explicit send chord.
        QTest::newRow("ctrl: Ctrl+Enter composing") << ctrl << int(Qt::Key_Return) << control << false << QStringLiteral("a") << Action::PassToField;
    }

    // Each row also goes through handleKey on a field holding text: exactly the sends it decides.
    void keyDecision()
    {
        QFETCH(SendKeyModeHolder::Mode, mode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, preedit);
        QFETCH(Action, expected);
        // Checks the static decision by itself first. A failing QCOMPARE leaves the function, so
        // the controller part below runs only for rows whose decision is right.
        QCOMPARE(ChatInputController::decideKey(mode == SendKeyModeHolder::CtrlEnterToSend, key,
                                                Qt::KeyboardModifiers(modifiers), autoRepeat, preedit),
                 expected);

        ChatInputController controller;
        controller.setSendKeyMode(mode);
        // Not blank, so a send never turns into a shake. The white space at both ends must go
        // while the inner line break and the space after it stay, giving "Hello\n there".
        controller.setText(QStringLiteral("  Hello\n there \n"));
        QSignalSpy sends(&controller, &ChatInputController::sendRequested);
        QSignalSpy newLines(&controller, &ChatInputController::newLineRequested);
        QSignalSpy shakes(&controller, &ChatInputController::shakeRequested);
        const bool used = controller.handleKey(key, modifiers, autoRepeat, preedit);
        // The return value tells the caller whether the key was used up. A swallowed repeat
        // returns true although no signal follows; only PassToField returns false.
        QCOMPARE(used, expected != Action::PassToField);
        QCOMPARE(sends.size(), expected == Action::SendMessage ? 1 : 0);
        if (!sends.isEmpty())
            QCOMPARE(sends.first().first().toString(), QStringLiteral("Hello\n there"));
        QCOMPARE(newLines.size(), expected == Action::InsertNewLine ? 1 : 0);
        QCOMPARE(shakes.size(), 0);
    }

    void submit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<QString>("sent");  // empty: nothing sent
        QTest::addColumn<int>("shakes");
        QTest::newRow("trimmed") << QStringLiteral(" \n hi there\t\n") << false << QStringLiteral("hi there") << 0;
        QTest::newRow("empty shakes") << QString() << false << QString() << 1;
        QTest::newRow("blank shakes") << QStringLiteral(" \n\t ") << false << QString() << 1;
        // Text submitted during streaming is refused quietly: no send, no clear and no shake, so
        // the draft stays in the field.
        QTest::newRow("streaming keeps the text") << QStringLiteral("hi") << true << QString() << 0;
        // Blank text shakes even while streaming, so the blank check has to come before the
        // streaming check.
        QTest::newRow("streaming blank still shakes") << QStringLiteral("  ") << true << QString() << 1;
    }

    void submit()
    {
        QFETCH(QString, text);
        QFETCH(bool, streaming);
        QFETCH(QString, sent);
        QFETCH(int, shakes);
        ChatInputController controller;
        controller.setText(text);
        controller.setStreaming(streaming);
        QSignalSpy sends(&controller, &ChatInputController::sendRequested);
        QSignalSpy clears(&controller, &ChatInputController::clearRequested);
        QSignalSpy shakeSpy(&controller, &ChatInputController::shakeRequested);
        controller.submit();
        QCOMPARE(sends.size(), sent.isEmpty() ? 0 : 1);
        // A clear must come with a send and never without one, or a refused message would be lost
        // from the field.
        QCOMPARE(clears.size(), sends.size());
        if (!sent.isEmpty())
            QCOMPARE(sends.first().first().toString(), sent);
        QCOMPARE(shakeSpy.size(), shakes);
    }

    void primaryButton_data()
    {
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("transcribing");
        QTest::addColumn<Button>("button");
        QTest::addColumn<QString>("press");  // "send", "voice" or "" (disabled)
        // With every flag set, streaming decides. The rows below fix the rest of the order: text
        // comes before transcribing or recording, and the microphone is left for when nothing else
        // applies.
        QTest::newRow("streaming wins") << true << true << true << true << Button::StreamingSpinner << QString();
        QTest::newRow("text while transcribing") << true << false << false << true << Button::SendWhileTranscribing << QStringLiteral("send");
        // Recording is on here, yet typed text makes the button send instead of stopping the
        // recording.
        QTest::newRow("text") << true << false << true << false << Button::Send << QStringLiteral("send");
        QTest::newRow("transcribing") << false << false << false << true << Button::TranscribingSpinner << QString();
        QTest::newRow("recording") << false << false << true << false << Button::StopRecording << QStringLiteral("voice");
        QTest::newRow("idle") << false << false << false << false << Button::Microphone << QStringLiteral("voice");
    }

    void primaryButton()
    {
        QFETCH(bool, hasText);
        QFETCH(bool, streaming);
        QFETCH(bool, recording);
        QFETCH(bool, transcribing);
        QFETCH(Button, button);
        QFETCH(QString, press);
        FakeVoice voice;
        // Set directly, as the holder is not attached yet and nobody needs a signal.
        voice.recording = recording;
        voice.transcribing = transcribing;
        ChatInputController controller;
        controller.setVoiceInput(&voice);
        controller.setStreaming(streaming);
        // Three spaces rather than an empty string, so these rows also show that white space alone
        // does not count as text.
        controller.setText(hasText ? QStringLiteral("hi") : QStringLiteral("   "));
        QCOMPARE(controller.primaryButton(), button);
        QCOMPARE(controller.primaryEnabled(), !press.isEmpty());
        QSignalSpy sends(&controller, &ChatInputController::sendRequested);
        QSignalSpy voiceRequests(&controller, &ChatInputController::voiceInputRequested);
        // Pressed for disabled rows too: with an empty "press" both counts below must stay 0, so
        // the press itself has to respect the disabled state.
        controller.pressPrimary();
        QCOMPARE(sends.size(), press == QLatin1String("send") ? 1 : 0);
        QCOMPARE(voiceRequests.size(), press == QLatin1String("voice") ? 1 : 0);
    }

    void primaryButtonFollowsTheHolder()
    {
        // Declared before the controller and so destroyed after it, which keeps the pointer given
        // to setVoiceInput valid for the controller's whole life.
        FakeVoice voice;
        ChatInputController controller;
        controller.setVoiceInput(&voice);
        QSignalSpy changes(&controller, &ChatInputController::primaryButtonChanged);
        voice.setRecording(true);
        QCOMPARE(controller.primaryButton(), Button::StopRecording);
        // Cleared without a signal so that recording turns into transcribing in one step.
        // setRecording(false) would pass through the idle microphone state and upset the count of
        // 2 below.
        voice.recording = false;
        voice.setTranscribing(true);
        QCOMPARE(controller.primaryButton(), Button::TranscribingSpinner);
        QVERIFY(!controller.primaryEnabled());
        QCOMPARE(changes.size(), 2);
    }

    void attachText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString link = QStringLiteral("\n\nContext: [notes.md](demo://resource/static/document/notes.md)");
        // Only a truly empty field gets the default request in front of the link.
        QTest::newRow("empty field") << QString() << QStringLiteral("Analyze this resource:") + link;
        // Unlike submit, attaching does not trim: two spaces count as text and stay before the
        // link.
        QTest::newRow("spaces only are kept") << QStringLiteral("  ") << QStringLiteral("  ") + link;
        QTest::newRow("text kept as typed") << QStringLiteral("Summarise \n") << QStringLiteral("Summarise \n") + link;
    }

    void attachText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ChatInputController controller;
        controller.setText(text);
        QSignalSpy replaced(&controller, &ChatInputController::textReplaced);
        QSignalSpy sends(&controller, &ChatInputController::sendRequested);
        controller.attachResource(QStringLiteral("notes.md"), QStringLiteral("demo://resource/static/document/notes.md"));
        QCOMPARE(replaced.size(), 1);
        // The signal carries the complete new field text, not just the added part.
        QCOMPARE(replaced.first().first().toString(), expected);
        QCOMPARE(sends.size(), 0);
    }

    void dictationResults()
    {
        FakeVoice voice;
        voice.setTranscription(QStringLiteral("left over"));  // from before the input appeared: not news
        ChatInputController controller;
        controller.setVoiceInput(&voice);
        QSignalSpy replaced(&controller, &ChatInputController::textReplaced);
        QSignalSpy errors(&controller, &ChatInputController::voiceErrorRaised);
        // Attaching the holder neither inserts nor clears the transcription that was already
        // there.
        QCOMPARE(voice.clears, 0);

        voice.setTranscription(QStringLiteral("open the settings"));
        QCOMPARE(replaced.size(), 1);
        // takeFirst also empties the spy, so the later checks count from zero again.
        QCOMPARE(replaced.takeFirst().first().toString(), QStringLiteral("open the settings"));
        QCOMPARE(voice.clears, 1);
        QVERIFY(!voice.hasTranscription());

        // Tells the controller what the field now holds. The next dictation is added after it with
        // a single space between.
        controller.setText(QStringLiteral("Please"));
        voice.setTranscription(QStringLiteral("open the settings"));  // the same text again after a clear
        QCOMPARE(replaced.takeFirst().first().toString(), QStringLiteral("Please open the settings"));
        QCOMPARE(voice.clears, 2);

        voice.setTranscription(QStringLiteral("  "));  // silence adds nothing but is taken
        QCOMPARE(replaced.size(), 0);
        QCOMPARE(voice.clears, 3);

        voice.setError(QStringLiteral("Microphone permission denied"));
        // The holder signals twice but the error text has not changed, so it is raised once.
        voice.setError(QStringLiteral("Microphone permission denied"));
        QCOMPARE(errors.size(), 1);
        voice.setError(QStringLiteral("Recording file not found"));
        // Dropping the error makes the controller forget it, so the same text counts as new
        // afterwards: 1 for the permission error, 1 for the missing file and 1 for its return make
        // 3.
        voice.setError(std::nullopt);
        voice.setError(QStringLiteral("Recording file not found"));
        QCOMPARE(errors.size(), 3);
        QCOMPARE(errors.last().first().toString(), QStringLiteral("Recording file not found"));
    }

    void slashLogsOnce()
    {
        LogCapture capture;
        ChatInputController controller;
        controller.setText(QStringLiteral("/"));
        controller.setText(QStringLiteral("/h"));
        controller.setText(QStringLiteral(" /"));
        // One message over all three edits: typing on from "/" to "/h" does not log again, and
        // neither does a slash behind a leading space.
        QCOMPARE(capture.messages().count(QStringLiteral("⚡ Slash command initiated")), 1);
        QVERIFY(controller.hasText());
    }
};

// Runs with a core application only, so no display is needed. The .moc include has to follow
// because the Q_OBJECT classes are defined in this .cpp.
QTEST_GUILESS_MAIN(TestChatInputController)
#include "test_chat_input_controller.moc"
