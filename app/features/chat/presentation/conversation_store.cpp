/*
 * Holds the chat conversation in three places that must agree: the state value, an index from
 * message id to row, and the list model. A change finds its row through the index, writes the
 * state and then the model, and emits its signal, where it has one, last, so listeners read
 * finished values. Saving works on a snapshot and counts the writes under way, which lets a delete
 * wait for them. A reset empties all three and raises the generation, by which running coroutines
 * notice that their conversation is gone.
 */
#include "conversation_store.h"

#include "core/utils/fire_and_forget.h"
#include "models/message_list_model.h"

#include <QCoroSignal>
#include <QPointer>
#include <QUuid>

namespace zarn {

ConversationStore::ConversationStore(std::shared_ptr<ChatRepository> repository, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_model(new MessageListModel(this))
{
    Q_ASSERT(m_repository);
}

ConversationStore::~ConversationStore() = default;

std::optional<MessageEntity> ConversationStore::findMessage(const QString& id) const
{
    const int row = rowOf(id);
    if (row < 0)
        return std::nullopt;
    return m_state.messages.at(row);
}

void ConversationStore::append(const MessageEntity& message)
{
    // The size before the append is the new row: with three messages held, the fourth gets row 3.
    // If an id comes twice, the index keeps the first row, and later updates go there.
    if (!m_rows.contains(message.id()))
        m_rows.insert(message.id(), static_cast<int>(m_state.messages.size()));
    m_state.messages.append(message);
    m_model->appendMessage(message);
    Q_EMIT messageCountChanged();
}

void ConversationStore::replaceAt(int row, const MessageEntity& message)
{
    // An equal message leaves the model alone, so views are not refreshed for nothing. The index
    // is not updated here, so the replacement must keep the id of the row.
    if (m_state.messages.at(row) == message)
        return;
    m_state.messages[row] = message;
    m_model->replaceMessage(row, message);
}

void ConversationStore::updateMessage(const QString& id, const MessageEntity::Changes& changes)
{
    const int row = rowOf(id);
    if (row >= 0)
        replaceAt(row, m_state.messages.at(row).copyWith(changes));
}

void ConversationStore::updateToolCall(const QString& messageId, const QString& callId, const ToolCallEntity::Changes& changes)
{
    const int row = rowOf(messageId);
    if (row < 0)
        return;
    const MessageEntity& message = m_state.messages.at(row);
    // The changes go into a copy of the calls. When no call has this id the copy stays equal, and
    // replaceAt then does nothing.
    QList<ToolCallEntity> calls = message.toolCalls();
    for (ToolCallEntity& call : calls)
        if (call.id() == callId)
            call = call.copyWith(changes);
    replaceAt(row, message.copyWith({.toolCalls = calls}));
}

void ConversationStore::clearRunningMarks()
{
    for (qsizetype row = 0; row < m_state.messages.size(); ++row) {
        const MessageEntity& message = m_state.messages.at(row);
        // Tells whether this row had a running call, so rows without marks are not written. The
        // conversation's own streaming flag is separate and needs setStreaming(false).
        bool executing = false;
        QList<ToolCallEntity> calls = message.toolCalls();
        for (ToolCallEntity& call : calls) {
            if (call.isExecuting()) {
                call = call.copyWith({.isExecuting = false});
                executing = true;
            }
        }
        if (message.isStreaming() || executing)
            replaceAt(static_cast<int>(row), message.copyWith({.isStreaming = false, .toolCalls = calls}));
    }
}

void ConversationStore::setStreaming(bool streaming)
{
    if (m_state.isStreaming == streaming)
        return;
    m_state.isStreaming = streaming;
    m_model->setStreaming(streaming);
    Q_EMIT isStreamingChanged();
}

void ConversationStore::setError(std::optional<QString> error)
{
    if (m_state.error == error)
        return;
    m_state.error = std::move(error);
    Q_EMIT errorChanged();
}

void ConversationStore::setSummarySettings(const SummarySettingsEntity& settings) { m_state.summarySettings = settings; }

void ConversationStore::beginSummary(const QString& messageId)
{
    // Old values are compared first and both fields written before either signal, so a listener
    // never sees the flag without its message id. Moving from one message to another emits just
    // the id's signal.
    const bool wasGenerating = m_state.isGeneratingSummary;
    const bool idChanged = m_state.summaryGeneratingForMessageId != messageId;
    m_state.isGeneratingSummary = true;
    m_state.summaryGeneratingForMessageId = messageId;
    m_model->setGeneratingSummary(true);
    if (!wasGenerating)
        Q_EMIT isGeneratingSummaryChanged();
    if (idChanged)
        Q_EMIT summaryGeneratingForMessageIdChanged();
}

void ConversationStore::endSummary()
{
    const bool wasGenerating = m_state.isGeneratingSummary;
    const bool hadId = m_state.summaryGeneratingForMessageId.has_value();
    m_state.isGeneratingSummary = false;
    m_state.summaryGeneratingForMessageId.reset();
    m_model->setGeneratingSummary(false);
    if (wasGenerating)
        Q_EMIT isGeneratingSummaryChanged();
    if (hadId)
        Q_EMIT summaryGeneratingForMessageIdChanged();
}

void ConversationStore::reset()
{
    // Raised before any signal goes out: work begun at generation 3 compares it with 4 and stops.
    // The count of pending saves is left as it is, because those writes are still running.
    ++m_generation;
    const ChatState before = std::exchange(m_state, ChatState{});
    m_rows.clear();
    m_model->clear();
    m_model->setStreaming(false);
    m_model->setGeneratingSummary(false);
    if (!before.messages.isEmpty())
        Q_EMIT messageCountChanged();
    if (before.isStreaming)
        Q_EMIT isStreamingChanged();
    if (before.error)
        Q_EMIT errorChanged();
    if (before.isGeneratingSummary)
        Q_EMIT isGeneratingSummaryChanged();
    if (before.summaryGeneratingForMessageId)
        Q_EMIT summaryGeneratingForMessageIdChanged();
    if (before.currentConversationId)
        Q_EMIT currentConversationIdChanged();
}

// ---- saving

QCoro::Task<> ConversationStore::save()
{
    // The store may be destroyed while the repository writes; members are touched after the wait
    // only if this pointer is still set.
    QPointer<ConversationStore> self(this);
    if (!m_state.currentConversationId) {
        m_state.currentConversationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Q_EMIT currentConversationIdChanged();
    }
    const QString id = *m_state.currentConversationId;
    // A snapshot, so messages added during the write do not get into this save.
    const QList<MessageEntity> messages = m_state.messages;
    ++m_pendingSaves;
    // A failed save is the repository's to report; the conversation goes on either way.
    co_await m_repository->saveConversation(id, messages);
    if (!self)
        co_return;
    // With two saves overlapping, the first to end brings the count from 2 to 1 silently, and the
    // second reaches 0 and wakes the waiters.
    if (--m_pendingSaves == 0)
        Q_EMIT savesIdle();
}

void ConversationStore::startSave() { fireAndForget(save()); }

QCoro::Task<> ConversationStore::waitForSaves()
{
    // Checked again after each signal, since another save may have started before this coroutine
    // resumes.
    while (m_pendingSaves > 0)
        co_await qCoro(this, &ConversationStore::savesIdle);
}

QCoro::Task<> ConversationStore::deleteSaved(QString conversationId)
{
    // A save still writing must land before the delete, or it would bring the conversation back.
    QPointer<ConversationStore> self(this);
    co_await waitForSaves();
    if (self)
        co_await m_repository->deleteConversation(conversationId);
}

}  // namespace zarn
