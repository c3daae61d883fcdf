/*
 * Turns one text into one generation request, sends it and reads the summary out of the answer.
 * generateSummary drives the work: it fetches the key, has buildRequestBody make the JSON, posts
 * it and passes the answer to readReply. A failing status goes through messageForStatus, which
 * swaps the client's exception for a fixed text where it has one. The key reader is awaited on
 * each call, so no key is kept in the object. Every error caught on the way is logged here and
 * then still reaches the caller as an exception.
 */
#include "summary_data_source.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/network/http_client.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "gemini_api.h"
#include "generated_text_reply.h"

#include <QElapsedTimer>
#include <QUrl>

namespace zarn {

namespace {

QString dump(const Json& value) { return QString::fromStdString(value.dump()); }

}  // namespace

// Keeps the two texts apart: the text to summarise is the single turn in "contents", while the
// user's prompt settings go into "systemInstruction". Style and length never touch the wording
// here; they only set the temperature and the token cap.
Json SummaryDataSource::buildRequestBody(const QString& text, const SummarySettingsEntity& settings)
{
    Json textPart = Json::object();
    textPart["text"] = text.toStdString();
    Json turn = Json::object();
    turn["parts"] = Json::array({textPart});

    Json config = Json::object();
    config["temperature"] = SummaryStyleInfo::temperature(settings.style);
    config["maxOutputTokens"] = SummaryLengthInfo::maxOutputTokens(settings.length);

    Json promptPart = Json::object();
    promptPart["text"] = settings.getEffectivePrompt().toStdString();
    Json instruction = Json::object();
    instruction["parts"] = Json::array({promptPart});

    Json body = Json::object();
    body["contents"] = Json::array({turn});
    body["generationConfig"] = std::move(config);
    body["systemInstruction"] = std::move(instruction);
    return body;
}

// The parsing is shared with readGeneratedText; this method supplies the words for its messages
// and a callback that turns a given reason into a SummaryException.
QString SummaryDataSource::readReply(const Json& reply, qint64 elapsedMs, LoggerService& logger)
{
    static const GeneratedTextWords words{QStringLiteral("SUMMARY DATASOURCE: "), QStringLiteral("Generated summary"),
                                          QStringLiteral("summary generation"), QStringLiteral("skipping summary")};
    return readGeneratedText(reply, elapsedMs, logger, words, [](const QString& reason) { throw SummaryException(reason); });
}

// A nullopt tells the caller to pass the original error on. That also covers status 0, which
// generateSummary uses when no response came back.
std::optional<QString> SummaryDataSource::messageForStatus(int status)
{
    switch (status) {
    case 429:
        return QStringLiteral("Rate limit exceeded. Please wait a moment and try again.");
    case 400:
        return QStringLiteral("Invalid request. Please try with a shorter message.");
    case 401:
    case 403:
        return QStringLiteral("API authentication failed. Please check your Gemini API key.");
    default:
        return std::nullopt;
    }
}

SummaryDataSource::SummaryDataSource(HttpService& http, ApiKeyReader readApiKey, LoggerService& logger)
    : m_http(http), m_readApiKey(std::move(readApiKey)), m_logger(logger)
{
}

std::unique_ptr<SummaryDataSource> SummaryDataSource::fromServices()
{
    return std::make_unique<SummaryDataSource>(
        serviceLocator().get<HttpService>(), [] { return serviceLocator().get<SecureStorageService>().getGeminiApiKey(); },
        serviceLocator().get<LoggerService>());
}


// Both parameters are taken by value because the coroutine frame has to own them: the text is read
// only after the key reader was awaited, when a caller's reference might be gone.
QCoro::Task<QString> SummaryDataSource::generateSummary(QString text, SummarySettingsEntity settings)
{
    m_logger.info(QStringLiteral("SUMMARY DATASOURCE: Generating summary for text (%1 chars)").arg(text.size()));
    try {
        const std::optional<QString> key = co_await m_readApiKey();
        // A missing key and an empty one count the same. The throw is inside the try block, so it
        // is logged below like other failures, and no request is sent.
        if (!key || key->isEmpty())
            throw SummaryException(QStringLiteral("Gemini API key not configured"));
        // Has to come before the lines below that log the URL and the reply.
        m_logger.registerSecret(*key);

        // Stays without the key, which is added only to the logged copy and to the query. Not
        // const, since it is moved into the post call.
        QString url = GeminiApi::url(GeminiApi::kGeneratePath);
        // The key travels in the query: the logged URL is the masked one.
        m_logger.info(QStringLiteral("SUMMARY DATASOURCE: Requesting URL: ")
                      + LoggerService::sanitizeUrl(url + QStringLiteral("?key=")
                                                    + QString::fromLatin1(QUrl::toPercentEncoding(*key))));
        const QString prompt = settings.getEffectivePrompt();
        m_logger.info(QStringLiteral("SUMMARY DATASOURCE: Using effective prompt: ") + prompt);

        // Locals only: g++ 12 mishandles temporaries inside co_await.
        std::optional<Json> body = buildRequestBody(text, settings);
        HttpQuery query{{QStringLiteral("key"), *key}};
        HttpRequestOptions options;
        options.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                           {QString::fromLatin1(GeminiApi::kSkipAuthHeader), QStringLiteral("true")}};
        options.timeouts = m_timeouts;
        QElapsedTimer timer;
        timer.start();
        const HttpResponse response = co_await m_http.post(std::move(url), std::move(body), std::move(query), std::move(options));
        // Read before the reply is dumped to the log, so that turning a large body into text does
        // not count as request time.
        const qint64 elapsed = timer.elapsed();
        m_logger.debug(QStringLiteral("SUMMARY DATASOURCE: Summary generation took %1ms").arg(elapsed));
        m_logger.debug(QStringLiteral("SUMMARY DATASOURCE: Full API response: ") + dump(response.data));
        co_return readReply(response.data, elapsed, m_logger);
    } catch (const HttpClientException& error) {
        // A failure without a response, such as a lost connection, becomes status 0, and the log
        // line still has a number to show.
        const int status = error.response() ? error.response()->statusCode : 0;
        m_logger.error(QStringLiteral("SUMMARY DATASOURCE: HTTP error (%1), status code: %2").arg(httpErrorKindName(error.kind())).arg(status));
        m_logger.error(QStringLiteral("SUMMARY DATASOURCE: Response Data: ")
                       + (error.response() ? QString::fromUtf8(error.response()->rawBody) : QStringLiteral("null")));
        m_logger.error(QStringLiteral("SUMMARY DATASOURCE: ❌ Error generating summary"),
                       error.converted() ? exceptionText(error.converted()) : error.message());
        // Throwing from inside a handler skips the sibling handlers below, so the new
        // SummaryException leaves directly and is not logged a second time.
        if (const auto message = messageForStatus(status))
            throw SummaryException(*message);
        // A bare throw passes on the same exception object, with its kind and response intact for
        // the caller.
        throw;
    } catch (const SummaryException& error) {
        m_logger.error(QStringLiteral("SUMMARY DATASOURCE: ❌ Error generating summary"), error.toString());
        throw;
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("SUMMARY DATASOURCE: ❌ Error generating summary"), QString::fromUtf8(error.what()));
        throw;
    }
}

}  // namespace zarn
