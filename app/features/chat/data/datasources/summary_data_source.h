#pragma once

#include "core/json.h"
#include "core/network/http_types.h"
#include "features/chat/domain/entities/summary_settings_entity.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace zarn {

class HttpService;
class LoggerService;

// A summary request failed for a reason of its own (no key, an unusable reply, a known HTTP status).
// Its text form is "Exception: " followed by the message.
class SummaryException : public std::runtime_error {
public:
    explicit SummaryException(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }
    QString toString() const { return QStringLiteral("Exception: ") + m_message; }

private:
    QString m_message;
};

// Writes the summary of an assistant reply with a one-shot model request.
class SummaryDataSource {
public:
    using ApiKeyReader = std::function<QCoro::Task<std::optional<QString>>()>;

    SummaryDataSource(HttpService& http, ApiKeyReader readApiKey, LoggerService& logger);
    // Bound to the process-wide HTTP client, secure store and logger.
    static std::unique_ptr<SummaryDataSource> fromServices();

    // The summary, trimmed, or an empty text when the model gives none. Throws SummaryException for
    // the cases of its own and passes other HTTP failures on as the client reports them.
    QCoro::Task<QString> generateSummary(QString text, SummarySettingsEntity settings);

    // Time-outs of the request; the HTTP client's own when not set.
    void setTimeouts(std::optional<HttpTimeouts> timeouts) { m_timeouts = timeouts; }

    static Json buildRequestBody(const QString& text, const SummarySettingsEntity& settings);
    // Reads the first part of the first candidate; throws SummaryException for a reply without
    // candidates or content.
    static QString readReply(const Json& reply, qint64 elapsedMs, LoggerService& logger);
    // The fixed text for a known failing status.
    static std::optional<QString> messageForStatus(int status);

private:
    HttpService& m_http;
    ApiKeyReader m_readApiKey;
    LoggerService& m_logger;
    std::optional<HttpTimeouts> m_timeouts;
};

}  // namespace zarn
