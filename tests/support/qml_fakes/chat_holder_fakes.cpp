/*
 * Plays the chat, send-key and voice holders with plain fields that a test sets directly.
 * Operations are logged or counted, and those that change state go through the same setters a test
 * uses, so bound QML sees the same signals either way. No reply, recording or transcription takes
 * place.
 */
#include "chat_holder_fakes.h"

#include "core/state/property_changes.h"

namespace zarn::testing {

FakeChat::FakeChat(QObject* parent) : ChatHolder(parent), m_messages(new MessageListModel(this))
{
    // The message count is read from the model, so its change signal has to be passed on for
    // bindings to the holder to update.
    connect(m_messages, &MessageListModel::countChanged, this, &ChatHolder::messageCountChanged);
}

void FakeChat::record(const QString& call)
{
    m_calls.append(call);
    Q_EMIT callsChanged();
}

void FakeChat::send(const QString& text)
{
    // Appended before record(), because callsChanged also announces `sent`. The text isn't added
    // to the message model and streaming doesn't start; a test sets those up itself.
    m_sent.append(text);
    record(QStringLiteral("send:") + text);
}

void FakeChat::stop()
{
    record(QStringLiteral("stop"));
    setStreaming(false);
}

void FakeChat::clear()
{
    record(QStringLiteral("clear"));
    m_messages->setMessagesFromVariant({});
}

void FakeChat::requestDeleteConversation()
{
    // conversationDeleted comes last, so its handlers find the id empty and streaming off.
    record(QStringLiteral("delete"));
    m_messages->setMessagesFromVariant({});
    setConversationId({});
    setStreaming(false);
    Q_EMIT conversationDeleted();
}

void FakeChat::startTestToolCall()
{
    record(QStringLiteral("testToolCall"));
}

void FakeChat::setStreaming(bool streaming)
{
    // An equal value sends no signal, so stop() on an idle chat only records the call.
    if (streaming == m_streaming)
        return;
    m_streaming = streaming;
    Q_EMIT isStreamingChanged();
}

void FakeChat::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void FakeChat::setGeneratingSummary(bool generating)
{
    if (generating == m_generatingSummary)
        return;
    m_generatingSummary = generating;
    Q_EMIT isGeneratingSummaryChanged();
}

void FakeChat::setConversationId(const QString& id)
{
    if (id == m_conversationId)
        return;
    m_conversationId = id;
    Q_EMIT currentConversationIdChanged();
}

void FakeChat::fill(int count)
{
    QVariantList rows;
    // Even rows are the user's: fill(3) gives m0 user, m1 assistant, m2 user. A count of 0 passes
    // an empty list, as clear() does.
    for (int i = 0; i < count; ++i)
        rows.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("m%1").arg(i)},
                                {QStringLiteral("role"), i % 2 == 0 ? QStringLiteral("user") : QStringLiteral("assistant")},
                                {QStringLiteral("content"), QStringLiteral("Message %1").arg(i)}});
    m_messages->setMessagesFromVariant(rows);
}

void FakeSendKeyMode::chooseMode(Mode mode)
{
    // Choosing the current mode again is still recorded and signalled, since `chosen` grows each
    // time.
    m_chosen.append(mode);
    m_mode = mode;
    Q_EMIT stateChanged();
}

void FakeVoiceInput::change(const std::function<void()>& apply)
{
    // Must be built before apply() runs, to have the earlier state to compare with. stateChanged
    // follows once at the end, even when the new value equals the old one.
    const PropertyChanges changes(*this, "stateChanged()");
    apply();
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

void FakeVoiceInput::toggle()
{
    change([this] {
        ++m_toggles;
        m_recording = !m_recording;
    });
}

void FakeVoiceInput::clearTranscription()
{
    // Raised first, so the stateChanged sent through setTranscription() announces the new count
    // too.
    ++m_clears;
    setTranscription({});
}

void FakeVoiceInput::setRecording(bool recording)
{
    change([&] { m_recording = recording; });
}

void FakeVoiceInput::setTranscribing(bool transcribing)
{
    change([&] { m_transcribing = transcribing; });
}

void FakeVoiceInput::setError(const QString& error)
{
    change([&] { m_error = error; });
}

void FakeVoiceInput::setTranscription(const QString& transcription)
{
    change([&] { m_transcription = transcription; });
}

}  // namespace zarn::testing
