#pragma once

#include "core/errors/result.h"
#include "core/json.h"
#include "features/chat/domain/entities/message_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace zarn {

// One streamed reply as the chat state holder reads it. Nothing is requested before the first
// next(); each next() gives the following piece or one failure, and nullopt at the end, after a
// failure or after cancel(). next() never throws. cancel() may be called at any time and ends the
// model request at once.
class ChatReplyStream {
public:
    virtual ~ChatReplyStream() = default;
    virtual QCoro::Task<std::optional<Result<StreamChunkEntity>>> next() = 0;
    virtual void cancel() = 0;
};

// Between the chat state holder and the outside: the model, the MCP tools and the stored
// conversations. Every operation hands back a failure or a value and never throws.
class ChatRepository {
public:
    virtual ~ChatRepository() = default;

    // History oldest first (without the new message); the message may be empty (tool results).
    virtual std::shared_ptr<ChatReplyStream> sendMessageStream(QList<MessageEntity> history, QString message,
                                                               AIProvider provider) = 0;
    // {"name", "description", "inputSchema"} of every tool of the connected MCP servers.
    virtual QCoro::Task<Result<QList<Json>>> getAvailableMcpTools() = 0;
    // The tool's result flattened to one text, and whether the server marked it as a failure (the
    // model reads the text either way).
    struct ToolOutput {
        QString text;
        bool failed = false;
    };
    virtual QCoro::Task<Result<ToolOutput>> invokeMcpTool(QString name, Json arguments) = 0;
    virtual QCoro::Task<VoidResult> saveConversation(QString conversationId, QList<MessageEntity> messages) = 0;
    virtual QCoro::Task<Result<QList<MessageEntity>>> loadConversation(QString conversationId) = 0;
    virtual QCoro::Task<VoidResult> deleteConversation(QString conversationId) = 0;
    virtual QCoro::Task<Result<QString>> transcribeAudio(QByteArray wav) = 0;
};

}  // namespace zarn
