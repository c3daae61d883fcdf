/*
 * Talks to the Gemini service in two ways: a chat answer streamed as chunks that the caller pulls
 * one at a time, and a one-shot transcription of a recording. sendMessageStream() only wraps the
 * request; the key lookup and the HTTP call wait for the stream's first next(), which feeds the
 * received bytes through a parser into a queue of chunks. Both ways get the key from
 * requireApiKey() and their options from requestOptions(), and both log standard exceptions and
 * rethrow them as AIException.
 */
#include "gemini_data_source.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/network/http_stream.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "gemini_api.h"
#include "gemini_request_builder.h"

#include <QCoroFuture>
#include <QPromise>
#include <QThread>
#include <stdexcept>

namespace zarn {

namespace {

// The key is missing: reported with its own words.
class MissingApiKey : public std::runtime_error {
public:
    MissingApiKey() : std::runtime_error("Gemini API key not configured") {}
};

// Goes from the most specific type to the most general. A missing key is neither an HTTP nor an
// application exception, so it is reported through what() at the end.
QString errorText(const std::exception& error)
{
    if (const auto* http = dynamic_cast<const HttpClientException*>(&error)) {
        // The error stage's own message (masked URL, fixed texts) is what the user sees.
        if (http->converted()) {
            // An exception_ptr can be inspected only by rethrowing it. If it holds something other
            // than an AppException, the plain HTTP message is used.
            try {
                std::rethrow_exception(http->converted());
            } catch (const AppException& converted) {
                return converted.message();
            } catch (...) {
            }
        }
        return http->message();
    }
    if (const auto* app = dynamic_cast<const AppException*>(&error))
        return app->toString();
    return QString::fromUtf8(error.what());
}

}  // namespace

// ---- GeminiChatStream

GeminiChatStream::GeminiChatStream(GeminiDataSource& source, Request request)
    : m_source(source), m_request(std::move(request))
{
}

// A caller may let go of the stream before its end; the request is then cancelled rather than left
// running.
GeminiChatStream::~GeminiChatStream()
{
    if (m_http)
        m_http->cancel();
}

void GeminiChatStream::cancel()
{
    if (m_cancelled)
        return;
    // Set before the request is cancelled, so that a next() that wakes up or fails because of it
    // sees the flag and ends with nullopt instead of an exception.
    m_cancelled = true;
    m_pending.clear();
    if (m_http)
        m_http->cancel();
}

QCoro::Task<> GeminiChatStream::start()
{
    const QString key = co_await m_source.requireApiKey();
    const Json body = GeminiRequestBuilder::buildStreamBody(m_request.history, m_request.text, m_request.systemPrompt,
                                                            m_request.tools, m_source.m_logger);
    // While the key was being fetched, cancel() had no request to stop, so the flag is checked
    // here before one is made. m_http then stays null, and next() tests the flag before using it.
    if (m_cancelled)
        co_return;
    HttpRequest request;
    request.method = "POST";
    request.target = GeminiApi::url(GeminiApi::kStreamPath);
    request.json = body;
    request.options = m_source.requestOptions(key, true);
    // Stored before open() is awaited, so that cancel() can reach the request while it is still
    // connecting.
    m_http = m_source.m_http.client().stream(std::move(request));
    co_await m_http->open();
}

// A block may yield several chunks or none; they are queued in the order of arrival.
void GeminiChatStream::enqueue(const QList<QByteArray>& blocks)
{
    for (const QByteArray& block : blocks)
        for (StreamChunkEntity& chunk : GeminiRequestBuilder::extractSseChunks(block, m_source.m_logger, &m_finishReason))
            m_pending.push_back(std::move(chunk));
}

// Returns one chunk per call and awaits the network only when the queue is empty; nullopt means
// the end or a cancellation. Await each call before making the next one, since a second call
// during start() would find m_http still unset.
QCoro::Task<std::optional<StreamChunkEntity>> GeminiChatStream::next()
{
    // The stream stays alive while a call is awaited, whoever else lets go of it.
    const auto self = shared_from_this();
    LoggerService& logger = m_source.m_logger;
    try {
        if (!m_started) {
            // Set before the await, so that a failed start is not tried again: the handlers below
            // set m_finished, and later calls return nullopt.
            m_started = true;
            co_await start();
        }
        for (;;) {
            if (m_cancelled)
                co_return std::nullopt;
            // The queue is tested before m_finished, so chunks found at the very end are still
            // delivered. If the last read leaves three chunks, this call and the next two return
            // them, and the one after gives nullopt.
            if (!m_pending.empty()) {
                StreamChunkEntity chunk = std::move(m_pending.front());
                m_pending.pop_front();
                co_return chunk;
            }
            if (m_finished)
                co_return std::nullopt;
            std::optional<QByteArray> piece = co_await m_http->next();
            // cancel() may have run during the await; a piece that still arrived is dropped.
            if (m_cancelled)
                co_return std::nullopt;
            if (piece) {
                enqueue(m_parser.feed(*piece));
            } else {
                // No piece means the body has ended. What the parser still returns is queued, and
                // the loop goes round once more to hand it out.
                m_finished = true;
                enqueue(m_parser.finish());
            }
        }
    } catch (const HttpClientException& error) {
        m_finished = true;
        // After cancel() an error is no longer news to the caller, so it is neither logged nor
        // thrown.
        if (m_cancelled)
            co_return std::nullopt;
        logger.error(QStringLiteral("Gemini stream error"), errorText(error));
        throw AIException(GeminiRequestBuilder::extractErrorMessage(error, logger));
    } catch (const std::exception& error) {
        m_finished = true;
        if (m_cancelled)
            co_return std::nullopt;
        logger.error(QStringLiteral("Unexpected Gemini stream error"), errorText(error));
        throw AIException(QStringLiteral("Failed to stream Gemini response: ") + errorText(error));
    }
}

// ---- GeminiDataSource

GeminiDataSource::GeminiDataSource(HttpService& http, ApiKeyReader readApiKey, LoggerService& logger)
    : m_http(http), m_readApiKey(std::move(readApiKey)), m_logger(logger)
{
}

std::unique_ptr<GeminiDataSource> GeminiDataSource::fromServices()
{
    // The key reader looks the secure storage up at each call, so that service is not needed until
    // a key is read.
    return std::make_unique<GeminiDataSource>(
        serviceLocator().get<HttpService>(), [] { return serviceLocator().get<SecureStorageService>().getGeminiApiKey(); },
        serviceLocator().get<LoggerService>());
}

QCoro::Task<QString> GeminiDataSource::requireApiKey()
{
    const std::optional<QString> key = co_await m_readApiKey();
    // An empty stored key counts as missing, so no request goes out without one.
    if (!key || key->isEmpty())
        throw MissingApiKey();
    // The key travels in the URL's query, so the logger has to know it before a request or an
    // error text can be logged.
    m_logger.registerSecret(*key);
    co_return *key;
}

HttpRequestOptions GeminiDataSource::requestOptions(const QString& apiKey, bool streaming) const
{
    HttpRequestOptions options;
    options.headers = {{QString::fromLatin1(GeminiApi::kSkipAuthHeader), QStringLiteral("true")},
                       {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    options.query = {{QStringLiteral("key"), apiKey}};
    // Asks for the answer as server-sent events, the form that the stream's block parser reads.
    if (streaming)
        options.query.emplace_back(QStringLiteral("alt"), QStringLiteral("sse"));
    options.timeouts = m_timeouts;
    return options;
}

std::shared_ptr<GeminiChatStream> GeminiDataSource::sendMessageStream(QList<MessageEntity> history, QString text,
                                                                      QString systemPrompt,
                                                                      std::optional<QList<Json>> tools)
{
    GeminiChatStream::Request request{std::move(history), std::move(text), std::move(systemPrompt), std::move(tools)};
    // next() calls shared_from_this(), so the stream must be owned by a shared_ptr from the start.
    // Nothing is sent yet.
    return std::shared_ptr<GeminiChatStream>(new GeminiChatStream(*this, std::move(request)));
}

// One turn with two parts: the instruction, then the recording inline as base64 text.
Json GeminiDataSource::transcriptionBody(const QString& base64Audio)
{
    Json prompt = Json::object();
    prompt["text"] = "Generate a transcript of the speech.";
    Json inlineData = Json::object();
    inlineData["mime_type"] = "audio/wav";
    inlineData["data"] = base64Audio.toStdString();
    Json audio = Json::object();
    audio["inline_data"] = std::move(inlineData);
    Json turn = Json::object();
    turn["parts"] = Json::array({std::move(prompt), std::move(audio)});
    Json config = Json::object();
    config["temperature"] = 0.4;
    config["maxOutputTokens"] = 2048;
    Json body = Json::object();
    body["contents"] = Json::array({std::move(turn)});
    body["generationConfig"] = std::move(config);
    return body;
}

// Encodes on a thread of its own, because a long recording would otherwise hold up the caller's
// event loop. Base64 turns every 3 bytes into 4 characters, so 3 MB of audio become 4 MB of text.
QCoro::Task<QString> GeminiDataSource::encodeBase64OffThread(QByteArray data)
{
    QPromise<QString> promise;
    // Taken before the promise moves into the worker, as a moved-from promise can no longer give
    // out its future.
    QFuture<QString> future = promise.future();
    QThread* worker = QThread::create([data = std::move(data), promise = std::move(promise)]() mutable {
        promise.start();
        promise.addResult(QString::fromLatin1(data.toBase64()));
        promise.finish();
    });
    // Connected before start(), so that the signal cannot be missed; the thread object deletes
    // itself once it has finished.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    co_return co_await future;
}

QCoro::Task<QString> GeminiDataSource::transcribeAudio(QByteArray wav)
{
    try {
        const QString key = co_await requireApiKey();
        const QString base64 = co_await encodeBase64OffThread(std::move(wav));
        // Locals only: g++ 12 mishandles temporaries inside co_await.
        std::optional<Json> body = transcriptionBody(base64);
        QString url = GeminiApi::url(GeminiApi::kGeneratePath);
        HttpQuery noQuery;
        HttpRequestOptions options = requestOptions(key, false);
        const HttpResponse response = co_await m_http.post(std::move(url), std::move(body), std::move(noQuery), std::move(options));

        const Json& data = response.data;
        const Json* parts = nullptr;
        // Each level is checked before it is indexed, because the data is const and access cannot
        // create a missing member.
        if (data.is_object() && data.contains("candidates") && data["candidates"].is_array() && !data["candidates"].empty()
            && data["candidates"][0].is_object() && data["candidates"][0].contains("content")
            && data["candidates"][0]["content"].is_object() && data["candidates"][0]["content"].contains("parts"))
            parts = &data["candidates"][0]["content"]["parts"];
        // A reply without a parts array is an error, while an empty array, or a first part without
        // text, gives an empty transcript. Parts after the first are not read.
        if (!parts || !parts->is_array())
            throw std::runtime_error("The transcription reply holds no parts");
        if (!parts->empty() && (*parts)[0].is_object() && (*parts)[0].contains("text") && (*parts)[0]["text"].is_string())
            co_return QString::fromStdString((*parts)[0]["text"].get<std::string>());
        co_return QString();
    } catch (const std::exception& error) {
        // The missing key and the malformed reply thrown above also end up here, so they get the
        // same prefix as a network failure.
        const QString text = errorText(error);
        m_logger.error(QStringLiteral("Gemini transcription error"), text);
        throw AIException(QStringLiteral("Failed to transcribe audio: ") + text);
    }
}

}  // namespace zarn
