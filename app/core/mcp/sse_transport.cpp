/*
 * Receives the server's messages over one long GET event stream and sends the client's messages as
 * separate POSTs to the address that stream announces. start() opens the stream and stays
 * suspended until handleEvent() accepts an endpoint event, the timer fires, the stream ends or
 * close() is called; all of them settle m_endpointReady, and the first one wins. From then on,
 * send() waits just for the HTTP outcome of its POST, because the answer itself arrives on the
 * stream. Message handlers may delete the transport, so start(), send() and onStreamData() hold a
 * QPointer to it and test that before touching members again.
 */
#include "sse_transport.h"

#include "mcp_types.h"
#include "core/services/service_locator.h"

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
    // The timer is not stopped on success; the isDone() test makes a late firing do nothing.
    QTimer::singleShot(m_settings.connectTimeoutMs, this, [this]() {
        if (m_endpointReady && !m_endpointReady->isDone())
            failStart(QStringLiteral("Timed out waiting for the SSE endpoint event"));
    });

    QPointer<SseTransport> self(this);
    try {
        co_await ready.wait();
    } catch (...) {
        // A failed start ends in the closed state and is not retried on this object. If the
        // transport was destroyed during the wait, there is nothing left to reset.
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

// Does nothing before start() has made the result or once it is settled, so close() and the
// overflow path can call it without asking first.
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
    // Status 0 is let through. Other statuses outside 200-299 leave their bytes unread, so that
    // onStreamFinished() can put them into the error text.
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
    // Events completed before the limit was hit have been handled by now. failStart() wakes a
    // start() that still waits; failConnection() covers a connection already in use.
    if (self && m_parser.overflowed()) {
        failStart(tooLargeMessageText());
        failConnection(tooLargeMessageText());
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
        // A later endpoint event still redirects the following POSTs, though start() has long
        // returned.
        m_endpoint = endpoint;
        if (m_endpointReady && !m_endpointReady->isDone())
            m_endpointReady->resolve(Done{});
        return;
    }
    if (event.event != QLatin1String("message") || event.data.trimmed().isEmpty())
        return;
    // One message or a batch.
    deliverBody(event.data.toUtf8());
}

void SseTransport::onStreamFinished()
{
    QNetworkReply* reply = m_stream;
    if (!reply)
        return;
    // What is left must be read here, since it is either the error body or the last events.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    const bool failed = reply->error() != QNetworkReply::NoError || statusOf(reply) < 200 || statusOf(reply) >= 300;
    const QString text = failed ? failureText(reply, rest) : QString();
    // From here on onStreamData() finds no stream and returns.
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
    // This comes after the last events, as the endpoint may be among them. start() does the
    // clean-up in its catch block when it is woken with the error.
    if (m_endpointReady && !m_endpointReady->isDone()) {
        failStart(failed ? QStringLiteral("SSE connection failed: %1").arg(text)
                         : QStringLiteral("SSE stream ended before the endpoint event"));
        return;
    }
    serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP SSE stream ended%1").arg(failed ? QStringLiteral(": ") + text : QString()));
    // A clean end closes the transport too, but without an error signal; the stream is not opened
    // again.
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
    // A request's POST is bounded by the client's time-out for it (which cancels it); notifications
    // and answers by a time-out of their own.
    const bool isRequest = rpc::isRequest(message);
    if (!isRequest && m_settings.connectTimeoutMs > 0)
        request.setTransferTimeout(m_settings.connectTimeoutMs);
    QNetworkReply* reply = network()->post(request, QByteArray::fromStdString(message.dump()));
    track(reply);
    std::string key;
    if (isRequest) {
        // The id is keyed by its JSON text, so the number 1 and the string "1" stay apart.
        key = message["id"].dump();
        m_posts[key] = reply;
    }
    QPointer<SseTransport> self(this);
    QPointer<QNetworkReply> guard(reply);
    co_await finishedOf(reply);
    // The reply goes with the transport's network access.
    if (!self || !guard)
        throw McpStateException(QStringLiteral("Transport not started"));
    if (!key.empty())
        m_posts.erase(key);
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const bool failed = reply->error() != QNetworkReply::NoError || statusOf(reply) < 200 || statusOf(reply) >= 300;
    const QString text = failed ? failureText(reply, body) : QString();
    reply->deleteLater();
    // On success the body is dropped.
    if (failed)
        throw std::runtime_error(QStringLiteral("Error POSTing to endpoint (%1)").arg(text).toStdString());
}

void SseTransport::cancelRequest(const Json& id)
{
    auto it = m_posts.find(id.dump());
    if (it == m_posts.end())
        return;
    QPointer<QNetworkReply> reply = it->second;
    // The entry goes before abort(), because abort() emits finished(), on which send() is waiting,
    // and send() erases from m_posts as well.
    m_posts.erase(it);
    if (reply && reply->isRunning())
        reply->abort();
}

QCoro::Task<> SseTransport::close()
{
    // Set before the network is released, so that onStreamFinished() does not report the aborted
    // stream as a failure.
    m_closing = true;
    m_started = false;
    stopHeartbeat();
    failStart(QStringLiteral("Transport closed"));
    releaseNetwork();
    markClosed();
    co_return;
}

}  // namespace zarn::mcp
