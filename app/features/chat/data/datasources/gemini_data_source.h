#pragma once

#include "core/json.h"
#include "core/network/http_types.h"
#include "features/chat/domain/entities/message_entity.h"
#include "sse_parser.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zarn {

class HttpService;
class HttpStream;
class LoggerService;

// One streamed model reply. Nothing is sent before the first next(); then each call hands back the
// next chunk as soon as its event block is complete:
//
//   auto stream = gemini.sendMessageStream(history, text, systemPrompt, tools);
//   while (auto chunk = co_await stream->next())
//       chunk->when(onText, onToolCalls);
//
// next() gives nullopt at the end of the reply or after cancel(), and throws AIException on failure
// (chunks delivered before stay delivered). cancel() may be called from anywhere, at any time: it
// closes the connection at once and no further chunk is delivered.
class GeminiChatStream : public QObject, public std::enable_shared_from_this<GeminiChatStream> {
    Q_OBJECT
public:
    ~GeminiChatStream() override;

    QCoro::Task<std::optional<StreamChunkEntity>> next();
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }
    // Whether the model ended the reply with a finish reason. A body that ends without one was cut
    // off on its way (a dropped connection, a proxy giving up).
    bool hasFinishReason() const { return m_finishReason; }

private:
    friend class GeminiDataSource;
    struct Request {
        QList<MessageEntity> history;
        QString text;
        QString systemPrompt;
        std::optional<QList<Json>> tools;
    };
    GeminiChatStream(class GeminiDataSource& source, Request request);
    QCoro::Task<> start();
    void enqueue(const QList<QByteArray>& blocks);

    GeminiDataSource& m_source;
    Request m_request;
    std::unique_ptr<HttpStream> m_http;
    SseEventParser m_parser;
    std::deque<StreamChunkEntity> m_pending;
    bool m_started = false;
    bool m_finished = false;
    bool m_finishReason = false;
    bool m_cancelled = false;
};

// The chat engine's client of the model service: the streamed chat request and transcription. Every
// request goes through the shared HTTP client marked "X-Skip-Auth", so no backend credential ever
// reaches the model host.
class GeminiDataSource {
public:
    using ApiKeyReader = std::function<QCoro::Task<std::optional<QString>>()>;

    GeminiDataSource(HttpService& http, ApiKeyReader readApiKey, LoggerService& logger);
    // Bound to the process-wide HTTP client, secure store ("gemini_api_key") and logger.
    static std::unique_ptr<GeminiDataSource> fromServices();

    // The history without the new user message, the new text (trimmed by the caller), the system
    // prompt (may be empty) and the MCP tools ({"name", "description", "inputSchema"}) or none.
    std::shared_ptr<GeminiChatStream> sendMessageStream(QList<MessageEntity> history, QString text, QString systemPrompt,
                                                        std::optional<QList<Json>> tools = std::nullopt);

    // The transcript of a WAV recording, untrimmed, or an empty text. Throws AIException
    // "Failed to transcribe audio: ...".
    QCoro::Task<QString> transcribeAudio(QByteArray wav);

    // Time-outs of the model requests; the HTTP client's own when not set.
    void setTimeouts(std::optional<HttpTimeouts> timeouts) { m_timeouts = timeouts; }

    static Json transcriptionBody(const QString& base64Audio);
    // Base64 on a short-lived worker thread: a long recording does not block the UI thread.
    static QCoro::Task<QString> encodeBase64OffThread(QByteArray data);

private:
    friend class GeminiChatStream;
    // The key, or throws "Gemini API key not configured".
    QCoro::Task<QString> requireApiKey();
    HttpRequestOptions requestOptions(const QString& apiKey, bool streaming) const;

    HttpService& m_http;
    ApiKeyReader m_readApiKey;
    LoggerService& m_logger;
    std::optional<HttpTimeouts> m_timeouts;
};

}  // namespace zarn
