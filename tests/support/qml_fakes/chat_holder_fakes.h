#pragma once

// Fakes of the chat's state holders for the Qt Quick and screenshot tests (module Zarn.TestFakes):
// each implements the view the screens are typed with, lets a test set its state, and records
// every operation asked of it.

#include "features/chat/presentation/chat_holders.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace zarn::testing {

class FakeChat : public ChatHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(QString error READ errorText WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool isGeneratingSummary READ isGeneratingSummary WRITE setGeneratingSummary NOTIFY
                   isGeneratingSummaryChanged)
    Q_PROPERTY(QString currentConversationId READ currentConversationId WRITE setConversationId NOTIFY
                   currentConversationIdChanged)
    // Every call in order: "send:<text>", "stop", "clear", "delete", "testToolCall".
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
    // The texts sent, in order.
    Q_PROPERTY(QStringList sent READ sent NOTIFY callsChanged)
public:
    explicit FakeChat(QObject* parent = nullptr);

    MessageListModel* messageModel() const override { return m_messages; }
    bool isStreaming() const override { return m_streaming; }
    QString errorText() const override { return m_error; }
    bool hasError() const override { return !m_error.isEmpty(); }
    bool isGeneratingSummary() const override { return m_generatingSummary; }
    QString summaryGeneratingForMessageId() const override { return {}; }
    QString currentConversationId() const override { return m_conversationId; }
    bool hasConversationId() const override { return !m_conversationId.isEmpty(); }
    int messageCount() const override { return m_messages->rowCount(); }
    int providerIndex() const override { return 0; }

    void send(const QString& text) override;
    void stop() override;
    void clear() override;
    // Ends a streaming reply itself, as the real holder does.
    void requestDeleteConversation() override;
    void startTestToolCall() override;

    void setStreaming(bool streaming);
    void setError(const QString& error);
    void setGeneratingSummary(bool generating);
    void setConversationId(const QString& id);
    QStringList calls() const { return m_calls; }
    QStringList sent() const { return m_sent; }

    // `count` messages "Message <i>", user and assistant in turn, with the ids "m<i>".
    Q_INVOKABLE void fill(int count);

Q_SIGNALS:
    void callsChanged();

private:
    void record(const QString& call);

    MessageListModel* m_messages;
    bool m_streaming = false;
    QString m_error;
    bool m_generatingSummary = false;
    QString m_conversationId;
    QStringList m_calls;
    QStringList m_sent;
};

class FakeSendKeyMode : public SendKeyModeHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::SendKeyModeHolder::Mode mode READ mode WRITE chooseMode NOTIFY stateChanged)
    // Every mode chosen, in order.
    Q_PROPERTY(QList<int> chosen READ chosen NOTIFY stateChanged)
public:
    using SendKeyModeHolder::SendKeyModeHolder;

    Mode mode() const override { return m_mode; }
    void chooseMode(zarn::SendKeyModeHolder::Mode mode) override;
    QList<int> chosen() const { return m_chosen; }

private:
    Mode m_mode = EnterToSend;
    QList<int> m_chosen;
};

class FakeVoiceInput : public VoiceInputHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY stateChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing WRITE setTranscribing NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText WRITE setError NOTIFY stateChanged)
    Q_PROPERTY(QString transcription READ transcriptionText WRITE setTranscription NOTIFY stateChanged)
    // How often toggle() and clearTranscription() were called.
    Q_PROPERTY(int toggles READ toggles NOTIFY stateChanged)
    Q_PROPERTY(int clears READ clears NOTIFY stateChanged)
public:
    using VoiceInputHolder::VoiceInputHolder;

    bool isRecording() const override { return m_recording; }
    bool isTranscribing() const override { return m_transcribing; }
    QString errorText() const override { return m_error; }
    bool hasError() const override { return !m_error.isEmpty(); }
    QString transcriptionText() const override { return m_transcription; }
    bool hasTranscription() const override { return !m_transcription.isEmpty(); }
    // Flips the recording flag.
    void toggle() override;
    void clearTranscription() override;

    void setRecording(bool recording);
    void setTranscribing(bool transcribing);
    void setError(const QString& error);
    void setTranscription(const QString& transcription);
    int toggles() const { return m_toggles; }
    int clears() const { return m_clears; }

private:
    // Applies a change and signals what it changed, as the real holder does.
    void change(const std::function<void()>& apply);

    bool m_recording = false;
    bool m_transcribing = false;
    QString m_error;
    QString m_transcription;
    int m_toggles = 0;
    int m_clears = 0;
};

}  // namespace zarn::testing
