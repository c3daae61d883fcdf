/*
 * Keeps the state behind the chat input bar and turns each change into signals. The setters and
 * readVoiceInput() store a new value, announce it, and pass updatePrimary() a snapshot of the main
 * button taken before the change. Key presses go through handleKey() to decideKey(); a sending key
 * and a sending button both end in submit(). The composed text is not rewritten here: textReplaced
 * and clearRequested ask the field to change, and m_text follows only through setText().
 */
#include "chat_input_controller.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"

namespace zarn {

ChatInputController::ChatInputController(QObject* parent) : QObject(parent) {}

void ChatInputController::setText(const QString& text)
{
    // Writing the same text back stops here, so a field bound in both directions does not loop.
    if (text == m_text)
        return;
    const PrimaryButton before = primaryButton();
    const bool enabledBefore = primaryEnabled();
    m_text = text;
    Q_EMIT textChanged();
    if (m_text == QLatin1String("/"))
        serviceLocator().get<LoggerService>().debug(QStringLiteral("⚡ Slash command initiated"));
    // The main button depends on m_hasText, not on m_text itself: going from "a" to "ab" changes
    // neither. Spaces alone count as no text, the same test submit() applies.
    const bool hasText = !m_text.trimmed().isEmpty();
    if (hasText != m_hasText) {
        m_hasText = hasText;
        Q_EMIT hasTextChanged();
    }
    updatePrimary(before, enabledBefore);
}

void ChatInputController::setStreaming(bool streaming)
{
    if (streaming == m_isStreaming)
        return;
    const PrimaryButton before = primaryButton();
    const bool enabledBefore = primaryEnabled();
    m_isStreaming = streaming;
    Q_EMIT isStreamingChanged();
    updatePrimary(before, enabledBefore);
}

void ChatInputController::setSendKeyMode(SendKeyModeHolder::Mode mode)
{
    // Reduced to one flag, so any mode other than CtrlEnterToSend behaves as EnterToSend.
    const bool ctrl = mode == SendKeyModeHolder::CtrlEnterToSend;
    if (ctrl == m_ctrlEnterToSend)
        return;
    m_ctrlEnterToSend = ctrl;
    Q_EMIT sendKeyModeChanged();
}

void ChatInputController::setVoiceInput(VoiceInputHolder* voiceInput)
{
    if (voiceInput == m_voiceInput)
        return;
    // Without this, a replaced holder would still trigger readVoiceInput(). The QPointer reads
    // null once the holder is destroyed, and then there is nothing left to disconnect.
    if (m_voiceInput)
        disconnect(m_voiceInput, nullptr, this, nullptr);
    m_voiceInput = voiceInput;
    if (voiceInput)
        connect(voiceInput, &VoiceInputHolder::stateChanged, this, &ChatInputController::readVoiceInput);
    // Only changes after this point count as news: a result or an error already there when the
    // input appears was meant for an earlier one.
    m_lastError.reset();
    m_lastTranscription.reset();
    if (voiceInput) {
        if (voiceInput->hasError())
            m_lastError = voiceInput->errorText();
        if (voiceInput->hasTranscription())
            m_lastTranscription = voiceInput->transcriptionText();
    }
    Q_EMIT voiceInputChanged();
    const PrimaryButton before = primaryButton();
    const bool enabledBefore = primaryEnabled();
    // No holder means neither recording nor transcribing, so taking it away during a recording
    // turns StopRecording back into Microphone.
    m_isRecording = voiceInput && voiceInput->isRecording();
    m_isTranscribing = voiceInput && voiceInput->isTranscribing();
    Q_EMIT voiceStateChanged();
    updatePrimary(before, enabledBefore);
}

void ChatInputController::readVoiceInput()
{
    VoiceInputHolder* voice = m_voiceInput;
    if (!voice)
        return;
    const PrimaryButton before = primaryButton();
    const bool enabledBefore = primaryEnabled();
    const bool recording = voice->isRecording();
    const bool transcribing = voice->isTranscribing();
    if (recording != m_isRecording || transcribing != m_isTranscribing) {
        m_isRecording = recording;
        m_isTranscribing = transcribing;
        Q_EMIT voiceStateChanged();
        updatePrimary(before, enabledBefore);
    }

    // The last-seen values are stored before anything is emitted: clearing the transcription below
    // comes straight back here.
    std::optional<QString> error;
    if (voice->hasError())
        error = voice->errorText();
    // An error counts as new only when it differs from the last one seen. Further state changes
    // with the same message stay quiet, but once the error has been seen cleared, m_lastError is
    // empty and the same message is raised again.
    const bool newError = error && error != m_lastError;
    m_lastError = error;

    std::optional<QString> transcription;
    if (voice->hasTranscription())
        transcription = voice->transcriptionText();
    const bool newTranscription = transcription && transcription != m_lastTranscription;
    m_lastTranscription = transcription;

    if (newError)
        Q_EMIT voiceErrorRaised(*error);
    if (newTranscription) {
        // A silent recording transcribes to nothing; it leaves the field as it was.
        if (!transcription->trimmed().isEmpty())
            Q_EMIT textReplaced(textWithTranscription(m_text, *transcription));
        // Checked again because a handler of the signals above may have replaced or destroyed the
        // holder. Clearing also happens for a silent result, and it empties m_lastTranscription on
        // the way back through here, so dictating the same words twice adds them twice.
        if (m_voiceInput)
            m_voiceInput->clearTranscription();
    }
}

// The order of the tests is the rule: streaming hides everything else, and text comes before
// recording. With text in the field during a recording the button is Send; with the field empty it
// is StopRecording.
ChatInputController::PrimaryButton ChatInputController::primaryButton() const
{
    if (m_isStreaming)
        return PrimaryButton::StreamingSpinner;
    if (m_hasText && m_isTranscribing)
        return PrimaryButton::SendWhileTranscribing;
    if (m_hasText)
        return PrimaryButton::Send;
    if (m_isTranscribing)
        return PrimaryButton::TranscribingSpinner;
    if (m_isRecording)
        return PrimaryButton::StopRecording;
    return PrimaryButton::Microphone;
}

// Derived from primaryButton() alone, which is why one signal can serve both properties.
bool ChatInputController::primaryEnabled() const
{
    const PrimaryButton button = primaryButton();
    return button != PrimaryButton::StreamingSpinner && button != PrimaryButton::TranscribingSpinner;
}

// Call it after the fields have changed, with values read before. Setting streaming while there is
// text goes from Send to StreamingSpinner and emits; typing during streaming is StreamingSpinner
// before and after, so nothing is emitted.
void ChatInputController::updatePrimary(PrimaryButton before, bool enabledBefore)
{
    if (before != primaryButton() || enabledBefore != primaryEnabled())
        Q_EMIT primaryButtonChanged();
}

ChatInputController::KeyAction ChatInputController::decideKey(bool ctrlEnterToSend, int key,
                                                              Qt::KeyboardModifiers modifiers, bool autoRepeat,
                                                              const QString& preeditText)
{
    // Return on the main block and Enter on the keypad are the same key here.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return KeyAction::PassToField;
    // An input method that is still composing uses Enter to commit its text: never a send.
    if (!preeditText.isEmpty())
        return KeyAction::PassToField;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // On macOS Qt reports Command as ControlModifier and Control as MetaModifier, so either one
    // counts.
    const bool ctrlOrMeta = modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
    // With Enter to send, only Shift prevents sending, so Ctrl+Enter sends too. In the other mode
    // plain Enter and Shift+Enter break the line, while Ctrl+Shift+Enter sends.
    const bool sends = ctrlEnterToSend ? ctrlOrMeta : !shift;
    // Decided before autoRepeat is looked at, so holding a line-break key keeps adding lines.
    if (!sends)
        return KeyAction::InsertNewLine;
    // Holding the key down is still one press: its repeats neither send again nor shake.
    return autoRepeat ? KeyAction::SwallowRepeat : KeyAction::SendMessage;
}

bool ChatInputController::handleKey(int key, int modifiers, bool autoRepeat, const QString& preeditText)
{
    switch (decideKey(m_ctrlEnterToSend, key, Qt::KeyboardModifiers(modifiers), autoRepeat, preeditText)) {
    case KeyAction::PassToField:
        return false;
    // The press is used up even when submit() shakes or refuses; otherwise the field would add a
    // line break.
    case KeyAction::SendMessage:
        submit();
        return true;
    case KeyAction::InsertNewLine:
        Q_EMIT newLineRequested();
        return true;
    case KeyAction::SwallowRepeat:
        return true;
    }
    return false;
}

void ChatInputController::submit()
{
    const QString trimmed = m_text.trimmed();
    // Tested before streaming, so an empty field shakes even while a reply streams.
    if (trimmed.isEmpty()) {
        Q_EMIT shakeRequested();
        return;
    }
    // While a reply streams the text stays where it is, to be sent later.
    if (m_isStreaming)
        return;
    // `trimmed` is a separate string, and the send goes out before the clear, so emptying the
    // field cannot affect what is sent.
    Q_EMIT sendRequested(trimmed);
    Q_EMIT clearRequested();
}

void ChatInputController::pressPrimary()
{
    switch (primaryButton()) {
    case PrimaryButton::Send:
    case PrimaryButton::SendWhileTranscribing:
        submit();
        break;
    // Both raise the same signal, which does not say whether to start or stop; the receiver has to
    // know if a recording is running.
    case PrimaryButton::StopRecording:
    case PrimaryButton::Microphone:
        Q_EMIT voiceInputRequested();
        break;
    case PrimaryButton::StreamingSpinner:
    case PrimaryButton::TranscribingSpinner:
        break;
    }
}

void ChatInputController::attachResource(const QString& name, const QString& uri)
{
    Q_EMIT textReplaced(textWithResource(m_text, name, uri));
}

QString ChatInputController::textWithResource(const QString& text, const QString& name, const QString& uri)
{
    // With an empty text, name "a.txt" and uri "x:1" give "Analyze this resource:", a blank line,
    // then "Context: [a.txt](x:1)". Otherwise the user's text takes the place of the first phrase.
    const QString context = QStringLiteral("\n\nContext: [") + name + QStringLiteral("](") + uri + QStringLiteral(")");
    return text.isEmpty() ? QStringLiteral("Analyze this resource:") + context : text + context;
}

QString ChatInputController::textWithTranscription(const QString& text, const QString& transcription)
{
    return text.isEmpty() ? transcription : text + QLatin1Char(' ') + transcription;
}

}  // namespace zarn
