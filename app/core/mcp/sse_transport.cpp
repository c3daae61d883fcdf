#include "sse_transport.h"

#include "mcp_types.h"

namespace zarn::mcp {

SseTransport::SseTransport(SseTransportSettings settings, QObject* parent)
    : HttpTransportBase(settings.headers, settings.enableCompression, false, settings.heartbeatIntervalSeconds, parent),
      m_settings(std::move(settings))
{
}

SseTransport::~SseTransport() = default;

QCoro::Task<> SseTransport::start()
{
    if (m_started || isClosed())
        throw McpStateException(QStringLiteral("Transport already started"));
    m_started = true;

    QNetworkRequest request = makeRequest(m_settings.url);
    request.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply* reply = network()->get(request);
    track(reply);
    m_stream = reply;
    connect(reply, &QNetworkReply::readyRead, this, &SseTransport::onStreamData);
    connect(reply, &QNetworkReply::finished, this, &SseTransport::onStreamFinished);

    AsyncResult<Done> ready;
    m_endpointReady = ready;
    QTimer::singleShot(m_settings.connectTimeoutMs, this, [this]() {
        if (m_endpointReady && !m_endpointReady->isDone())
            failStart(QStringLiteral("Timed out waiting for the SSE endpoint event"));
    });

    QPointer<SseTransport> self(this);
    try {
        co_await ready.wait();
    } catch (...) {
        if (self) {
            m_started = false;
            releaseNetwork();
            markClosed();
        }
        throw;
    }
    if (!self)
        throw McpStateException(QStringLiteral("Transport not started"));
    startHeartbeat();
}

void SseTransport::failStart(const QString& error)
{
    if (m_endpointReady && !m_endpointReady->isDone())
        m_endpointReady->reject(std::make_exception_ptr(std::runtime_error(error.toStdString())));
}

void SseTransport::onStreamData()
{
    QNetworkReply* reply = m_stream;
    if (!reply)
        return;
    const int status = statusOf(reply);
    if (status != 0 && (status < 200 || status >= 300)) {
        // The error body arrives whole at finish.
        return;
    }
    if (!reply->isOpen())
        return;
    const std::vector<SseEvent> events = m_parser.feed(reply->readAll());
    QPointer<SseTransport> self(this);
    for (const SseEvent& event : events) {
        if (!self)
            return;
        handleEvent(event);
    }
}

void SseTransport::handleEvent(const SseEvent& event)
{
    if (event.event == QLatin1String("endpoint")) {
        const QUrl endpoint = m_settings.url.resolved(QUrl(event.data.trimmed()));
        // Messages (and the configured headers) only go back to the server we connected to.
        if (!endpoint.isValid() || endpoint.scheme() != m_settings.url.scheme() || endpoint.host() != m_settings.url.host()
            || endpoint.port(-1) != m_settings.url.port(-1)) {
            failStart(QStringLiteral("SSE endpoint origin does not match the server"));
            return;
        }
        m_endpoint = endpoint;
        if (m_endpointReady && !m_endpointReady->isDone())
            m_endpointReady->resolve(Done{});
        return;
    }
    if (event.event != QLatin1String("message"))
        return;
    const QByteArray data = event.data.toUtf8();
    Json message = Json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (message.is_discarded()) {
        Q_EMIT errorOccurred(QStringLiteral("Invalid JSON from server: %1").arg(event.data.left(200)));
        return;
    }
    deliver(message);
}

void SseTransport::onStreamFinished()
{
    QNetworkReply* reply = m_stream;
    if (!reply)
        return;
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    const bool failed = reply->error() != QNetworkReply::NoError || statusOf(reply) < 200 || statusOf(reply) >= 300;
    const QString text = failed ? failureText(reply, rest) : QString();
    m_stream = nullptr;
    reply->deleteLater();
    if (m_closing)
        return;
    if (!failed) {
        // Events that came with the end of the stream.
        QPointer<SseTransport> self(this);
        for (const SseEvent& event : m_parser.feed(rest)) {
            if (!self)
                return;
            handleEvent(event);
        }
    }
    if (m_endpointReady && !m_endpointReady->isDone()) {
        failStart(failed ? QStringLiteral("SSE connection failed: %1").arg(text)
                         : QStringLiteral("SSE stream ended before the endpoint event"));
        return;
    }
    LoggerService::instance().debug(QStringLiteral("MCP SSE stream ended%1").arg(failed ? QStringLiteral(": ") + text : QString()));
    if (failed)
        Q_EMIT errorOccurred(QStringLiteral("SSE connection failed: %1").arg(text));
    m_started = false;
    stopHeartbeat();
    markClosed();
}

QCoro::Task<> SseTransport::send(Json message)
{
    if (!m_started || isClosed() || m_endpoint.isEmpty())
        throw McpStateException(QStringLiteral("Transport not started"));
    QNetworkRequest request = makeRequest(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network()->post(request, QByteArray::fromStdString(message.dump()));
    track(reply);
    QPointer<SseTransport> self(this);
    co_await finishedOf(reply);
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const bool failed = reply->error() != QNetworkReply::NoError || statusOf(reply) < 200 || statusOf(reply) >= 300;
    const QString text = failed ? failureText(reply, body) : QString();
    reply->deleteLater();
    if (failed)
        throw std::runtime_error(QStringLiteral("Error POSTing to endpoint (%1)").arg(text).toStdString());
}

QCoro::Task<> SseTransport::close()
{
    m_closing = true;
    m_started = false;
    stopHeartbeat();
    failStart(QStringLiteral("Transport closed"));
    releaseNetwork();
    markClosed();
    co_return;
}

}  // namespace zarn::mcp
