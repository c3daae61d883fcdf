/*
 * Formats log entries, masks secrets in them and passes them to the console and the registered
 * sinks. Masking has two layers: the sanitize functions hide values by the name they stand under,
 * then write() replaces registered secret values wherever they appear. The public logging calls
 * all end in write(), which drops entries below the level and delivers the rest under the mutex.
 * That mutex also guards the sink list and the secret set.
 */
#include "logger_service.h"

#include "../services/environment_service.h"

#include <QMutexLocker>
#include <QUrl>
#include <cstdio>
#include <stdexcept>

namespace zarn {

namespace {

// Names whose values are secrets wherever they appear (query parameters and body fields).
const QSet<QString>& maskedNames()
{
    // Entries must be lower case, because isMaskedName() lowers the name before looking it up.
    static const QSet<QString> names{
        QStringLiteral("key"),           QStringLiteral("api_key"),       QStringLiteral("apikey"),
        QStringLiteral("authorization"), QStringLiteral("access_token"),  QStringLiteral("token"),
        QStringLiteral("password"),      QStringLiteral("secret"),        QStringLiteral("client_secret"),
        QStringLiteral("refresh_token"), QStringLiteral("x-api-key"),     QStringLiteral("x-goog-api-key"),
    };
    return names;
}

// Headers are checked against this separate list, also in lower case.
const QSet<QString>& maskedHeaders()
{
    static const QSet<QString> names{
        QStringLiteral("authorization"),  QStringLiteral("proxy-authorization"), QStringLiteral("x-api-key"),
        QStringLiteral("x-goog-api-key"), QStringLiteral("x-rapidapi-key"),      QStringLiteral("password"),
        QStringLiteral("secret"),         QStringLiteral("client_secret"),       QStringLiteral("refresh_token"),
    };
    return names;
}

const QString kMask = QStringLiteral("***");

}  // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace: return QStringLiteral("TRACE");
    case LogLevel::Debug: return QStringLiteral("DEBUG");
    case LogLevel::Info: return QStringLiteral("INFO");
    case LogLevel::Warning: return QStringLiteral("WARNING");
    case LogLevel::Error: return QStringLiteral("ERROR");
    case LogLevel::Fatal: return QStringLiteral("FATAL");
    }
    return {};
}

QString LogEntry::text() const
{
    // A record takes the place of the message, so the two are not printed together.
    QString out = record ? QString::fromStdString(record->dump(2)) : message;
    if (!detail.isEmpty())
        out += QLatin1Char('\n') + detail;
    return out;
}

namespace {

class ConsoleSink final : public LogSink {
public:
    void write(const LogEntry& entry) override
    {
        // The entry's text is appended after arg() has run, so a "%1" in a logged message stays as
        // it is.
        const QByteArray line = (QStringLiteral("[%1] ").arg(logLevelName(entry.level)) + entry.text()).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
};

}  // namespace

LoggerService::LoggerService() = default;

// Case does not matter, and an empty or unknown name falls back to Debug.
LogLevel LoggerService::levelFromText(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("trace")) return LogLevel::Trace;
    if (lower == QLatin1String("debug")) return LogLevel::Debug;
    if (lower == QLatin1String("info")) return LogLevel::Info;
    if (lower == QLatin1String("warning")) return LogLevel::Warning;
    if (lower == QLatin1String("error")) return LogLevel::Error;
    if (lower == QLatin1String("fatal")) return LogLevel::Fatal;
    return LogLevel::Debug;
}

void LoggerService::init(const EnvironmentService& environment) { init(levelFromText(environment.logLevel())); }

void LoggerService::init(LogLevel level)
{
    // The lock covers both the test and the assignment, so two threads cannot both pass as the
    // first call. Logging does not wait for init: until then the level is the default, Debug.
    QMutexLocker lock(&m_mutex);
    if (m_initialized)
        throw std::logic_error("LoggerService is already initialized");
    m_initialized = true;
    m_level = level;
}

void LoggerService::trace(const QString& message) { write(LogLevel::Trace, message, std::nullopt, {}); }

void LoggerService::debug(const QString& message, const std::optional<Json>& data)
{
    // Data is masked by name here because write() knows only registered secret values, not field
    // names.
    write(LogLevel::Debug, message, std::nullopt,
          data ? QString::fromStdString(sanitizeData(*data).dump(2)) : QString());
}

void LoggerService::info(const QString& message) { write(LogLevel::Info, message, std::nullopt, {}); }

void LoggerService::warning(const QString& message, const QString& error)
{
    write(LogLevel::Warning, message, std::nullopt, error);
}

void LoggerService::error(const QString& message, const QString& error)
{
    write(LogLevel::Error, message, std::nullopt, error);
}

void LoggerService::logRequest(const QString& method, const QString& url, const Json& data, const HttpHeaders& headers)
{
    Json headerRecord = Json::object();
    // The record is a JSON object, so a header name that occurs twice keeps its last value.
    for (const auto& [name, value] : sanitizeHeaders(headers))
        headerRecord[name.toStdString()] = value.toStdString();
    Json record = Json::object();
    // Keys print in the order they are inserted, which puts the request line first.
    record["request"] = (QStringLiteral("→ ") + method + QLatin1Char(' ') + sanitizeUrl(url)).toStdString();
    record["headers"] = std::move(headerRecord);
    record["data"] = sanitizeData(data);
    write(LogLevel::Debug, {}, std::move(record), {});
}

void LoggerService::logResponse(int statusCode, const QString& url, const Json& data)
{
    Json record = Json::object();
    record["response"] = (QStringLiteral("← %1 ").arg(statusCode) + sanitizeUrl(url)).toStdString();
    record["data"] = sanitizeData(data);
    // Only 2xx counts as success: 204 is logged at Debug, while 304 and 404 are logged at Warning.
    const bool success = statusCode >= 200 && statusCode <= 299;
    write(success ? LogLevel::Debug : LogLevel::Warning, {}, std::move(record), {});
}

void LoggerService::logApiError(const QString& method, const QString& url, const QString& errorMessage)
{
    write(LogLevel::Error, QStringLiteral("✗ ") + method + QLatin1Char(' ') + sanitizeUrl(url), std::nullopt,
          errorMessage);
}

bool LoggerService::isMaskedName(const QString& name) { return maskedNames().contains(name.toLower()); }

bool LoggerService::isMaskedHeader(const QString& name) { return maskedHeaders().contains(name.toLower()); }

QString LoggerService::sanitizeUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.hasQuery())
        return url;
    // Rewrite the query text item by item so that the other parameters keep their exact encoding.
    const int queryStart = url.indexOf(QLatin1Char('?'));
    if (queryStart < 0)
        return url;
    // The query ends at the fragment or at the end of the text. With no fragment, the closing
    // mid(queryEnd) adds nothing.
    int queryEnd = url.indexOf(QLatin1Char('#'), queryStart);
    if (queryEnd < 0)
        queryEnd = url.size();
    const QStringList items = url.mid(queryStart + 1, queryEnd - queryStart - 1).split(QLatin1Char('&'));
    QStringList masked;
    masked.reserve(items.size());
    for (const QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString rawName = eq < 0 ? item : item.left(eq);
        // The name is decoded for the comparison only, so "api%5Fkey" is recognised as "api_key"
        // while the output keeps its original spelling. Plus signs become spaces before
        // percent-decoding, so an encoded "%2B" still decodes to a plus.
        const QString name = QUrl::fromPercentEncoding(QString(rawName).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        // "?Key=abc&q=a+b" becomes "?Key=***&q=a+b". A masked name without "=" gains "=***".
        masked << (isMaskedName(name) ? rawName + QLatin1Char('=') + kMask : item);
    }
    return url.left(queryStart + 1) + masked.join(QLatin1Char('&')) + url.mid(queryEnd);
}

Json LoggerService::sanitizeData(const Json& data)
{
    if (data.is_object()) {
        Json out = Json::object();
        // A masked name hides its whole value, even an object or array; other values are searched
        // recursively, so nested fields are masked at their own level.
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (isMaskedName(QString::fromStdString(it.key())))
                out[it.key()] = kMask.toStdString();
            else
                out[it.key()] = sanitizeData(it.value());
        }
        return out;
    }
    if (data.is_array()) {
        Json out = Json::array();
        for (const auto& element : data)
            out.push_back(sanitizeData(element));
        return out;
    }
    if (data.is_string()) {
        const std::string& text = data.get_ref<const std::string&>();
        // The limit counts UTF-8 bytes, not characters. A plain ASCII text of 2500 bytes keeps
        // 2000 and ends in "… [500 more bytes]".
        if (text.size() <= kMaxLoggedText)
            return data;
        // Cut at a character's start, never inside one.
        std::size_t cut = kMaxLoggedText;
        // Bytes of the form 10xxxxxx continue a character. If a three-byte character starts at
        // 1999, the cut moves back from 2000 to 1999 and the whole character is left out.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return Json(text.substr(0, cut) + "… [" + std::to_string(text.size() - cut) + " more bytes]");
    }
    return data;
}

HttpHeaders LoggerService::sanitizeHeaders(const HttpHeaders& headers)
{
    HttpHeaders out;
    out.reserve(headers.size());
    // Order and repeated headers are kept; only values change.
    for (const auto& [name, value] : headers)
        out.emplace_back(name, isMaskedHeader(name) ? kMask : value);
    return out;
}

void LoggerService::registerSecret(const QString& value)
{
    // Very short values would mask ordinary words; they are not keys.
    if (value.size() < 6)
        return;
    QMutexLocker lock(&m_mutex);
    m_secrets.insert(value);
}

QString LoggerService::maskSecrets(QString text) const
{
    QMutexLocker lock(&m_mutex);
    // Matching is exact and case-sensitive.
    for (const QString& secret : m_secrets)
        text.replace(secret, kMask);
    return text;
}

void LoggerService::addSink(std::shared_ptr<LogSink> sink)
{
    QMutexLocker lock(&m_mutex);
    m_sinks.push_back(std::move(sink));
}

void LoggerService::removeSink(const std::shared_ptr<LogSink>& sink)
{
    QMutexLocker lock(&m_mutex);
    // Sinks are compared by pointer, so pass the same object that was added. If it was added
    // twice, both entries go.
    std::erase(m_sinks, sink);
}

void LoggerService::write(LogLevel level, QString message, std::optional<Json> record, QString detail)
{
#ifdef ZARN_RELEASE
    // A release build formats and prints nothing.
    Q_UNUSED(level) Q_UNUSED(message) Q_UNUSED(record) Q_UNUSED(detail)
    return;
#else
    // The comparison relies on LogLevel being declared from least to most severe. At level
    // Warning, an Info entry stops here before any masking is done.
    if (level < m_level)
        return;
    LogEntry entry;
    entry.level = level;
    // maskSecrets() takes the mutex itself and QMutex is not recursive, so all masking has to
    // finish before the lock further down.
    entry.message = maskSecrets(std::move(message));
    entry.detail = maskSecrets(std::move(detail));
    if (record) {
        // Secrets inside a structured record are masked in its printed form.
        const QString printed = QString::fromStdString(record->dump());
        const QString masked = maskSecrets(printed);
        // The record is parsed again only when masking changed it. Exceptions are turned off, so
        // text that no longer parses gives a discarded value instead of throwing out of a log
        // call.
        entry.record = masked == printed ? std::move(*record) : Json::parse(masked.toStdString(), nullptr, false);
    }
    static ConsoleSink console;
    // Held through the whole delivery so that entries from different threads do not mix. A sink
    // must not log, add or remove sinks, or register secrets from its write(), as that would wait
    // on this same mutex.
    QMutexLocker lock(&m_mutex);
    if (m_consoleEnabled)
        console.write(entry);
    for (const auto& sink : m_sinks)
        sink->write(entry);
#endif
}

}  // namespace zarn
