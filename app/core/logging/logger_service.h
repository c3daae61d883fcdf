#pragma once

#include "log_entry.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace zarn {

class EnvironmentService;

using HttpHeaders = std::vector<std::pair<QString, QString>>;

// The one logger. Keys, tokens and passwords are masked before any sink sees an entry.
class LoggerService {
public:
    LoggerService();

    // Builds the console output at the level named by "LOG_LEVEL". A second call is an error.
    void init(const EnvironmentService& environment);
    void init(LogLevel level);
    bool isInitialized() const { return m_initialized; }
    LogLevel level() const { return m_level; }
    static LogLevel levelFromText(const QString& text);

    void trace(const QString& message);
    void debug(const QString& message, const std::optional<Json>& data = std::nullopt);
    void info(const QString& message);
    void warning(const QString& message, const QString& error = {});
    void error(const QString& message, const QString& error = {});

    void logRequest(const QString& method, const QString& url, const Json& data, const HttpHeaders& headers);
    void logResponse(int statusCode, const QString& url, const Json& data);
    void logApiError(const QString& method, const QString& url, const QString& errorMessage);

    static QString sanitizeUrl(const QString& url);
    // A copy for the log: values under key and token names masked, and every text longer than
    // kMaxLoggedText characters cut there with a note of how much was left out (a request's whole
    // conversation, a file's content).
    static constexpr std::size_t kMaxLoggedText = 2000;
    static Json sanitizeData(const Json& data);
    static HttpHeaders sanitizeHeaders(const HttpHeaders& headers);
    static bool isMaskedName(const QString& name);
    static bool isMaskedHeader(const QString& name);

    // A secret value known to the process (a stored key, an input value) is replaced by "***" wherever
    // it appears in an entry, as a last line of defence behind the name-based masking.
    void registerSecret(const QString& value);
    QString maskSecrets(QString text) const;

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    // Console output can be turned off (tests that print thousands of lines).
    void setConsoleEnabled(bool enabled) { m_consoleEnabled = enabled; }

private:
    void write(LogLevel level, QString message, std::optional<Json> record, QString detail);

    bool m_initialized = false;
    bool m_consoleEnabled = true;
    LogLevel m_level = LogLevel::Debug;
    std::vector<std::shared_ptr<LogSink>> m_sinks;
    QSet<QString> m_secrets;
    // Workers (built-in servers) may log too; entries stay whole and in call order.
    mutable QMutex m_mutex;
};

}  // namespace zarn
