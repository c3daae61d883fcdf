#pragma once

#include "core/errors/exceptions.h"
#include "core/json.h"
#include "features/chat/domain/entities/message_entity.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace zarn {

class LoggerService;

// The pure steps of the model client: request bodies from the conversation and the tools, chunks from
// event blocks, and messages from failed replies.
class GeminiRequestBuilder {
public:
    static constexpr int kMaxFunctionDeclarations = 128;
    static constexpr const char* kCallingToolsPlaceholder = "Calling tools...";

    // The generation settings of a chat request.
    static Json chatGenerationConfig();

    // The history as model turns, then the new text as a last user turn when it is not blank. A reply
    // that carries an error (failed, cut off, stopped by the tool-round limit) is not a finished turn
    // and is left out.
    static Json buildContents(const QList<MessageEntity>& history, const QString& newText);
    // The function response of one tool call.
    static Json functionResponse(const ToolCallEntity& call);
    // One MCP tool ({"name", "description", "inputSchema"}) as a function declaration; throws
    // std::invalid_argument when the tool has no object "inputSchema".
    static Json cleanToolSchema(const Json& tool);
    // The schema reduced to what the model accepts; works on a copy.
    static Json sanitizeSchema(Json schema);
    // The whole streaming request body, with its log lines.
    static Json buildStreamBody(const QList<MessageEntity>& history, const QString& newText, const QString& systemPrompt,
                                const std::optional<QList<Json>>& tools, LoggerService& logger);

    // The chunks of one event block, in order: per payload a text chunk, then a tool-call chunk.
    // A payload that cannot be read is logged and skipped. `finished` (when given) is set when a
    // candidate of the block carries a finish reason: the model ended the reply there.
    static QList<StreamChunkEntity> extractSseChunks(QByteArrayView block, LoggerService& logger, bool* finished = nullptr);

    // The text of a failed model request, from the HTTP client's error.
    static QString extractErrorMessage(const HttpClientException& error, LoggerService& logger);
};

}  // namespace zarn
