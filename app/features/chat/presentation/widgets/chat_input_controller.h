#pragma once

#include "features/chat/presentation/chat_holders.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace zarn {

// The decisions of the chat input bar, kept out of QML so they can be tested without a window:
// which key press sends under which send-key mode, when a send is refused or shakes the field, what
// the main button shows, how an attached resource and a dictated text join the composed text, and
// which voice-input errors reach the snack bar.
//
// QML binds `text` to its field and `isStreaming`, `sendKeyMode` and `voiceInput` to its inputs,
// forwards key presses to handleKey() and reacts to the signals; it never decides by itself.
class ChatInputController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setStreaming NOTIFY isStreamingChanged)
    // As the send-key holder gives it.
    Q_PROPERTY(zarn::SendKeyModeHolder::Mode sendKeyMode READ sendKeyMode WRITE setSendKeyMode NOTIFY sendKeyModeChanged)
    // The voice-input holder; may be null.
    Q_PROPERTY(zarn::VoiceInputHolder* voiceInput READ voiceInput WRITE setVoiceInput NOTIFY voiceInputChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY voiceStateChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY voiceStateChanged)
    Q_PROPERTY(zarn::ChatInputController::PrimaryButton primaryButton READ primaryButton NOTIFY primaryButtonChanged)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY primaryButtonChanged)
public:
    enum class KeyAction {
        PassToField,    // not ours: the field handles the key as usual
        SendMessage,    // the press sent (or tried to): swallow it
        InsertNewLine,  // insert a line break ourselves and swallow the press
        SwallowRepeat,  // swallow without effect (key repeat of a sending key)
    };
    Q_ENUM(KeyAction)

    // What the main button shows; the first matching row of the input's table decides.
    enum class PrimaryButton {
        StreamingSpinner,       // a reply streams: spinner, disabled
        SendWhileTranscribing,  // text while transcribing: spinner, sends
        Send,                   // arrow, sends
        TranscribingSpinner,    // spinner on the neutral background, disabled
        StopRecording,          // stop icon, stops dictation
        Microphone,             // starts dictation
    };
    Q_ENUM(PrimaryButton)

    explicit ChatInputController(QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool hasText() const { return m_hasText; }
    bool isStreaming() const { return m_isStreaming; }
    void setStreaming(bool streaming);
    SendKeyModeHolder::Mode sendKeyMode() const
    {
        return m_ctrlEnterToSend ? SendKeyModeHolder::CtrlEnterToSend : SendKeyModeHolder::EnterToSend;
    }
    void setSendKeyMode(SendKeyModeHolder::Mode mode);
    VoiceInputHolder* voiceInput() const { return m_voiceInput; }
    void setVoiceInput(VoiceInputHolder* voiceInput);
    bool isRecording() const { return m_isRecording; }
    bool isTranscribing() const { return m_isTranscribing; }
    PrimaryButton primaryButton() const;
    bool primaryEnabled() const;

    // The decision for one key press (Qt key code and modifiers). `preeditText` is the field's text
    // still being composed by an input method: while there is some, Enter belongs to the composition.
    static KeyAction decideKey(bool ctrlEnterToSend, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                               const QString& preeditText);
    // Handles a key press of the field: sends through submit() when the press sends, emits
    // newLineRequested() when it makes a line break. True when the press is used up.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat, const QString& preeditText);
    // A send attempt with the current text: an empty text shakes, a streaming reply refuses, anything
    // else is sent trimmed (sendRequested) and the field is to be cleared (clearRequested).
    Q_INVOKABLE void submit();
    // The main button was pressed: sends, or asks for dictation, as the button shows.
    Q_INVOKABLE void pressPrimary();
    // A resource chosen in the picker joins the text as a markdown link (textReplaced); nothing is sent.
    Q_INVOKABLE void attachResource(const QString& name, const QString& uri);

    // The composed text after attaching a resource.
    static QString textWithResource(const QString& text, const QString& name, const QString& uri);
    // The composed text after a dictation result.
    static QString textWithTranscription(const QString& text, const QString& transcription);

Q_SIGNALS:
    void textChanged();
    void hasTextChanged();
    void isStreamingChanged();
    void sendKeyModeChanged();
    void voiceInputChanged();
    void voiceStateChanged();
    void primaryButtonChanged();

    void sendRequested(const QString& text);
    void clearRequested();
    void shakeRequested();
    void newLineRequested();
    void voiceInputRequested();
    // The field's text is to become `text` with the cursor at its end.
    void textReplaced(const QString& text);
    // A new voice-input error to show until dismissed.
    void voiceErrorRaised(const QString& message);

private:
    void readVoiceInput();
    void updatePrimary(PrimaryButton before, bool enabledBefore);

    QString m_text;
    bool m_hasText = false;
    bool m_isStreaming = false;
    bool m_ctrlEnterToSend = false;
    QPointer<VoiceInputHolder> m_voiceInput;
    bool m_isRecording = false;
    bool m_isTranscribing = false;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastTranscription;
};

}  // namespace zarn
