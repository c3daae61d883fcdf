#pragma once

#include "chat_state.h"
#include "features/chat/domain/repositories/chat_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <memory>

namespace zarn {

class MessageListModel;

// The conversation of the chat screen and its saving: the chat state, changed one field or one
// message at a time, each change signalled on its own and only when something changed, and the
// list model kept in step row by row. A streamed piece changes one message in place: it neither
// copies the list nor touches the other rows.
class ConversationStore : public QObject {
    Q_OBJECT
public:
    explicit ConversationStore(std::shared_ptr<ChatRepository> repository, QObject* parent = nullptr);
    ~ConversationStore() override;

    const ChatState& state() const { return m_state; }
    MessageListModel* model() const { return m_model; }
    // Bumped by every reset: work begun for an older conversation checks it and stops.
    quint64 generation() const { return m_generation; }

    std::optional<MessageEntity> findMessage(const QString& id) const;
    void append(const MessageEntity& message);
    // The message with this id gets the changes; nothing happens when it is gone.
    void updateMessage(const QString& id, const MessageEntity::Changes& changes);
    void updateToolCall(const QString& messageId, const QString& callId, const ToolCallEntity::Changes& changes);
    // Every streaming mark and running tool call is cleared (content and calls stay).
    void clearRunningMarks();

    void setStreaming(bool streaming);
    void setError(std::optional<QString> error);
    void setSummarySettings(const SummarySettingsEntity& settings);
    void beginSummary(const QString& messageId);
    void endSummary();
    // Back to an empty conversation (no id, default settings, nothing running).
    void reset();

    // Saves the conversation as it is now under its id, made at the first save.
    QCoro::Task<> save();
    void startSave();
    // Waits until no save started here is still writing.
    QCoro::Task<> waitForSaves();
    QCoro::Task<> deleteSaved(QString conversationId);

Q_SIGNALS:
    void messageCountChanged();
    void isStreamingChanged();
    void errorChanged();
    void isGeneratingSummaryChanged();
    void summaryGeneratingForMessageIdChanged();
    void currentConversationIdChanged();
    void savesIdle();

private:
    int rowOf(const QString& id) const { return m_rows.value(id, -1); }
    void replaceAt(int row, const MessageEntity& message);

    std::shared_ptr<ChatRepository> m_repository;
    ChatState m_state;
    QHash<QString, int> m_rows;  // message id -> row; messages are only appended or all cleared
    MessageListModel* m_model;
    quint64 m_generation = 0;
    int m_pendingSaves = 0;
};

}  // namespace zarn
