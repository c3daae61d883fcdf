#pragma once

#include "features/chat/domain/entities/summary_settings_entity.h"
#include "features/chat/domain/repositories/chat_repository.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace zarn {

class ConversationStore;
class LoggerService;

// Runs one send of the conversation: streams the reply, runs the tools the model asks for and sends
// their results back for as long as it keeps asking (up to kMaxToolRounds rounds), reads a finished
// reply aloud in talk mode and adds its summary. Every change goes to the conversation store.
//
// From the send to the final answer the store stays streaming, and abandon() (stop, clear, delete)
// ends the exchange wherever it stands: stream, tool call or continuation. Every step after a wait
// checks that its exchange is still running and its conversation still the store's, so nothing of
// an abandoned exchange changes the conversation, the storage or the speech afterwards.
class ExchangeRunner : public QObject {
    Q_OBJECT
public:
    // Rounds of tool calls one send may run; a model that keeps asking after that is stopped.
    static constexpr int kMaxToolRounds = 25;

    struct Dependencies {
        // The summary settings as the settings entry holds them now.
        std::function<QCoro::Task<SummarySettingsEntity>()> readSummarySettings;
        // A summary of a reply; the process-wide SummaryDataSource when not given.
        std::function<QCoro::Task<QString>(QString text, SummarySettingsEntity settings)> generateSummary;
        // Talk mode's read-out of a finished reply (does nothing unless talk mode is on).
        std::function<QCoro::Task<>(QString text, QString messageId)> autoSmartRead;
    };

    ExchangeRunner(std::shared_ptr<ChatRepository> repository, ConversationStore& store, LoggerService& logger,
                   Dependencies dependencies, QObject* parent = nullptr);
    ~ExchangeRunner() override;

    QCoro::Task<> send(QString text);
    // Ends the running exchange where it stands; its streams are cancelled.
    void abandon();
    // Abandons for good: nothing runs any more.
    void dispose();

    static QString toolRoundsExceededText();

private:
    struct Exchange;
    // How a reply stream ended: read to its end, failed, or abandoned (stopped, cleared, destroyed).
    struct ReplyEnd {
        enum Outcome { done, failed, abandoned } outcome = done;
        QString failure;
    };

    bool isCurrent(const std::shared_ptr<Exchange>& exchange) const;
    bool conversationGone(const std::shared_ptr<Exchange>& exchange) const;
    void cancelStreams();
    // The exchange has ended on its own: the next send starts afresh.
    void finish(const std::shared_ptr<Exchange>& exchange);
    // The reply failed: it stops streaming and carries the failure, as does the conversation.
    void failReply(const QString& replyId, const QString& failure);

    // Streams one reply, handing each piece to onPiece, until it ends, fails or its exchange stops.
    QCoro::Task<ReplyEnd> readReply(QList<MessageEntity> history, QString message, std::shared_ptr<Exchange> exchange,
                                    std::function<void(const StreamChunkEntity&)> onPiece);
    QCoro::Task<> toolLoop(MessageEntity reply, std::shared_ptr<Exchange> exchange);
    QCoro::Task<> continueWithToolResults(MessageEntity reply, std::shared_ptr<Exchange> exchange);
    QCoro::Task<> generateAndAddSummary(MessageEntity reply, std::shared_ptr<Exchange> exchange);

    std::shared_ptr<ChatRepository> m_repository;
    ConversationStore& m_store;
    LoggerService& m_logger;
    Dependencies m_dependencies;
    std::vector<std::shared_ptr<ChatReplyStream>> m_streams;
    std::shared_ptr<Exchange> m_exchange;
    bool m_disposed = false;
};

}  // namespace zarn
