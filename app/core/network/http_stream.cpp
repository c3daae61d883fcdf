/*
 * Carries out one HTTP request as a coroutine, following redirects itself and handing out the body
 * piece by piece. open() runs one round per hop: authenticate builds the headers, startReply
 * sends, and the loop waits for the head before it redirects, fails or succeeds; next() then
 * empties m_pending until the reply ends. Reply signals update the fields and call notify, and the
 * waiting coroutine checks those fields again when it wakes. Request failures go through fail,
 * which stores the exception for later next() calls. open() must succeed before next(), and
 * m_waiter has room for one waiting coroutine.
 */
#include "http_stream.h"

#include "url_origin.h"

#include "http_client.h"
#include "http_errors.h"

#include <QNetworkRequest>

namespace zarn {

namespace {

using Kind = HttpClientException::Kind;

bool sameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Replaces a header whatever its case, so a later accept takes the place of Accept. name and value
// must not refer into headers, because the old entry is erased before they are copied.
void setHeader(HttpHeaders& headers, const QString& name, const QString& value)
{
    std::erase_if(headers, [&](const auto& pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.emplace_back(name, value);
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Headers that carry someone's identity: a caller's own are dropped when a redirect leaves the host.
bool isCredentialHeader(const QString& name)
{
    return LoggerService::isMaskedHeader(name) || sameName(name, "cookie");
}

}  // namespace

HttpStream::HttpStream(HttpClient* client, HttpRequest request, bool logBody)
    : m_client(client), m_request(std::move(request)), m_logBody(logBody)
{
    // value_or evaluates client->timeouts() in either case, so client must not be null. The limits
    // are copied, and a later setTimeouts leaves this stream alone.
    m_timeouts = m_request.options.timeouts.value_or(client->timeouts());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpStream::onTimeout);
    if (const auto& token = m_request.options.cancelToken) {
        // The signal reaches only later cancels, so an earlier one is read here and makes open()
        // fail before anything is sent.
        m_cancelled = token->isCancelled();
        connect(token.get(), &HttpCancelToken::cancelled, this, &HttpStream::cancel);
    }
}

HttpStream::~HttpStream() { releaseReply(); }

// Resumes through the event loop because callers are often inside a reply's signal handler, where
// the coroutine could release that reply or destroy this stream. Several signals before the wake
// share one call. Without a waiter nothing is lost, since the loops test their conditions before
// they wait.
void HttpStream::notify()
{
    if (!m_waiter || m_wakeScheduled)
        return;
    m_wakeScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakeScheduled = false;
            // The handle is taken out first because the resumed coroutine may wait again or
            // destroy this object, so nothing here may touch a member afterwards.
            if (auto waiter = std::exchange(m_waiter, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

QString HttpStream::maskedTarget() const
{
    return QString::fromLatin1(m_method) + QLatin1Char(' ') + LoggerService::sanitizeUrl(m_url.toString(QUrl::FullyEncoded));
}

void HttpStream::prepareFirstHop()
{
    m_method = m_request.method.toUpper();
    m_url = m_client->resolve(m_request.target, m_request.options.query);
    for (const auto& [name, value] : m_request.options.headers) {
        // The marker is not sent on, and its presence alone counts, whatever the value.
        if (sameName(name, HttpClient::kSkipAuthHeader))
            m_skipAuth = true;
        else
            setHeader(m_callerHeaders, name, value);
    }
    m_logData = nullptr;
    // With several bodies set, multipart wins over bytes and bytes over JSON. Only the multipart
    // type is fixed, because its boundary must match the encoded body.
    if (m_request.multipart) {
        m_body = m_request.multipart->encode();
        m_contentType = m_request.multipart->contentType();
        m_contentTypeFixed = true;
        m_logData = m_request.multipart->describe();
    } else if (m_request.bytes) {
        m_body = *m_request.bytes;
        m_contentType = m_request.bytesContentType;
        m_logData = QStringLiteral("<%1 bytes>").arg(m_request.bytes->size()).toStdString();
    } else if (m_request.json) {
        m_body = QByteArray::fromStdString(m_request.json->dump());
        m_contentType = "application/json";
        m_logData = *m_request.json;
    }
}

// A false result changes nothing and makes open() report the redirect as an error. With
// m_redirects at 5, the sixth redirect is refused.
bool HttpStream::prepareRedirect(int status)
{
    if (m_redirects >= HttpClient::kMaxRedirects || !m_reply)
        return false;
    const QByteArray location = m_reply->rawHeader("Location");
    if (location.isEmpty())
        return false;
    const QUrl next = m_url.resolved(QUrl::fromEncoded(location.trimmed(), QUrl::TolerantMode));
    const QString scheme = next.scheme().toLower();
    if (!next.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // Never from a secure address to a plain one.
    if (m_url.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        return false;
    // The comparison is with the hop just left, and the flag is not set back: going from A to B
    // and back to A still sends no credentials.
    if (!sameOrigin(m_url, next)) {
        // Once a redirect leaves the host, no credential goes with this request any more.
        m_credentialsAllowed = false;
        std::erase_if(m_callerHeaders, [](const auto& pair) { return isCredentialHeader(pair.first); });
    }
    // 303 turns into GET, as do 301 and 302 after a POST. Any other combination repeats method and
    // body, so a PUT answered with 302 stays a PUT.
    if (status == 303 || ((status == 301 || status == 302) && m_method == "POST")) {
        m_method = "GET";
        m_body.reset();
        m_contentType.clear();
        m_contentTypeFixed = false;
        m_logData = nullptr;
    }
    m_url = next;
    ++m_redirects;
    return true;
}

// Later calls of setHeader win, which gives the order: defaults, body type, the caller's headers,
// the fixed multipart type, stored credentials. It runs again for each hop, since the address and
// the permission may have changed.
QCoro::Task<HttpHeaders> HttpStream::authenticate()
{
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                        {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    if (!m_contentType.isEmpty())
        setHeader(headers, QStringLiteral("Content-Type"), QString::fromLatin1(m_contentType));
    for (const auto& [name, value] : m_callerHeaders)
        setHeader(headers, name, value);
    if (m_contentTypeFixed)
        setHeader(headers, QStringLiteral("Content-Type"), QString::fromLatin1(m_contentType));

    if (m_skipAuth || !m_credentialsAllowed || !m_client->isBackendHost(m_url))
        co_return headers;
    const auto& readSecret = m_client->dependencies().readSecret;
    if (!readSecret)
        co_return headers;
    const std::optional<QString> bearer = co_await readSecret(QString::fromLatin1(HttpClient::kBearerSecretKey));
    if (bearer && !bearer->isEmpty())
        setHeader(headers, QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *bearer);
    const std::optional<QString> key = co_await readSecret(QString::fromLatin1(HttpClient::kBackendKeySecretKey));
    if (key && !key->isEmpty())
        setHeader(headers, QStringLiteral("X-API-KEY"), *key);
    co_return headers;
}

void HttpStream::startReply(const HttpHeaders& headers)
{
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    const auto& debugLogging = m_client->dependencies().debugLogging;
    if (debugLogging && debugLogging())
        m_client->logger().logRequest(QString::fromLatin1(m_method), m_url.toString(QUrl::FullyEncoded), m_logData, headers);

    // After a redirect these fields still describe the previous hop; an m_headReady left true
    // would end the wait in open() before the new head arrives.
    m_headReady = false;
    m_replyFinished = false;
    m_replyError = QNetworkReply::NoError;
    m_status = 0;
    m_total = -1;
    m_pending.clear();
    m_received = 0;
    m_timedOut.reset();

    auto& manager = m_client->manager();
    if (m_body)
        m_reply = manager.sendCustomRequest(request, m_method, *m_body);
    else
        m_reply = manager.sendCustomRequest(request, m_method);

    connect(m_reply.data(), &QNetworkReply::requestSent, this, [this] { enterPhase(Phase::Receive); });
    connect(m_reply.data(), &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // Each progress signal restarts the send limit, but one arriving after the request is out
        // must not move the phase back from Receive.
        if (sent > 0 && m_phase != Phase::Receive)
            enterPhase(Phase::Send);
        if (m_request.options.onSendProgress && total > 0)
            m_request.options.onSendProgress(sent, total);
    });
    connect(m_reply.data(), &QNetworkReply::metaDataChanged, this, [this] {
        enterPhase(Phase::Receive);
        // Without a status code there is no HTTP head yet, so open() keeps waiting.
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_status = status.toInt();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
        m_headReady = true;
        notify();
    });
    connect(m_reply.data(), &QNetworkReply::readyRead, this, &HttpStream::onReadyRead);
    connect(m_reply.data(), &QNetworkReply::finished, this, &HttpStream::onFinished);
    // A reply deleted under us (its manager went first at exit) must still wake the waiting call.
    connect(m_reply.data(), &QObject::destroyed, this, [this] {
        if (m_replyFinished)
            return;
        m_timer.stop();
        m_replyFinished = true;
        m_replyError = QNetworkReply::OperationCanceledError;
        notify();
    });
    enterPhase(Phase::Connect);
}

void HttpStream::releaseReply()
{
    m_timer.stop();
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply.data();
    // Clearing and disconnecting come before abort(), which emits finished at once and would
    // otherwise run onFinished on a reply being given up. deleteLater is used because a handler of
    // this reply may still be on the call stack.
    m_reply.clear();
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

// Every call starts the limit afresh, so it bounds silence and not the whole transfer: with 30 s
// for Receive, a piece every 10 s can go on without end.
void HttpStream::enterPhase(Phase phase)
{
    if (m_replyFinished)
        return;
    m_phase = phase;
    switch (phase) {
    case Phase::Connect: m_timer.start(m_timeouts.connect); break;
    case Phase::Send: m_timer.start(m_timeouts.send); break;
    case Phase::Receive: m_timer.start(m_timeouts.receive); break;
    }
}

void HttpStream::onTimeout()
{
    if (!m_reply || m_replyFinished)
        return;
    // m_timedOut must be set before abort(), which finishes the reply with OperationCanceledError;
    // failFromReply learns of the timeout from this field alone.
    switch (m_phase) {
    case Phase::Connect: m_timedOut = Kind::ConnectionTimeout; break;
    case Phase::Send: m_timedOut = Kind::SendTimeout; break;
    case Phase::Receive: m_timedOut = Kind::ReceiveTimeout; break;
    }
    m_reply->abort();
}

void HttpStream::onReadyRead()
{
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty())
        return;
    enterPhase(Phase::Receive);
    if (m_cancelled)
        return;
    m_pending += bytes;
    m_received += bytes.size();
    // Bytes of an error or redirect answer are kept in m_pending for the error message but are not
    // reported as progress.
    if (m_headReady && m_status >= 200 && m_status <= 299) {
        Q_EMIT receiveProgress(m_received, m_total);
        if (m_request.options.onReceiveProgress)
            m_request.options.onReceiveProgress(m_received, m_total);
    }
    notify();
}

void HttpStream::onFinished()
{
    m_timer.stop();
    if (!m_reply)
        return;
    // The last bytes must be in m_pending before m_replyFinished is set. This may start the timer
    // again, but onTimeout ignores a finished reply.
    if (m_reply->bytesAvailable() > 0)
        onReadyRead();
    m_replyFinished = true;
    m_replyError = m_reply->error();
    notify();
}

void HttpStream::cancel()
{
    if (m_cancelled || m_state == State::Done || m_state == State::Failed)
        return;
    // The flag is set before abort(), whose finished signal runs onFinished at once and would
    // otherwise add leftover bytes to m_pending again.
    m_cancelled = true;
    m_pending.clear();
    m_timer.stop();
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();  // closes the connection now
    notify();
}

// Must run before releaseReply, because the reason phrase and content type come from the live
// reply. body stays unset when decoding yields null, while rawBody keeps the bytes.
HttpClientException::Response HttpStream::responseSoFar() const
{
    HttpClientException::Response response;
    response.statusCode = m_status;
    if (m_reply)
        response.statusMessage = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.rawBody = m_pending;
    const Json decoded =
        http_errors::decodeBody(m_pending, m_reply ? m_reply->rawHeader("Content-Type") : QByteArray());
    if (!decoded.is_null())
        response.body = decoded;
    return response;
}

// Always throws. The caller has to build response beforehand, since the reply is released here.
void HttpStream::fail(Kind kind, const QString& message, std::optional<HttpClientException::Response> response)
{
    m_state = State::Failed;
    releaseReply();
    m_client->logger().logApiError(QString::fromLatin1(m_method), m_url.toString(QUrl::FullyEncoded), message);
    m_failure = std::make_exception_ptr(http_errors::clientError(kind, message, std::move(response)));
    notify();
    std::rethrow_exception(m_failure);
}

// The order matters: a cancel and a timeout both abort the reply and leave the same network error,
// so the flags are asked before m_replyError.
void HttpStream::failFromReply()
{
    if (m_cancelled)
        fail(Kind::Cancel, QStringLiteral("Request cancelled (%1)").arg(maskedTarget()));
    if (m_timedOut)
        fail(*m_timedOut, QStringLiteral("No answer within the time limit (%1)").arg(maskedTarget()));
    Kind kind = http_errors::kindOf(m_replyError);
    // The manager going away aborts its replies; nobody asked for that, so it is no cancel.
    if (kind == Kind::Cancel)
        kind = Kind::Unknown;
    fail(kind, http_errors::describe(m_replyError) + QStringLiteral(" (%1)").arg(maskedTarget()));
}

QCoro::Task<> HttpStream::open()
{
    if (m_state != State::Idle)
        throw std::logic_error("HttpStream::open runs once");
    if (!m_client)
        throw std::logic_error("HttpStream outlived its client");
    m_state = State::Opening;
    prepareFirstHop();
    const QString scheme = m_url.scheme().toLower();
    if (!m_url.isValid() || m_url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        fail(Kind::Unknown, QStringLiteral("Invalid address (%1)").arg(maskedTarget()));

    for (;;) {
        if (m_cancelled)
            failFromReply();
        HttpHeaders headers;
        try {
            headers = co_await authenticate();
        } catch (...) {
            fail(Kind::Unknown, QStringLiteral("Could not read the stored credentials: ") + exceptionText(std::current_exception()));
        }
        // A cancel can arrive while the secrets are being read, when no reply exists to abort.
        if (m_cancelled)
            failFromReply();
        startReply(headers);

        while (!m_headReady && !m_replyFinished && !m_cancelled)
            co_await changed();
        // A short answer may already be finished here; with its head present that is no failure.
        if (m_cancelled || !m_headReady)
            failFromReply();

        if (isRedirectStatus(m_status)) {
            while (!m_replyFinished && !m_cancelled)
                co_await changed();
            if (m_cancelled || m_timedOut)
                failFromReply();
            // A refused redirect falls through to the error branch below with its 3xx status.
            if (prepareRedirect(m_status)) {
                releaseReply();
                continue;
            }
        }
        if (m_status < 200 || m_status > 299) {
            // The error body is read whole, so that its message reaches the caller.
            while (!m_replyFinished && !m_cancelled)
                co_await changed();
            if (m_cancelled || m_timedOut)
                failFromReply();
            HttpClientException::Response response = responseSoFar();
            const QString status = response.statusMessage.isEmpty()
                                       ? QString::number(m_status)
                                       : QStringLiteral("%1 %2").arg(m_status).arg(response.statusMessage);
            fail(Kind::BadResponse, QStringLiteral("The server answered %1 (%2)").arg(status, maskedTarget()),
                 std::move(response));
        }
        break;
    }

    // The head is copied while the reply exists, since next() releases it at the end of the body.
    // A connection lost after this point shows up in next().
    m_head.statusCode = m_status;
    m_head.statusMessage = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    m_head.url = m_url;
    m_head.headers.clear();
    for (const auto& [name, value] : m_reply->rawHeaderPairs())
        m_head.headers.emplace_back(QString::fromLatin1(name), QString::fromUtf8(value));
    m_state = State::Open;
    if (!m_logBody) {
        const auto& debugLogging = m_client->dependencies().debugLogging;
        if (debugLogging && debugLogging())
            m_client->logger().logResponse(m_status, m_url.toString(QUrl::FullyEncoded), Json("<streamed body>"));
    }
    // Bytes that came with the head count as progress too.
    if (m_received > 0) {
        Q_EMIT receiveProgress(m_received, m_total);
        if (m_request.options.onReceiveProgress)
            m_request.options.onReceiveProgress(m_received, m_total);
    }
}

QCoro::Task<std::optional<QByteArray>> HttpStream::next()
{
    if (m_state == State::Idle || m_state == State::Opening)
        throw std::logic_error("HttpStream::next before open");
    for (;;) {
        if (m_state == State::Failed)
            std::rethrow_exception(m_failure);
        if (m_state == State::Done)
            co_return std::nullopt;
        if (m_cancelled)
            failFromReply();
        // Pending bytes go out before the end or a network error is looked at, so data received
        // before a broken connection still reaches the caller. A piece holds whatever has gathered
        // since the last call.
        if (!m_pending.isEmpty())
            co_return std::exchange(m_pending, QByteArray());
        if (m_replyFinished) {
            if (m_replyError != QNetworkReply::NoError || m_timedOut)
                failFromReply();
            m_state = State::Done;
            releaseReply();
            co_return std::nullopt;
        }
        co_await changed();
    }
}

// An empty body gives an empty array; a failure midway throws and drops the pieces read so far.
QCoro::Task<QByteArray> HttpStream::readAll()
{
    QByteArray all;
    while (auto piece = co_await next())
        all += *piece;
    co_return all;
}

}  // namespace zarn
