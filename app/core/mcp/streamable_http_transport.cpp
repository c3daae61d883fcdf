#include "streamable_http_transport.h"

#include "mcp_types.h"

#include <algorithm>
#include <memory>

namespace zarn::mcp {

namespace {
constexpr int kDeleteTimeoutMs = 3000;
}

StreamableHttpTransport::StreamableHttpTransport(StreamableHttpTransportSettings settings, QObject* parent)
    : HttpTransportBase(withAccept(settings.headers), settings.enableCompression, settings.useHttp2,
                        settings.heartbeatIntervalSeconds, parent),
      m_settings(std::move(settings))
{
    if (m_settings.maxConcurrentRequests < 1)
        m_settings.maxConcurrentRequests = 1;
}

HttpHeaders StreamableHttpTransport::withAccept(HttpHeaders headers)
{
    // The transport requires both answer forms; settings built without the header rule lack them.
    const bool hasAccept = std::any_of(headers.begin(), headers.end(), [](const auto& header) {
        return header.first.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0;
    });
    if (!hasAccept)
        headers.emplace_back(QStringLiteral("Accept"), QStringLiteral("application/json, text/event-stream"));
    return headers;
}

StreamableHttpTransport::~StreamableHttpTransport()
{
    for (AsyncResult<Done>& waiter : m_waiting)
        waiter.reject(std::make_exception_ptr(McpStateException(QStringLiteral("Transport not started"))));
}

QCoro::Task<> StreamableHttpTransport::start()
{
    if (m_started || isClosed())
        throw McpStateException(QStringLiteral("Transport already started"));
    // Nothing goes over the wire until the first message.
    m_started = true;
    network();
    startHeartbeat();
    co_return;
}

QNetworkRequest StreamableHttpTransport::sessionRequest() const
{
    QNetworkRequest request = makeRequest(m_settings.url);
    if (!m_sessionId.isEmpty())
        request.setRawHeader("Mcp-Session-Id", m_sessionId.toUtf8());
    return request;
}

void StreamableHttpTransport::captureSession(QNetworkReply* reply)
{
    const QByteArray session = reply->rawHeader("Mcp-Session-Id");
    if (!session.isEmpty() && QString::fromUtf8(session) != m_sessionId) {
        m_sessionId = QString::fromUtf8(session);
        LoggerService::instance().debug(QStringLiteral("MCP HTTP session started"));
    }
}

QCoro::Task<> StreamableHttpTransport::acquireSlot()
{
    if (m_inFlight < m_settings.maxConcurrentRequests && m_waiting.empty()) {
        ++m_inFlight;
        co_return;
    }
    AsyncResult<Done> turn;
    m_waiting.push_back(turn);
    // The releaser hands its slot over, so the count stays as it is.
    co_await turn.wait();
}

void StreamableHttpTransport::releaseSlot()
{
    while (!m_waiting.empty()) {
        AsyncResult<Done> next = m_waiting.front();
        m_waiting.pop_front();
        if (!next.isDone()) {
            next.resolve(Done{});
            return;
        }
    }
    if (m_inFlight > 0)
        --m_inFlight;
}

QCoro::Task<> StreamableHttpTransport::send(Json message)
{
    if (!m_started || isClosed())
        throw McpStateException(QStringLiteral("Transport not started"));
    QPointer<StreamableHttpTransport> self(this);
    co_await acquireSlot();
    if (!self || !m_started || isClosed()) {
        if (self)
            releaseSlot();
        throw McpStateException(QStringLiteral("Transport not started"));
    }

    QNetworkRequest request = sessionRequest();
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Requests get no transfer time-out: their answer may be a long-open event stream, and the
    // client's own per-request time-out bounds them. Notifications and responses are answered at once.
    if (m_settings.timeoutMs > 0 && !rpc::isRequest(message))
        request.setTransferTimeout(m_settings.timeoutMs);
    QNetworkReply* reply = network()->post(request, QByteArray::fromStdString(message.dump()));
    track(reply);

    struct Exchange {
        SseParser parser;
        bool stream = false;
        bool headersSeen = false;
    };
    auto exchange = std::make_shared<Exchange>();
    // Empty text: accepted (a 2xx stream has begun, or the reply finished well); else the failure.
    AsyncResult<QString> outcome;

    auto onHeaders = [this, reply, exchange, outcome]() mutable {
        if (exchange->headersSeen || statusOf(reply) == 0)
            return;
        exchange->headersSeen = true;
        captureSession(reply);
        const int status = statusOf(reply);
        exchange->stream = status >= 200 && status < 300 && isEventStream(reply);
        if (exchange->stream)
            outcome.resolve(QString());
    };
    auto readEvents = [this, exchange](const QByteArray& bytes) {
        QPointer<StreamableHttpTransport> guard(this);
        for (const SseEvent& event : exchange->parser.feed(bytes)) {
            if (!guard)
                return;
            if (event.event == QLatin1String("message") && !event.data.trimmed().isEmpty())
                deliverBody(event.data.toUtf8());
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, onHeaders);
    connect(reply, &QNetworkReply::readyRead, this, [reply, exchange, onHeaders, readEvents]() mutable {
        onHeaders();
        if (exchange->stream && reply->isOpen())
            readEvents(reply->readAll());
        // A JSON body is parsed whole at the end.
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, exchange, outcome, onHeaders, readEvents]() mutable {
        onHeaders();
        const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
        const int status = statusOf(reply);
        const bool failed = reply->error() != QNetworkReply::NoError || status < 200 || status >= 300;
        QPointer<StreamableHttpTransport> guard(this);
        if (!failed) {
            if (exchange->stream)
                readEvents(rest);
            else if (status != 202 && status != 204)
                deliverBody(rest);
            outcome.resolve(QString());
        } else if (!outcome.isDone()) {
            QString text = failureText(reply, rest);
            if (status == 404 && !m_sessionId.isEmpty())
                text = QStringLiteral("Session not found or expired (%1)").arg(text);
            outcome.resolve(text);
        } else if (!m_closing) {
            Q_EMIT errorOccurred(QStringLiteral("MCP HTTP stream failed: %1").arg(failureText(reply, rest)));
        }
        if (!guard)
            return;  // the reply went with the transport
        reply->deleteLater();
        releaseSlot();
        if (!m_sessionId.isEmpty() && !m_serverStreamOpened && !m_closing && m_started)
            openServerStream();
    });
    connect(reply, &QObject::destroyed, [outcome]() mutable { outcome.resolve(QStringLiteral("Transport closed")); });

    const QString failure = co_await outcome.wait();
    if (!failure.isEmpty())
        throw std::runtime_error(QStringLiteral("Error POSTing to endpoint (%1)").arg(failure).toStdString());
}

void StreamableHttpTransport::openServerStream()
{
    m_serverStreamOpened = true;
    QNetworkRequest request = sessionRequest();
    request.setRawHeader("Accept", "text/event-stream");
    QNetworkReply* reply = network()->get(request);
    track(reply);
    m_serverStream = reply;
    auto parser = std::make_shared<SseParser>();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, parser]() {
        if (statusOf(reply) < 200 || statusOf(reply) >= 300 || !isEventStream(reply))
            return;
        QPointer<StreamableHttpTransport> guard(this);
        if (!reply->isOpen())
            return;
        for (const SseEvent& event : parser->feed(reply->readAll())) {
            if (!guard)
                return;
            if (event.event == QLatin1String("message") && !event.data.trimmed().isEmpty())
                deliverBody(event.data.toUtf8());
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply]() {
        // A server without a stream of its own answers 405; that is no failure.
        LoggerService::instance().debug(QStringLiteral("MCP HTTP server stream ended (HTTP %1)").arg(statusOf(reply)));
        reply->deleteLater();
    });
}

QCoro::Task<> StreamableHttpTransport::deleteSession()
{
    QNetworkRequest request = sessionRequest();
    request.setTransferTimeout(kDeleteTimeoutMs);
    QNetworkReply* reply = network()->deleteResource(request);
    track(reply);
    try {
        co_await finishedOf(reply);
    } catch (...) {
        co_return;
    }
    const int status = statusOf(reply);
    // 405: the server does not let clients end sessions.
    if (reply->error() != QNetworkReply::NoError && status != 405)
        LoggerService::instance().debug(QStringLiteral("MCP HTTP session delete failed: %1").arg(failureText(reply, reply->isOpen() ? reply->readAll() : QByteArray())));
    reply->deleteLater();
}

QCoro::Task<> StreamableHttpTransport::close()
{
    if (m_closing) {
        markClosed();
        co_return;
    }
    m_closing = true;
    const bool wasStarted = m_started;
    m_started = false;
    stopHeartbeat();
    for (AsyncResult<Done>& waiter : m_waiting)
        waiter.reject(std::make_exception_ptr(McpStateException(QStringLiteral("Transport not started"))));
    m_waiting.clear();
    abortAll();
    QPointer<StreamableHttpTransport> self(this);
    if (wasStarted && m_settings.terminateOnClose && !m_sessionId.isEmpty())
        co_await deleteSession();
    if (!self)
        co_return;
    m_sessionId.clear();
    releaseNetwork();
    markClosed();
}

}  // namespace zarn::mcp
