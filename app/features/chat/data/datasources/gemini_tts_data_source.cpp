/*
 * Produces speech audio from text over a live WebSocket, and rewrites text into a summary fit for
 * speaking over plain HTTP. generateSpeech answers from the audio cache when it can; otherwise it
 * reads the key, opens a Session and suspends until that session has an outcome. The session sends
 * its setup on connecting, sends the prompt once the setup is confirmed, and gathers audio until
 * the turn is complete. Session and waiting coroutine meet in a shared SpeechOutcome.
 * generateSmartReadText makes a single request and does not use the cache. Both read the key on
 * each use and register it as a secret before logging anything built from it.
 */
#include "gemini_tts_data_source.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/network/http_client.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "features/chat/domain/entities/summary_dialect.h"
#include "gemini_api.h"
#include "generated_text_reply.h"
#include "summary_data_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <coroutine>

namespace zarn {

namespace {

QString dump(const Json& value) { return QString::fromStdString(value.dump()); }

// Gives a JSON text without its quotes and any other value in JSON form, so an error "busy" is
// shown as busy and an error object is shown whole.
QString textForm(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : dump(value);
}

// Where one live session stands. Shared by the session and the callbacks queued on the event loop,
// so that a resumption queued for a caller that has gone away finds nobody to resume.
struct SpeechOutcome {
    // Set once, by complete(). Whatever arrives afterwards, be it a message, a socket error or the
    // time-out, is ignored because of it.
    bool done = false;
    QByteArray audio;
    // Null after a success; otherwise result() rethrows it to the caller.
    std::exception_ptr error;
    // Set only while a coroutine is suspended on result(). Whoever resumes it must clear it first,
    // as resuming a handle twice is undefined behaviour.
    std::coroutine_handle<> waiter;
};

}  // namespace

// One live session: connect, setup, one turn, audio until the turn is complete. The first outcome
// (audio, server error, socket error, close or time-out) completes it; every outcome stops the
// timer and closes the socket, so no session outlives its result.
class GeminiTtsDataSource::Session {
public:
    // Only wires up the signals; nothing is sent and no time runs until start().
    Session(LoggerService& logger, QString apiKey, QString prompt, std::chrono::milliseconds timeout)
        : m_logger(logger), m_apiKey(std::move(apiKey)), m_prompt(std::move(prompt)),
          m_outcome(std::make_shared<SpeechOutcome>())
    {
        // Has no parent, since the socket must be able to outlive the session while the connection
        // closes. release() sees to its deletion.
        m_socket = new QWebSocket();
        m_timer.setSingleShot(true);
        // One limit for the whole session, connecting included: the timer is started once and
        // incoming audio does not extend it.
        m_timer.setInterval(timeout);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
            fail(std::make_exception_ptr(TtsException(QStringLiteral("TTS generation timed out"))));
        });
        // The setup has to be the first message of the connection. The prompt waits until the
        // server has confirmed it, in onMessage.
        QObject::connect(m_socket, &QWebSocket::connected, &m_context, [this] {
            m_connected = true;
            const Json setup = GeminiTtsDataSource::setupMessage();
            m_socket->sendTextMessage(QString::fromStdString(setup.dump()));
        });
        // The JSON may arrive in text or in binary frames, so both signals lead to the same
        // handler.
        QObject::connect(m_socket, &QWebSocket::textMessageReceived, &m_context,
                         [this](const QString& message) { onMessage(message.toUtf8()); });
        QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, &m_context,
                         [this](const QByteArray& message) { onMessage(message); });
        QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &m_context,
                         [this](QAbstractSocket::SocketError) { failWithSocketError(); });
        QObject::connect(m_socket, &QWebSocket::disconnected, &m_context, [this] {
            m_logger.debug(QStringLiteral("TTS DATASOURCE: WebSocket closed"));
            if (m_outcome->done)
                return;
            // Audio received before the close is taken as the result, even though no turnComplete
            // came.
            if (!m_buffer.isEmpty())
                succeed();
            else if (!m_connected)
                // Some failures to connect (a refused port) end the connection before the error is told.
                failWithSocketError();
            else
                fail(std::make_exception_ptr(TtsException(QStringLiteral("Connection closed without audio"))));
        });
    }

    // Also runs when the waiting coroutine is destroyed in mid-wait, because the session lives in
    // that coroutine's frame.
    ~Session()
    {
        // A caller that stopped waiting must not be resumed any more.
        m_outcome->waiter = {};
        // After complete() the socket has already been handed over and the pointer is null.
        if (m_socket)
            release();
    }

    // To be called once per session: after an outcome m_socket is null.
    void start(const QString& url)
    {
        // Started before open(), so a connection that hangs while being set up also ends in a
        // time-out.
        m_timer.start();
        m_socket->open(QUrl(url));
    }

    // The awaitable result: the audio, or the first failure rethrown.
    auto result()
    {
        // Holds its own reference to the outcome and supports one waiter: a second co_await at the
        // same time would overwrite the first handle.
        struct Awaiter {
            std::shared_ptr<SpeechOutcome> outcome;
            // If the session ended before the caller got here, the caller does not suspend at all;
            // complete() found no waiter then and queued nothing.
            bool await_ready() const noexcept { return outcome->done; }
            void await_suspend(std::coroutine_handle<> handle) { outcome->waiter = handle; }
            QByteArray await_resume()
            {
                outcome->waiter = {};
                if (outcome->error)
                    std::rethrow_exception(outcome->error);
                return outcome->audio;
            }
        };
        return Awaiter{m_outcome};
    }

private:
    // Handles one server message. A message that cannot be read is logged and dropped without
    // ending the session, which goes on until a later message, a close or the time-out.
    void onMessage(const QByteArray& bytes)
    {
        if (m_outcome->done)
            return;
        try {
            // The length is passed along because the bytes are read as a range and not as a C
            // string.
            const Json message = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
            if (!message.is_object())
                throw std::runtime_error("message is not a JSON object");
            if (message.contains("setupComplete")) {
                m_logger.debug(QStringLiteral("TTS DATASOURCE: Setup complete"));
                // The server is ready for input only now, so this is the one place where the
                // prompt is sent.
                const Json turn = GeminiTtsDataSource::clientContentMessage(m_prompt);
                m_socket->sendTextMessage(QString::fromStdString(turn.dump()));
                return;
            }
            if (message.contains("serverContent")) {
                const Json& content = message["serverContent"];
                // Decode the whole message first: a bad part drops the message, not half of it.
                QByteArray received;
                if (content.is_object() && content.contains("modelTurn") && content["modelTurn"].is_object()) {
                    const Json parts = content["modelTurn"].value("parts", Json());
                    if (parts.is_array()) {
                        for (const Json& part : parts) {
                            if (!part.is_object() || !part.contains("inlineData"))
                                continue;
                            // An inlineData that is not an object becomes null here and so fails
                            // the same test as one without data.
                            const Json data = part["inlineData"].is_object() ? part["inlineData"].value("data", Json()) : Json();
                            if (!data.is_string())
                                throw std::runtime_error("inlineData without base64 data");
                            // By default Qt skips characters that are not base64 and returns
                            // shifted, broken audio; this option reports them as an error instead.
                            const auto decoded = QByteArray::fromBase64Encoding(
                                QByteArray::fromStdString(data.get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
                            if (!decoded)
                                throw std::runtime_error("inlineData holds invalid base64");
                            received += decoded.decoded;
                        }
                    }
                }
                // Parts and messages are joined in order of arrival. Two messages with 300 and 200
                // decoded bytes give a result of 500 bytes.
                m_buffer += received;
                // Compared with the JSON value true, so a missing field, null or the text "true"
                // does not end the turn. The audio of this same message is already in the buffer.
                if (content.is_object() && content.value("turnComplete", Json()) == true) {
                    m_logger.info(QStringLiteral("TTS DATASOURCE: Turn complete, received %1 bytes").arg(m_buffer.size()));
                    succeed();
                }
            }
            // Checked after the content: if the same message also completed the turn, the audio
            // stands and fail() does nothing.
            if (message.contains("error")) {
                const QString value = textForm(message["error"]);
                m_logger.error(QStringLiteral("TTS DATASOURCE: Server error: ") + value);
                fail(std::make_exception_ptr(TtsException(QStringLiteral("Server error: ") + value)));
            }
        } catch (const std::exception& error) {
            m_logger.warning(QStringLiteral("TTS DATASOURCE: Error parsing message: ") + QString::fromUtf8(error.what()));
        }
    }

    // Must read the error text before calling fail(), which gives the socket away and sets
    // m_socket to null.
    void failWithSocketError()
    {
        if (m_outcome->done)
            return;
        // Qt's error texts may carry the URL, and with it the key.
        QString text = LoggerService::sanitizeUrl(m_socket->errorString());
        // Replacing an empty text would insert the asterisks between all characters, hence the
        // test.
        if (!m_apiKey.isEmpty())
            text.replace(m_apiKey, QStringLiteral("***"));
        if (text.isEmpty())
            text = QStringLiteral("WebSocket connection failed");
        m_logger.error(QStringLiteral("TTS DATASOURCE: WebSocket error: ") + text);
        fail(std::make_exception_ptr(TtsException(text, false)));
    }

    // Publishes the gathered audio as the outcome, unless another outcome came first.
    void succeed()
    {
        if (m_outcome->done)
            return;
        m_outcome->audio = m_buffer;
        complete();
    }

    // The first failure wins; later ones are dropped without a log line of their own.
    void fail(std::exception_ptr error)
    {
        if (m_outcome->done)
            return;
        m_outcome->error = std::move(error);
        complete();
    }

    // The common end of succeed() and fail(), reached once per session. The outcome must be filled
    // in before the call, because the waiter reads it when resumed.
    void complete()
    {
        m_outcome->done = true;
        release();
        // Resume the caller from the event loop, never from inside the socket's own signal.
        if (m_outcome->waiter) {
            // Queued on the application object and not on m_context, and the lambda owns a share
            // of the outcome, so it stays valid if the session is destroyed before it runs. In
            // that case the destructor has cleared the waiter and nothing is resumed.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [outcome = m_outcome] {
                    // Emptied before resuming, because the resumed coroutine may destroy the
                    // session and everything in it.
                    if (auto waiter = std::exchange(outcome->waiter, {}))
                        waiter.resume();
                },
                Qt::QueuedConnection);
        }
    }

    // Stops the timer and closes the socket; the socket deletes itself once closed.
    void release()
    {
        m_timer.stop();
        // Taking the pointer out first makes a second call harmless: it finds null and returns.
        QWebSocket* socket = std::exchange(m_socket, nullptr);
        if (!socket)
            return;
        // Cuts the session's own handlers only, so the close that follows cannot be mistaken for a
        // new outcome or reach a destroyed session.
        QObject::disconnect(socket, nullptr, &m_context, nullptr);
        // A socket that is not connected will not emit disconnected, so waiting for that signal
        // would leave it undeleted.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            return;
        }
        // The socket is its own context here, so this handler still works after the session is
        // gone. The logger is held by address and must outlive the closing socket.
        QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, logger = &m_logger] {
            logger->debug(QStringLiteral("TTS DATASOURCE: WebSocket closed"));
            socket->deleteLater();
        });
        // A peer that never answers the close frame loses the connection shortly after.
        QTimer::singleShot(3000, socket, [socket] {
            // The timer has the socket as its context and is dropped if the socket was deleted
            // earlier. Calling deleteLater() more than once still deletes only once.
            socket->abort();
            socket->deleteLater();
        });
        // Comes after the connects above, so that a disconnect is not missed however soon it
        // follows.
        socket->close();
    }

    LoggerService& m_logger;
    // Kept only to mask the key in socket error texts; the connection takes it from the URL.
    QString m_apiKey;
    QString m_prompt;
    std::shared_ptr<SpeechOutcome> m_outcome;
    QObject m_context;  // receiver of the socket's and timer's signals; goes with the session
    QTimer m_timer;
    // Owned by the session until release(), null from then on.
    QWebSocket* m_socket = nullptr;
    // Decoded audio of all messages so far, not base64.
    QByteArray m_buffer;
    // Tells a connection that never came about from one that closed without sending audio; the two
    // give different errors.
    bool m_connected = false;
};

GeminiTtsDataSource::GeminiTtsDataSource(HttpService& http, ApiKeyReader readApiKey, LoggerService& logger)
    : m_http(http), m_readApiKey(std::move(readApiKey)), m_logger(logger)
{
}

GeminiTtsDataSource::~GeminiTtsDataSource() = default;

// The HTTP client and the logger are looked up now and must be registered by then. The secure
// store is looked up inside the lambda, at each reading of the key.
std::unique_ptr<GeminiTtsDataSource> GeminiTtsDataSource::fromServices()
{
    return std::make_unique<GeminiTtsDataSource>(
        serviceLocator().get<HttpService>(), [] { return serviceLocator().get<SecureStorageService>().getGeminiApiKey(); },
        serviceLocator().get<LoggerService>());
}

QString GeminiTtsDataSource::liveUrl(const QString& apiKey)
{
    const GeminiApi::Endpoint endpoint = GeminiApi::endpoint();
    QUrl url;
    // Follows the endpoint's own scheme: http gives an unencrypted ws connection, anything else
    // gives wss.
    url.setScheme(endpoint.scheme == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
    url.setHost(endpoint.host);
    url.setPort(endpoint.port);
    url.setPath(QString::fromLatin1(kLivePath));
    // The key is encoded by hand and appended to the finished URL, so that reserved characters
    // survive: a key "a+b" is sent as "a%2Bb". The result contains the key, so it must go through
    // sanitizeUrl before it is logged.
    return url.toString(QUrl::FullyEncoded) + QStringLiteral("?key=")
        + QString::fromLatin1(QUrl::toPercentEncoding(apiKey));
}

// The context is put in the place of a language or dialect name: "French" adds the sentence "The
// text is in French." The text to read comes last, after the "Text:" label, so the instructions
// stay apart from it.
QString GeminiTtsDataSource::readingPrompt(const QString& text, const std::optional<QString>& context)
{
    QString prompt = QStringLiteral(
        "You are Vexo, a helpful and friendly AI assistant.\n"
        "Read the following text to the user with a warm, natural, and supportive tone.\n");
    if (context)
        prompt += QStringLiteral("The text is in ") + *context + QLatin1Char('.');
    prompt += QStringLiteral(
        "\nYou are helping the user by reading this summary clearly and efficiently.\n"
        "Read the text exactly as written, without adding any intro or outro.\n\nText:\n");
    return prompt + text;
}

// Built from the inside out, giving
// setup.generationConfig.speechConfig.voiceConfig.prebuiltVoiceConfig.voiceName. Each level is
// moved into the next, so the inner objects must not be used afterwards.
Json GeminiTtsDataSource::setupMessage()
{
    Json voice = Json::object();
    voice["voiceName"] = kVoice;
    Json prebuilt = Json::object();
    prebuilt["prebuiltVoiceConfig"] = std::move(voice);
    Json speech = Json::object();
    speech["voiceConfig"] = std::move(prebuilt);
    Json config = Json::object();
    // Asks for audio as the only kind of reply, which is why onMessage looks at inlineData and
    // ignores text parts.
    config["responseModalities"] = Json::array({"AUDIO"});
    config["speechConfig"] = std::move(speech);
    Json setup = Json::object();
    setup["model"] = kLiveModel;
    setup["generationConfig"] = std::move(config);
    Json message = Json::object();
    message["setup"] = std::move(setup);
    return message;
}

Json GeminiTtsDataSource::clientContentMessage(const QString& prompt)
{
    Json part = Json::object();
    part["text"] = prompt.toStdString();
    Json turn = Json::object();
    turn["role"] = "user";
    turn["parts"] = Json::array({part});
    Json content = Json::object();
    content["turns"] = Json::array({turn});
    // Says that the user's input is complete; without it the server would wait for more turns
    // before answering.
    content["turnComplete"] = true;
    Json message = Json::object();
    message["clientContent"] = std::move(content);
    return message;
}

void GeminiTtsDataSource::cacheAudio(const QString& key, const QByteArray& bytes)
{
    // insert() reports whether it had to drop an entry to make room.
    if (m_audioCache.insert(key, bytes))
        m_logger.debug(QStringLiteral("TTS DATASOURCE: Evicted oldest cache entry"));
    m_logger.debug(QStringLiteral("TTS DATASOURCE: Cached audio (%1 bytes, cache size: %2/%3)")
                       .arg(bytes.size())
                       .arg(m_audioCache.size())
                       .arg(kAudioCacheSize));
}

// The arguments are taken by value because the coroutine outlives the call expression; references
// to a caller's temporaries could dangle after the first suspension.
QCoro::Task<QByteArray> GeminiTtsDataSource::generateSpeech(QString text, std::optional<QString> context)
{
    // The voice is part of the key, so audio made with one voice is not returned for another.
    const QString cacheKey = text + QLatin1Char('_') + QLatin1String(kVoice);
    if (const auto cached = m_audioCache.get(cacheKey)) {
        m_logger.info(QStringLiteral("TTS DATASOURCE: ✅ Using cached audio (%1 bytes)").arg(cached->size()));
        co_return *cached;
    }
    m_logger.info(QStringLiteral("TTS DATASOURCE: Generating audio for \"%1...\" (%2 chars)").arg(text.left(50)).arg(text.size()));
    try {
        // A missing key and an empty one are treated alike and end here, before any connection is
        // opened.
        const std::optional<QString> key = co_await m_readApiKey();
        if (!key || key->isEmpty())
            throw TtsException(QStringLiteral("Gemini API key not configured"));
        m_logger.registerSecret(*key);
        const QString url = liveUrl(*key);
        m_logger.info(QStringLiteral("TTS DATASOURCE: Connecting to WebSocket: ") + LoggerService::sanitizeUrl(url));

        // Lives in the coroutine frame, so it is there for as long as the wait lasts and is
        // cleaned up on return, on an exception and when the task is destroyed.
        Session session(m_logger, *key, readingPrompt(text, context), m_sessionTimeout);
        session.start(url);
        const QByteArray audio = co_await session.result();
        // Reached only on success, since result() throws otherwise; failures are not cached and
        // the next call tries again.
        cacheAudio(cacheKey, audio);
        co_return audio;
    } catch (const TtsException& error) {
        m_logger.error(QStringLiteral("TTS DATASOURCE: ❌ Error generating speech"), error.toString());
        // Rethrows the same exception object, so the caller sees the original type and text.
        throw;
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("TTS DATASOURCE: ❌ Error generating speech"), QString::fromUtf8(error.what()));
        throw;
    }
}

QString GeminiTtsDataSource::persona(SummaryStyle style)
{
    switch (style) {
    case SummaryStyle::conversational:
        return QStringLiteral("You are a helpful, friendly assistant summarizing content in a natural conversational way. "
                              "Make it sound like you're telling a friend about the key points.");
    case SummaryStyle::formal:
        return QStringLiteral("You are a professional assistant providing structured, formal summaries. "
                              "Use clear, professional language and organize information logically.");
    case SummaryStyle::technical:
        return QStringLiteral("You are a technical expert providing precise, detailed summaries. "
                              "Focus on accuracy, technical details, and use appropriate terminology.");
    case SummaryStyle::casual:
        return QStringLiteral("You are a casual, friendly assistant providing brief, informal summaries. "
                              "Keep it simple, use everyday language, and get straight to the point.");
    }
    // Reached only for a value outside the enumeration. The switch has no default, so compilers
    // can warn when a new style lacks a persona.
    return {};
}

// The message to summarize goes into the user turn, while persona, dialect and speaking style go
// into the system instruction. Style decides the temperature and length decides the token limit,
// independently of each other.
Json GeminiTtsDataSource::buildSmartReadBody(const QString& text, const SummarySettingsEntity& settings)
{
    Json textPart = Json::object();
    // The original text is framed by the prompt and a closing label, so that the model continues
    // with the summary itself.
    textPart["text"] = (settings.getEffectivePrompt() + QStringLiteral("\n\nOriginal message:\n") + text
                        + QStringLiteral("\n\nYour conversational spoken summary:"))
                           .toStdString();
    Json turn = Json::object();
    turn["parts"] = Json::array({textPart});

    Json config = Json::object();
    config["temperature"] = SummaryStyleInfo::temperature(settings.style);
    config["maxOutputTokens"] = SummaryLengthInfo::maxOutputTokens(settings.length);

    Json instructionPart = Json::object();
    instructionPart["text"] = (persona(settings.style) + QLatin1Char('\n')
                               + SummaryPromptUtils::dialectInstruction(settings.selectedDialect())
                               + QStringLiteral("\n\nThis summary will be spoken aloud. Keep sentences fluid, natural, and easy to pronounce."))
                                  .toStdString();
    Json instruction = Json::object();
    instruction["parts"] = Json::array({instructionPart});

    Json body = Json::object();
    body["contents"] = Json::array({turn});
    body["generationConfig"] = std::move(config);
    body["systemInstruction"] = std::move(instruction);
    return body;
}

QString GeminiTtsDataSource::readSmartReadReply(const Json& reply, qint64 elapsedMs, LoggerService& logger)
{
    // The wording that the shared reply reader uses in its log lines and errors; built once, on
    // the first call.
    static const GeneratedTextWords words{QStringLiteral("TTS DATASOURCE: "), QStringLiteral("Generated Smart Read summary"),
                                          QStringLiteral("Smart Read generation"), QStringLiteral("returning empty")};
    // The callback turns a reason for failure into a TtsException, so callers meet the same type
    // here as in the rest of the class.
    return readGeneratedText(reply, elapsedMs, logger, words, [](const QString& reason) { throw TtsException(reason); });
}


QCoro::Task<QString> GeminiTtsDataSource::generateSmartReadText(QString text, SummarySettingsEntity settings)
{
    m_logger.info(QStringLiteral("TTS DATASOURCE: Generating Smart Read summary for text (%1 chars)").arg(text.size()));
    try {
        const std::optional<QString> key = co_await m_readApiKey();
        if (!key || key->isEmpty())
            throw TtsException(QStringLiteral("Gemini API key not configured"));
        m_logger.registerSecret(*key);

        QString url = GeminiApi::url(GeminiApi::kGeneratePath);
        // Locals only: g++ 12 mishandles temporaries inside co_await.
        std::optional<Json> body = buildSmartReadBody(text, settings);
        // The key travels as a query parameter, and the skip-auth header below keeps the app's own
        // credential off the request.
        HttpQuery query{{QStringLiteral("key"), *key}};
        HttpRequestOptions options;
        options.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                           {QString::fromLatin1(GeminiApi::kSkipAuthHeader), QStringLiteral("true")}};
        // A hung request must not leave the read-out loading for ever.
        options.timeouts = m_smartReadTimeouts;
        QElapsedTimer timer;
        // Started after the key has been read, so the logged time covers the request alone.
        timer.start();
        // All four arguments are moved from and must not be used after this line.
        const HttpResponse response = co_await m_http.post(std::move(url), std::move(body), std::move(query), std::move(options));
        const qint64 elapsed = timer.elapsed();
        m_logger.debug(QStringLiteral("TTS DATASOURCE: Smart Read generation took %1ms").arg(elapsed));
        m_logger.debug(QStringLiteral("TTS DATASOURCE: Raw API response: ") + dump(response.data));
        co_return readSmartReadReply(response.data, elapsed, m_logger);
    } catch (const HttpClientException& error) {
        // 0 stands for a request that got no response at all, such as a failed connection.
        const int status = error.response() ? error.response()->statusCode : 0;
        m_logger.error(QStringLiteral("TTS DATASOURCE: HTTP error (%1), status code: %2").arg(httpErrorKindName(error.kind())).arg(status));
        m_logger.error(QStringLiteral("TTS DATASOURCE: ❌ Error generating Smart Read summary"),
                       error.converted() ? exceptionText(error.converted()) : error.message());
        // A status with a known message becomes a TtsException with that text; for others the HTTP
        // exception goes on unchanged. A throw from this handler is not caught by the handlers
        // below, so the failure is not logged again there.
        if (const auto message = SummaryDataSource::messageForStatus(status))
            throw TtsException(*message);
        throw;
    } catch (const TtsException& error) {
        m_logger.error(QStringLiteral("TTS DATASOURCE: ❌ Error generating Smart Read summary"), error.toString());
        throw;
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("TTS DATASOURCE: ❌ Error generating Smart Read summary"), QString::fromUtf8(error.what()));
        throw;
    }
}

}  // namespace zarn
