/*
 * Sends each client message as a POST of its own and takes the answer from the reply's JSON body,
 * from an event stream sent as the reply, or from a separate GET stream kept open for the server.
 * The state of one message lives in a shared Exchange: post() starts it, onHeaders(), onData() and
 * onEnd() carry it on, and finish() settles it once, which wakes send(). Requests hold one of a
 * limited number of slots until finish(), and the rest queue in m_waiting. The session id taken
 * from reply headers goes on later requests; when the server forgets it, loseSession() resets what
 * depended on it.
 */
#include "streamable_http_transport.h"

#include "core/services/service_locator.h"
#include "mcp_types.h"

#include <utility>
#include <QMetaObject>
#include <algorithm>
#include <memory>

namespace zarn::mcp {

namespace {
// Used twice in deleteSession(): as the transfer time-out and as the limit on the whole exchange.
constexpr int kDeleteTimeoutMs = 3000;
// How often an answer's stream is resumed before the request fails.
constexpr int kMaxResumes = 3;
// How often in a row the server's own stream is opened again without bringing anything.
constexpr int kMaxStreamReopens = 5;
// For the server's own stream only; an answer's stream without a retry time is resumed at once.
constexpr int kDefaultRetryMs = 1000;
// Upper bound for the server's wish: a retry time of 60000 waits 30000.
constexpr int kMaxRetryMs = 30000;

// A batch answers the request if one of its items does: a notification followed by the response to
// id 7 matches id 7. The id is compared as JSON, so 7 and "7" differ.
bool answers(const Json& parsed, const Json& id)
{
    if (parsed.is_array())
        return std::any_of(parsed.begin(), parsed.end(), [&](const Json& item) { return answers(item, id); });
    return rpc::isResponse(parsed) && parsed["id"] == id;
}

bool isSuccess(int status) { return status >= 200 && status < 300; }
}  // namespace

// The base class is initialised before m_settings, so its arguments are read from settings before
// the move empties it.
StreamableHttpTransport::StreamableHttpTransport(StreamableHttpTransportSettings settings, QObject* parent)
    : HttpTransportBase(withAccept(settings.headers), settings.enableCompression, settings.useHttp2,
                        settings.heartbeatIntervalSeconds, parent),
      m_settings(std::move(settings))
{
    // With a limit of 0 no request would ever get a slot, and the queue would never move.
    if (m_settings.maxConcurrentRequests < 1)
        m_settings.maxConcurrentRequests = 1;
}

HttpHeaders StreamableHttpTransport::withAccept(HttpHeaders headers)
{
    // The transport requires both answer forms; settings built without the header rule lack them.
    const bool hasAccept = std::any_of(headers.begin(), headers.end(), [](const auto& header) {
        return header.first.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0;
    });
    // An Accept header the caller configured is kept as it is, whatever its case.
    if (!hasAccept)
        headers.emplace_back(QStringLiteral("Accept"), QStringLiteral("application/json, text/event-stream"));
    return headers;
}

StreamableHttpTransport::~StreamableHttpTransport()
{
    // Set first, so that the slots freed below do not post queued requests.
    m_closing = true;
    // finish() erases from m_exchanges, so the loop runs over a copy, which also keeps the
    // exchanges alive.
    const auto exchanges = m_exchanges;
    for (const auto& [key, ex] : exchanges)
        finish(ex, QStringLiteral("Transport closed"));
    m_waiting.clear();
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
    // Servers may repeat the id on every reply; just a different one counts as a new session and
    // ends the lost state.
    if (!session.isEmpty() && QString::fromUtf8(session) != m_sessionId) {
        m_sessionId = QString::fromUtf8(session);
        m_sessionLost = false;
        serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP HTTP session started"));
    }
}

QCoro::Task<> StreamableHttpTransport::send(Json message)
{
    if (!m_started || isClosed() || m_closing)
        throw McpStateException(QStringLiteral("Transport not started"));
    // Shared by this coroutine, the containers and the signal handlers, so it outlives whichever
    // of them goes first.
    auto ex = std::make_shared<Exchange>();
    ex->payload = QByteArray::fromStdString(message.dump());
    if (rpc::isRequest(message)) {
        ex->id = message["id"];
        ex->key = ex->id.dump();
        m_exchanges[ex->key] = ex;
        // The test for an empty queue keeps the order: a new request does not overtake waiting
        // ones. With a limit of 2, the third request waits, and the first to finish hands it its
        // slot.
        if (m_inFlight < m_settings.maxConcurrentRequests && m_waiting.empty()) {
            ++m_inFlight;
            ex->holdsSlot = true;
            post(ex);
        } else {
            m_waiting.push_back(ex);
        }
    } else {
        // Answers and notifications go out at once, whatever the requests are doing.
        post(ex);
    }
    AsyncResult<QString> done = ex->done;
    // An empty text means success. After this wait only the exchange and locals are used, since
    // the transport may be gone.
    const QString failure = co_await done.wait();
    // Tested before the plain failure, because a lost session comes with a text as well; the
    // exception type lets the caller tell the two apart.
    if (ex->sessionLost)
        throw McpSessionExpiredException(QStringLiteral("Session not found or expired (%1)").arg(failure));
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

void StreamableHttpTransport::post(const ExchangePtr& ex)
{
    QNetworkRequest request = sessionRequest();
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A request's answer may be a long-open event stream, bounded by the client's time-out for it;
    // notifications and answers are accepted at once.
    if (m_settings.timeoutMs > 0 && ex->id.is_null())
        request.setTransferTimeout(m_settings.timeoutMs);
    // Remembers which session this message went out with. The current one may have changed by the
    // time a 404 arrives.
    ex->sessionId = m_sessionId;
    // The payload is moved out, as it is needed once: resuming is a GET with no body.
    QNetworkReply* reply = network()->post(request, std::exchange(ex->payload, {}));
    track(reply);
    ex->reply = reply;
    watch(ex, reply);
}

// The reply is bound beside the exchange because a resumed exchange has a new ex->reply, and
// onEnd() must know which of them ended.
void StreamableHttpTransport::watch(const ExchangePtr& ex, QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, ex, reply]() { onHeaders(ex, reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, ex, reply]() { onData(ex, reply); });
    connect(reply, &QNetworkReply::finished, this, [this, ex, reply]() { onEnd(ex, reply); });
}

// Called from all three signal handlers, so that the kind of answer is settled before any body
// byte is used, whichever signal comes first. It takes effect once per reply; resume() arms it
// again.
void StreamableHttpTransport::onHeaders(const ExchangePtr& ex, QNetworkReply* reply)
{
    if (ex->headersSeen || statusOf(reply) == 0)
        return;
    ex->headersSeen = true;
    captureSession(reply);
    ex->stream = isSuccess(statusOf(reply)) && isEventStream(reply);
}

void StreamableHttpTransport::onData(const ExchangePtr& ex, QNetworkReply* reply)
{
    onHeaders(ex, reply);
    // An error body arrives whole at the end.
    if (ex->done.isDone() || !reply->isOpen() || !isSuccess(statusOf(reply)))
        return;
    const QByteArray bytes = reply->readAll();
    if (ex->stream) {
        readEvents(ex, reply, bytes);
        return;
    }
    ex->body.append(bytes);
    if (ex->body.size() > kMaxMessageBytes) {
        ex->body.clear();
        // Settled before the abort: abort() emits finished(), and onEnd() then finds the exchange
        // done and just cleans up.
        finish(ex, tooLargeMessageText());
        reply->abort();
        failConnection(tooLargeMessageText());
    }
}

// Returns true when the caller must stop: the transport was deleted by a handler, or the exchange
// is settled. False means the answer is still to come.
bool StreamableHttpTransport::readEvents(const ExchangePtr& ex, QNetworkReply* reply, const QByteArray& bytes)
{
    QPointer<StreamableHttpTransport> guard(this);
    bool answered = false;
    for (const SseEvent& event : ex->parser.feed(bytes)) {
        if (!guard)
            return true;
        if (event.event != QLatin1String("message") || event.data.trimmed().isEmpty())
            continue;
        const QByteArray data = event.data.toUtf8();
        const Json parsed = Json::parse(data.constBegin(), data.constEnd(), nullptr, false);
        if (parsed.is_discarded()) {
            Q_EMIT errorOccurred(QStringLiteral("Invalid JSON from server: %1").arg(event.data.left(200)));
            continue;
        }
        // Remembered rather than acted on, so that messages after the answer in the same read are
        // still delivered. Notifications have a null id and never count as answered.
        answered = answered || (!ex->id.is_null() && answers(parsed, ex->id));
        deliverJson(parsed);
    }
    if (!guard)
        return true;
    if (ex->parser.overflowed()) {
        finish(ex, tooLargeMessageText());
        reply->abort();
        failConnection(tooLargeMessageText());
        return true;
    }
    if (answered) {
        finish(ex, QString());
        // The server ends the stream after the answer; one that keeps it open does not keep our connection.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return true;
    }
    // A handler may have settled the exchange during delivery, for instance by cancelling the
    // request.
    return ex->done.isDone();
}

void StreamableHttpTransport::onEnd(const ExchangePtr& ex, QNetworkReply* reply)
{
    onHeaders(ex, reply);
    const int status = statusOf(reply);
    // These bytes can be read once only, so each branch below works on this copy.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    const bool networkFailed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (ex->reply == reply)
        ex->reply = nullptr;
    // Already answered, cancelled or failed; this is the echo of an abort or the normal end of the
    // stream.
    if (ex->done.isDone())
        return;
    if (m_closing) {
        finish(ex, QStringLiteral("Transport closed"));
        return;
    }
    QPointer<StreamableHttpTransport> guard(this);
    const QString what = ex->resumes > 0 ? QStringLiteral("Error resuming the answer's event stream")
                                         : QStringLiteral("Error POSTing to endpoint");
    // This also covers a connection that never produced a status, as 0 is not in 200-299.
    if (!isSuccess(status)) {
        const QString text = failureText(reply, rest);
        // The server no longer knows the session (it restarted): 404, or the "No valid session ID"
        // 400 of servers that do not say 404.
        const bool unknownSession = (!ex->sessionId.isEmpty() || m_sessionLost)
            && (status == 404 || (status == 400 && rest.contains("ession")));
        // The fragment "ession" matches both "Session" and "session". A message sent without an id
        // after the loss counts as well, through m_sessionLost.
        if (unknownSession) {
            ex->sessionLost = true;
            // Must come before finish(): that frees a slot, and a request still queued would be
            // posted into the session just lost.
            loseSession(ex->sessionId);
            finish(ex, text);
            return;
        }
        finish(ex, QStringLiteral("%1 (%2)").arg(what, text));
        return;
    }
    if (ex->stream) {
        // The last bytes may hold the answer, so they are parsed before the stream is judged
        // incomplete.
        if (readEvents(ex, reply, rest) || !guard)
            return;
        // A notification or an answer of ours expects nothing back, so the end of its stream is
        // success.
        if (ex->id.is_null()) {
            finish(ex, QString());
        } else if (!ex->parser.lastEventId().isEmpty() && ex->resumes < kMaxResumes) {
            // Resuming needs an event id to continue from. With a limit of 3, one POST is followed
            // by at most three GETs.
            resume(ex);
        } else {
            finish(ex, networkFailed
                           ? QStringLiteral("The connection broke before the server answered (%1)").arg(failureText(reply, rest))
                           : QStringLiteral("The server ended its event stream without answering the request"));
        }
    } else if (networkFailed) {
        finish(ex, QStringLiteral("%1 (%2)").arg(what, failureText(reply, rest)));
    } else {
        // Bytes onData() had not taken yet complete the body.
        ex->body.append(rest);
        const QByteArray body = std::exchange(ex->body, {});
        if (ex->id.is_null()) {
            if (!body.trimmed().isEmpty())
                deliverBody(body);
            if (guard)
                finish(ex, QString());
        } else if (body.trimmed().isEmpty()) {
            // Without a stream of the server's own, nothing can bring the answer any more.
            if (m_serverStream && m_serverStream->isRunning())
                finish(ex, QString());
            else
                finish(ex, QStringLiteral("The server answered the request with HTTP %1 and no answer").arg(status));
        } else {
            const Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
            if (parsed.is_discarded()) {
                finish(ex, QStringLiteral("Invalid JSON from server: %1").arg(QString::fromUtf8(body.left(200))));
            } else {
                const bool answered = answers(parsed, ex->id);
                deliverJson(parsed);
                // Whatever the reply held has been delivered, but the request still fails if its
                // own response was not in it.
                if (guard)
                    finish(ex, answered ? QString() : QStringLiteral("The server's reply held no answer to the request"));
            }
        }
    }
    // The server's stream needs both a session and an agreed protocol version. This covers the
    // session coming last; setProtocolVersion() covers the version coming last.
    if (guard && !m_sessionId.isEmpty() && !protocolVersion().isEmpty() && !m_serverStreamOpened && !m_closing && m_started)
        openServerStream();
}

void StreamableHttpTransport::setProtocolVersion(const QString& version)
{
    HttpTransportBase::setProtocolVersion(version);
    // loseSession() passes an empty version, which must not open a stream.
    if (!version.isEmpty() && !m_sessionId.isEmpty() && !m_serverStreamOpened && !m_closing && m_started)
        openServerStream();
}

void StreamableHttpTransport::resume(const ExchangePtr& ex)
{
    ++ex->resumes;
    // Drops the half-read event but keeps the last event id and the retry time, both used below.
    ex->parser.restart();
    // No retry time gives 0, a negative one is raised to 0 and 45000 is cut to 30000. The request
    // keeps its slot during the wait.
    const int delay = std::clamp(ex->parser.retryMs().value_or(0), 0, kMaxRetryMs);
    serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP HTTP answer stream ended early; resuming it"));
    QTimer::singleShot(delay, this, [this, ex]() {
        // The request may have been cancelled, or the transport closed, during the delay.
        if (ex->done.isDone() || m_closing || !m_started)
            return;
        QNetworkRequest request = sessionRequest();
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Last-Event-ID", ex->parser.lastEventId().toUtf8());
        QNetworkReply* reply = network()->get(request);
        track(reply);
        ex->reply = reply;
        // The new reply has headers of its own; with the old flag set, onHeaders() would skip them
        // and the stream would be taken for a JSON body.
        ex->headersSeen = false;
        ex->stream = false;
        watch(ex, reply);
    });
}

void StreamableHttpTransport::finish(const ExchangePtr& ex, const QString& failure)
{
    if (ex->done.isDone())
        return;
    if (!ex->key.empty()) {
        auto it = m_exchanges.find(ex->key);
        // A later request with the same id may have replaced the entry, and that one must stay.
        if (it != m_exchanges.end() && it->second == ex)
            m_exchanges.erase(it);
        // Matters for a request cancelled while queued: left in line, it would be posted later.
        m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), ex), m_waiting.end());
    }
    ex->done.resolve(failure);
    if (ex->holdsSlot) {
        // Cleared before the slot is passed on, so that one exchange cannot give it back twice.
        ex->holdsSlot = false;
        releaseSlot();
    }
}

void StreamableHttpTransport::releaseSlot()
{
    if (!m_waiting.empty() && !m_closing) {
        // The slot goes to the next request in line; the count stays.
        ExchangePtr next = m_waiting.front();
        m_waiting.pop_front();
        next->holdsSlot = true;
        post(next);
        return;
    }
    // Nobody takes the slot over, so the count drops.
    if (m_inFlight > 0)
        --m_inFlight;
}

void StreamableHttpTransport::cancelRequest(const Json& id)
{
    auto it = m_exchanges.find(id.dump());
    if (it == m_exchanges.end())
        return;
    // finish() erases the map entry, so the exchange and its reply are held here first.
    ExchangePtr ex = it->second;
    QPointer<QNetworkReply> reply = ex->reply;
    // Settled before the abort, so that send() reports the cancellation and not a network error. A
    // queued request has no reply and is just taken out of line.
    finish(ex, QStringLiteral("Request cancelled"));
    if (reply && reply->isRunning())
        reply->abort();
}

void StreamableHttpTransport::loseSession(const QString& sessionId)
{
    // Only the session that was lost: a new one may have started meanwhile.
    if (sessionId != m_sessionId)
        return;
    serviceLocator().get<LoggerService>().info(QStringLiteral("MCP HTTP session expired on the server"));
    m_sessionId.clear();
    m_sessionLost = true;
    // Requests still waiting for a slot were meant for the lost session as well: they end as lost now,
    // so that they share the one renewal and are asked again in the new session, rather than going out
    // without a session and racing it.
    for (const ExchangePtr& waiting : std::exchange(m_waiting, {})) {
        waiting->sessionLost = true;
        finish(waiting, QStringLiteral("the session ended before the request was sent"));
    }
    // Until a new version is set, onEnd() opens no server stream, even if a reply has brought a
    // new session id.
    setProtocolVersion(QString());
    m_serverStreamOpened = false;
    m_serverStreamFailures = 0;
    // A fresh parser, because the last event id belongs to the lost session and must not be sent
    // in the next.
    m_serverStreamParser = SseParser();
    if (QNetworkReply* stream = m_serverStream) {
        // Cleared before the abort, so that onServerStreamEnded() sees a reply that is no longer
        // current and does not schedule a reopening.
        m_serverStream = nullptr;
        stream->abort();
    }
}

void StreamableHttpTransport::openServerStream()
{
    // Set at once rather than when the server accepts, or each exchange ending meanwhile would
    // open another stream.
    m_serverStreamOpened = true;
    QNetworkRequest request = sessionRequest();
    request.setRawHeader("Accept", "text/event-stream");
    if (!m_serverStreamParser.lastEventId().isEmpty())
        request.setRawHeader("Last-Event-ID", m_serverStreamParser.lastEventId().toUtf8());
    // Only after the header is set is the half-read event dropped; the id itself survives this
    // call.
    m_serverStreamParser.restart();
    QNetworkReply* reply = network()->get(request);
    track(reply);
    m_serverStream = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply]() { onServerStreamData(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { onServerStreamEnded(reply); });
}

void StreamableHttpTransport::onServerStreamData(QNetworkReply* reply)
{
    if (reply != m_serverStream || !isSuccess(statusOf(reply)) || !isEventStream(reply) || !reply->isOpen())
        return;
    QPointer<StreamableHttpTransport> guard(this);
    for (const SseEvent& event : m_serverStreamParser.feed(reply->readAll())) {
        if (!guard)
            return;
        // Any complete event proves the stream useful, so only endings in a row without one count
        // towards the limit.
        m_serverStreamFailures = 0;
        if (event.event == QLatin1String("message") && !event.data.trimmed().isEmpty())
            deliverBody(event.data.toUtf8());
    }
    if (guard && m_serverStreamParser.overflowed())
        failConnection(tooLargeMessageText());
}

void StreamableHttpTransport::onServerStreamEnded(QNetworkReply* reply)
{
    reply->deleteLater();
    // The stream was replaced or given up on purpose, so its end means nothing.
    if (reply != m_serverStream)
        return;
    m_serverStream = nullptr;
    if (m_closing || !m_started)
        return;
    const int status = statusOf(reply);
    serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP HTTP server stream ended (HTTP %1)").arg(status));
    // 405: the server offers no stream of its own. 400/404: the session is gone, and the next POST
    // finds that out; the stream opens again with the new session.
    if (status == 405 || status == 400 || status == 404) {
        // After 400 or 404 the next successful exchange may open the stream again. After 405 the
        // flag stays set, so this session does not ask again.
        if (status != 405)
            m_serverStreamOpened = false;
        return;
    }
    // The fifth ending in a row still leads to a reopening, the sixth gives 6 > 5 and stops.
    // m_serverStreamOpened stays set, so nothing else opens it before the session is lost.
    if (++m_serverStreamFailures > kMaxStreamReopens) {
        serviceLocator().get<LoggerService>().warning(QStringLiteral("MCP HTTP server stream keeps ending; not opening it again"));
        return;
    }
    const int delay = std::clamp(m_serverStreamParser.retryMs().value_or(kDefaultRetryMs), 0, kMaxRetryMs);
    // If the session changes during the delay, this timer does nothing; the new session opens a
    // stream of its own.
    const QString session = m_sessionId;
    QTimer::singleShot(delay, this, [this, session]() {
        if (!m_closing && m_started && !m_serverStream && !m_sessionId.isEmpty() && m_sessionId == session)
            openServerStream();
    });
}

QCoro::Task<> StreamableHttpTransport::deleteSession()
{
    QNetworkRequest request = sessionRequest();
    // This bounds a stretch without any data; the timer below bounds the whole exchange.
    request.setTransferTimeout(kDeleteTimeoutMs);
    QNetworkReply* reply = network()->deleteResource(request);
    track(reply);
    // Bounded however slowly the server answers.
    QTimer::singleShot(kDeleteTimeoutMs, reply, [reply]() { reply->abort(); });
    QPointer<QNetworkReply> guard(reply);
    // Ending the session is a courtesy to the server; its failure must not make close() fail.
    try {
        co_await finishedOf(reply);
    } catch (...) {
        co_return;
    }
    // The reply was deleted during the wait, so there is no status to read.
    if (!guard)
        co_return;
    const int status = statusOf(reply);
    // 405: the server does not let clients end sessions.
    if (reply->error() != QNetworkReply::NoError && status != 405)
        serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP HTTP session delete failed: %1").arg(failureText(reply, reply->isOpen() ? reply->readAll() : QByteArray())));
    reply->deleteLater();
}

QCoro::Task<> StreamableHttpTransport::close()
{
    if (m_closing) {
        // A second close waits for the first one.
        if (m_closeDone) {
            AsyncResult<Done> done = *m_closeDone;
            co_await done.wait();
        }
        co_return;
    }
    // From here on send() refuses messages, and freed slots post nothing.
    m_closing = true;
    AsyncResult<Done> closeDone;
    m_closeDone = closeDone;
    const bool wasStarted = m_started;
    m_started = false;
    stopHeartbeat();
    const auto exchanges = m_exchanges;
    for (const auto& [key, ex] : exchanges)
        finish(ex, QStringLiteral("Transport closed"));
    m_waiting.clear();
    // Cleared before abortAll(), so that the aborted stream is not handled as one that broke off.
    m_serverStream = nullptr;
    abortAll();
    QPointer<StreamableHttpTransport> self(this);
    // Runs after abortAll(), which would otherwise end the DELETE too, and before the session id
    // is cleared, since sessionRequest() reads it.
    if (wasStarted && m_settings.terminateOnClose && !m_sessionId.isEmpty())
        co_await deleteSession();
    // Resolved before the check on self, so that a second close() waiting on it wakes even if the
    // transport is gone.
    closeDone.resolve(Done{});
    if (!self)
        co_return;
    m_sessionId.clear();
    releaseNetwork();
    markClosed();
}

}  // namespace zarn::mcp
