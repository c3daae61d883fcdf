#pragma once

// What the chat's views see of their state holders: typed views that the real holders implement
// (ChatNotifier, SendKeyModeNotifier, VoiceInputNotifier) and that a view can be handed a fake of.

#include "core/state/state_notifier.h"
#include "features/chat/presentation/models/message_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zarn {

// The conversation holder ("ChatProvider"): the messages and the exchange's flags, each with its own
// change signal, and the screen's operations.
class ChatHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The conversation holder is ChatProvider")
    Q_PROPERTY(zarn::MessageListModel* messages READ messageModel CONSTANT)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool isGeneratingSummary READ isGeneratingSummary NOTIFY isGeneratingSummaryChanged)
    Q_PROPERTY(QString summaryGeneratingForMessageId READ summaryGeneratingForMessageId NOTIFY
                   summaryGeneratingForMessageIdChanged)
    Q_PROPERTY(QString currentConversationId READ currentConversationId NOTIFY currentConversationIdChanged)
    Q_PROPERTY(bool hasConversationId READ hasConversationId NOTIFY currentConversationIdChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY messageCountChanged)
    // The provider never changes (always the one model service).
    Q_PROPERTY(int providerIndex READ providerIndex CONSTANT)
public:
    using QObject::QObject;

    virtual MessageListModel* messageModel() const = 0;
    virtual bool isStreaming() const = 0;
    virtual QString errorText() const = 0;
    virtual bool hasError() const = 0;
    virtual bool isGeneratingSummary() const = 0;
    virtual QString summaryGeneratingForMessageId() const = 0;
    virtual QString currentConversationId() const = 0;
    virtual bool hasConversationId() const = 0;
    virtual int messageCount() const = 0;
    virtual int providerIndex() const = 0;

    // Sends a message (refused while an exchange runs).
    Q_INVOKABLE virtual void send(const QString& text) = 0;
    // Ends the exchange that runs.
    Q_INVOKABLE virtual void stop() = 0;
    Q_INVOKABLE virtual void clear() = 0;
    // Deletes the conversation; also ends a reply still streaming.
    Q_INVOKABLE virtual void requestDeleteConversation() = 0;
    Q_INVOKABLE virtual void startTestToolCall() = 0;

Q_SIGNALS:
    void isStreamingChanged();
    void errorChanged();
    void isGeneratingSummaryChanged();
    void summaryGeneratingForMessageIdChanged();
    void currentConversationIdChanged();
    void messageCountChanged();
    void conversationDeleted();
};

// The send-key choice ("SendKeyModeProvider").
class SendKeyModeHolder : public StateNotifierBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The send-key choice is SendKeyModeProvider")
    Q_PROPERTY(zarn::SendKeyModeHolder::Mode mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(bool ctrlEnterToSend READ isCtrlEnterToSend NOTIFY stateChanged)
public:
    // Which key sends a chat message.
    enum Mode : int {
        EnterToSend,      // Enter sends; Shift+Enter starts a new line
        CtrlEnterToSend,  // Ctrl+Enter (or Meta+Enter) sends; Enter alone starts a new line
    };
    Q_ENUM(Mode)

    using StateNotifierBase::StateNotifierBase;

    virtual Mode mode() const = 0;
    bool isCtrlEnterToSend() const { return mode() == CtrlEnterToSend; }
    Q_INVOKABLE virtual void chooseMode(zarn::SendKeyModeHolder::Mode mode) = 0;
};

// Dictation for the chat input ("VoiceInputProvider").
class VoiceInputHolder : public StateNotifierBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dictation holder is VoiceInputProvider")
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString transcription READ transcriptionText NOTIFY transcriptionChanged)
    Q_PROPERTY(bool hasTranscription READ hasTranscription NOTIFY hasTranscriptionChanged)
public:
    using StateNotifierBase::StateNotifierBase;

    virtual bool isRecording() const = 0;
    virtual bool isTranscribing() const = 0;
    virtual QString errorText() const = 0;
    virtual bool hasError() const = 0;
    virtual QString transcriptionText() const = 0;
    virtual bool hasTranscription() const = 0;

    // Starts or stops the recording (not awaited).
    Q_INVOKABLE virtual void toggle() = 0;
    // The chat input took the transcription.
    Q_INVOKABLE virtual void clearTranscription() = 0;

Q_SIGNALS:
    // Each with `stateChanged`, when its property's value changed.
    void isRecordingChanged();
    void isTranscribingChanged();
    void errorChanged();
    void hasErrorChanged();
    void transcriptionChanged();
    void hasTranscriptionChanged();
};

}  // namespace zarn
