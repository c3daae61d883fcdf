#pragma once

#include "chat_state.h"
#include "core/state/state_notifier.h"
#include "features/chat/presentation/models/message_list_model.h"
#include "features/chat/domain/repositories/chat_repository.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace zarn {

class LoggerService;
class SummarySettingsNotifier;

// Owns the conversation of the chat screen: appends the user's message and the streaming reply,
// runs the tools the model asks for and sends their results back for as long as it keeps asking,
// reads finished replies aloud in talk mode, adds automatic summaries and saves the conversation.
//
// One send is one exchange: from the send to the final answer the state stays streaming, and a
// stop, clear or delete ends the exchange wherever it stands (stream, tool call or continuation).
// Every step after a wait checks that its exchange is still running, so nothing of a stopped or
// cleared exchange changes the list, the storage or the speech afterwards.
class ChatNotifier : public StateNotifier<ChatState> {
    Q_OBJECT
    Q_PROPERTY(zarn::MessageListModel* messages READ messageModel CONSTANT)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool isGeneratingSummary READ isGeneratingSummary NOTIFY stateChanged)
    Q_PROPERTY(QString summaryGeneratingForMessageId READ summaryGeneratingForMessageId NOTIFY stateChanged)
    Q_PROPERTY(QString currentConversationId READ currentConversationId NOTIFY stateChanged)
    Q_PROPERTY(bool hasConversationId READ hasConversationId NOTIFY stateChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY stateChanged)
    Q_PROPERTY(int providerIndex READ providerIndex NOTIFY stateChanged)
public:
    struct Dependencies {
        std::shared_ptr<ChatRepository> repository;
        LoggerService* logger = nullptr;
        // The summary settings as the settings entry holds them now.
        std::function<QCoro::Task<SummarySettingsEntity>()> readSummarySettings;
        // A summary of a reply; the process-wide SummaryDataSource when not given.
        std::function<QCoro::Task<QString>(QString text, SummarySettingsEntity settings)> generateSummary;
        // Talk mode's read-out of a finished reply (does nothing unless talk mode is on).
        std::function<QCoro::Task<>(QString text, QString messageId)> autoSmartRead;
        // Ends any read-out of these messages (a cleared conversation is not read on).
        std::function<void(const QStringList& messageIds)> stopReadOut;
    };

    explicit ChatNotifier(Dependencies dependencies, QObject* parent = nullptr);
    ~ChatNotifier() override;

    QCoro::Task<> sendMessageStreaming(QString text);
    void stopGeneration();
    void clearConversation();
    QCoro::Task<> deleteConversation();
    QCoro::Task<> testToolCall();
    void dispose();

    // A settings holder whose changes the conversation follows (the settings page's).
    void setSummarySettingsSource(SummarySettingsNotifier* source);

    // For QML. `send` refuses while an exchange runs (the screen's stop button is shown then).
    Q_INVOKABLE void send(const QString& text);
    Q_INVOKABLE void stop() { stopGeneration(); }
    Q_INVOKABLE void clear() { clearConversation(); }
    Q_INVOKABLE void requestDeleteConversation();
    Q_INVOKABLE void startTestToolCall();

    MessageListModel* messageModel() const { return m_model; }
    bool isStreaming() const { return state().isStreaming; }
    QString errorText() const { return state().error.value_or(QString()); }
    bool hasError() const { return state().error.has_value(); }
    bool isGeneratingSummary() const { return state().isGeneratingSummary; }
    QString summaryGeneratingForMessageId() const { return state().summaryGeneratingForMessageId.value_or(QString()); }
    QString currentConversationId() const { return state().currentConversationId.value_or(QString()); }
    bool hasConversationId() const { return state().currentConversationId.has_value(); }
    int messageCount() const { return static_cast<int>(state().messages.size()); }
    int providerIndex() const { return static_cast<int>(state().provider); }

    ChatRepository& repository() const { return *m_repository; }
    // Waits until no save started by the conversation is still writing.
    QCoro::Task<> waitForSaves();

Q_SIGNALS:
    void conversationDeleted();
    void savesIdle();

private:
    struct Exchange;
    // How a reply stream ended: read to its end, failed, or abandoned (stopped, cleared, destroyed).
    struct ReplyEnd {
        enum Outcome { done, failed, abandoned } outcome = done;
        QString failure;
    };

    bool isCurrent(const std::shared_ptr<Exchange>& exchange) const;
    void hold(const std::shared_ptr<ChatReplyStream>& stream);
    void forget(const std::shared_ptr<ChatReplyStream>& stream);
    void cancelStreams();
    // Ends the running exchange where it stands: streams cancelled, streaming and executing marks
    // cleared.
    void endExchange();

    // Streams one reply, handing each piece to onPiece, until it ends, fails or its exchange stops.
    QCoro::Task<ReplyEnd> readReply(QList<MessageEntity> history, QString message, std::shared_ptr<Exchange> exchange,
                                    std::function<void(const StreamChunkEntity&)> onPiece);
    QCoro::Task<> toolLoop(MessageEntity reply, std::shared_ptr<Exchange> exchange);
    QCoro::Task<> continueWithToolResults(MessageEntity reply, std::shared_ptr<Exchange> exchange);
    QCoro::Task<> generateAndAddSummary(MessageEntity reply, std::shared_ptr<Exchange> exchange);
    QCoro::Task<> saveConversation();
    void startSave();
    QCoro::Task<> loadSummarySettings();

    void update(const std::function<void(ChatState&)>& change);
    void updateMessage(const QString& id, const MessageEntity::Changes& changes);
    void updateToolCall(const QString& messageId, const QString& callId, const ToolCallEntity::Changes& changes);
    std::optional<MessageEntity> findMessage(const QString& id) const;
    void syncModel();

    std::shared_ptr<ChatRepository> m_repository;
    LoggerService& m_logger;
    Dependencies m_dependencies;
    MessageListModel* m_model;
    std::vector<std::shared_ptr<ChatReplyStream>> m_streams;
    std::shared_ptr<Exchange> m_exchange;
    quint64 m_conversation = 0;  // bumped by clear: work of an older conversation stops
    int m_pendingSaves = 0;
    QPointer<SummarySettingsNotifier> m_settingsSource;
    QMetaObject::Connection m_settingsConnection;
    bool m_disposed = false;
};

// The process-wide entry ("chatProvider"), built on first read over chatRepositoryProvider(); it
// lives as long as the application.
ChatNotifier& chatProvider();

}  // namespace zarn
