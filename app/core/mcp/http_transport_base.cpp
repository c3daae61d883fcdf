/*
 * Builds the requests, tracks the replies, filters the messages and runs the heartbeat for HTTP
 * transports. A subclass takes its manager from network(), shapes a request with makeRequest() and
 * hands the reply to track(), so that abortAll() can end what still runs. Bodies go through
 * deliverBody() and deliverJson() to deliver(), which emits messageReceived unless the message
 * answers a heartbeat. Heartbeats go out through the subclass's own send(), and deliver() knows
 * their answers by the prefix of their ids.
 */
#include "http_transport_base.h"

#include "core/services/service_locator.h"
#include "mcp_types.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <algorithm>

namespace zarn::mcp {

namespace {
// Heartbeat ids are strings, so they cannot collide with the integer ids McpClient gives its
// requests.
constexpr const char* kHeartbeatPrefix = "zarn-heartbeat-";
}  // namespace

HttpTransportBase::HttpTransportBase(HttpHeaders headers, bool enableCompression, bool useHttp2,
                                     std::optional<int> heartbeatIntervalSeconds, QObject* parent)
    : McpTransport(parent),
      m_headers(std::move(headers)),
      m_enableCompression(enableCompression),
      m_useHttp2(useHttp2),
      m_heartbeatSeconds(heartbeatIntervalSeconds)
{
}

// Runs while m_replies and the manager still exist; the manager is a child object and goes later,
// with the QObject base.
HttpTransportBase::~HttpTransportBase() { abortAll(); }

QNetworkAccessManager* HttpTransportBase::network()
{
    // Created on first use, and again after releaseNetwork(), which leaves the pointer null.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

QNetworkRequest HttpTransportBase::makeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    // Setting a raw header replaces an earlier one of the same name, so the values set further
    // down win over configured ones.
    for (const auto& [name, value] : m_headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    // From the handshake on, every request names the revision agreed on.
    if (!m_protocolVersion.isEmpty())
        request.setRawHeader("MCP-Protocol-Version", m_protocolVersion.toUtf8());
    // Without compression, ask for identity so a compressing server cannot hold back stream events.
    if (!m_enableCompression)
        request.setRawHeader("Accept-Encoding", "identity");
    // Stated for false as well, because Qt 6 allows HTTP/2 unless told otherwise.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, m_useHttp2);
    // A redirect keeps the configured headers (they carry the server's keys) at the server's own
    // origin: with them only same-origin redirects are followed; without them any but to plain http.
    const bool configured = std::any_of(m_headers.begin(), m_headers.end(), [](const auto& header) {
        // Accept and Content-Type do not count as configured. With these two alone a redirect to
        // another origin is followed; add an Authorization header and it is refused.
        return header.first.compare(QLatin1String("Accept"), Qt::CaseInsensitive) != 0
            && header.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) != 0;
    });
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         configured ? QNetworkRequest::SameOriginRedirectPolicy : QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

void HttpTransportBase::track(QNetworkReply* reply)
{
    m_replies.insert(reply);
    // The set holds bare pointers, so an entry has to leave when its reply is deleted. The lambda
    // uses the pointer as a key and does not touch the reply.
    connect(reply, &QObject::destroyed, this, [this, reply]() { m_replies.remove(reply); });
}

void HttpTransportBase::abortAll()
{
    // abort() emits finished at once, and what runs on that may change m_replies, so the loop
    // walks a copy.
    const auto replies = m_replies;
    for (QNetworkReply* reply : replies)
        if (reply->isRunning())
            reply->abort();
}

void HttpTransportBase::deliver(const Json& message)
{
    if (isClosed())
        return;
    // Tests for an answer first, so a server's own request with such an id still gets through.
    // rfind with position 0 is a starts-with test.
    if (rpc::isResponse(message) && message["id"].is_string()
        && message["id"].get<std::string>().rfind(kHeartbeatPrefix, 0) == 0)
        return;
    Q_EMIT messageReceived(message);
}

bool HttpTransportBase::deliverBody(const QByteArray& body)
{
    // With exceptions turned off, bad input comes back as a discarded value. An empty body is no
    // JSON either and ends in the error below.
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded()) {
        Q_EMIT errorOccurred(QStringLiteral("Invalid JSON from server: %1").arg(QString::fromUtf8(body.left(200))));
        return false;
    }
    // True means that the body was JSON, even when the batch was empty or deliver() dropped its
    // messages.
    deliverJson(parsed);
    return true;
}

void HttpTransportBase::deliverJson(const Json& parsed)
{
    if (!parsed.is_array()) {
        deliver(parsed);
        return;
    }
    // A receiver of messageReceived may delete this transport in the middle of a batch, so the
    // guard is asked before each item.
    QPointer<HttpTransportBase> self(this);
    for (const Json& item : parsed) {
        if (!self)
            return;
        deliver(item);
    }
}

void HttpTransportBase::startHeartbeat()
{
    // No interval, zero or a negative one leaves the heartbeat off; a second call while the timer
    // exists changes nothing.
    if (!m_heartbeatSeconds || *m_heartbeatSeconds <= 0 || m_heartbeat)
        return;
    m_heartbeat = new QTimer(this);
    m_heartbeat->setInterval(*m_heartbeatSeconds * 1000);
    connect(m_heartbeat, &QTimer::timeout, this, [this]() {
        if (isClosed())
            return;
        // The first id is zarn-heartbeat-1. The count goes on after a stop and restart, so a late
        // answer cannot match a newer heartbeat.
        const Json id(kHeartbeatPrefix + std::to_string(++m_heartbeatCount));
        const Json ping = rpc::request(id, QStringLiteral("ping"), Json());
        // Nobody else times a heartbeat out: one the server never answers gives up its exchange
        // when the next one is due.
        QTimer::singleShot(m_heartbeat->interval(), this, [this, id]() { cancelRequest(id); });
        // A lost heartbeat is not a failure of the connection by itself.
        [](QPointer<HttpTransportBase> self, Json message) -> QCoro::Task<> {
            // The lambda captures nothing: its parameters are kept in the coroutine frame, while
            // captures would be gone after the first suspension.
            try {
                if (self)
                    co_await self->send(message);
            } catch (...) {
                serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP heartbeat failed: %1").arg(errorText(std::current_exception())));
            }
        }(QPointer<HttpTransportBase>(this), ping);
    });
    m_heartbeat->start();
}

void HttpTransportBase::stopHeartbeat()
{
    if (m_heartbeat) {
        m_heartbeat->stop();
        // Freed from the event loop, since the call may come from inside the timer's own signal.
        m_heartbeat->deleteLater();
        m_heartbeat = nullptr;
    }
}

void HttpTransportBase::releaseNetwork()
{
    // Replies belong to their manager, so they are aborted while it still exists.
    abortAll();
    if (m_network) {
        m_network->deleteLater();
        m_network = nullptr;
    }
}

int HttpTransportBase::statusOf(QNetworkReply* reply)
{
    // A reply that never got an HTTP answer has no such attribute and gives 0, which failureText()
    // relies on.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool HttpTransportBase::isEventStream(QNetworkReply* reply)
{
    // The header may carry parameters, as in text/event-stream; charset=utf-8, so equality would
    // be too strict.
    return reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("text/event-stream"),
                                                                                 Qt::CaseInsensitive);
}

QString HttpTransportBase::bodySummary(const QByteArray& body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('['))
        return QString::fromUtf8(trimmed.left(500));
    // The cut bounds the work of the regular expressions on a huge page.
    QString text = QString::fromUtf8(trimmed.left(64 * 1024));
    if (text.startsWith(QLatin1Char('<'))) {
        // A page: the text of its body, its tags as line ends; its title when the body has none.
        static const QRegularExpression title(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression hidden(QStringLiteral("<(head|script|style)\\b.*?</\\1\\s*>|<!--.*?-->"),
                                               QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        // Read before the head, where the title sits, is removed.
        const QString pageTitle = title.match(text).captured(1);
        text.remove(hidden).replace(tag, QStringLiteral("\n"));
        if (text.trimmed().isEmpty())
            text = pageTitle;
        // The ampersand entity is decoded last: done first, an escaped entity such as &amp;lt;
        // would be decoded twice.
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Runs of white space are folded, so a line of blanks counts as empty and is skipped.
        const QString shown = line.simplified();
        if (!shown.isEmpty())
            return shown.size() > 200 ? shown.left(200) + QChar(0x2026) : shown;
    }
    return QString();
}

QString HttpTransportBase::failureText(QNetworkReply* reply, const QByteArray& body)
{
    // Comes before the status, since a refused redirect may carry its 3xx code and would read as a
    // plain HTTP 302.
    if (reply->error() == QNetworkReply::InsecureRedirectError
        && reply->request().attribute(QNetworkRequest::RedirectPolicyAttribute).toInt() == QNetworkRequest::SameOriginRedirectPolicy)
        return QStringLiteral("The server redirected to another address; not followed, so that the headers configured for "
                              "this server are sent to it alone");
    const int status = statusOf(reply);
    if (status != 0) {
        // Gives, for example, HTTP 404 Not Found: no such page. HTTP/2 has no reason phrase, so
        // that part may be missing.
        QString text = QStringLiteral("HTTP %1").arg(status);
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (!reason.isEmpty())
            text += QLatin1Char(' ') + reason;
        const QString summary = bodySummary(body);
        if (!summary.isEmpty())
            text += QStringLiteral(": ") + summary;
        return text;
    }
    // Qt's own error strings carry the full URL: name the error kind instead.
    const QMetaEnum kinds = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // A value the enum does not name gives null, and its number is shown instead.
    const char* name = kinds.valueToKey(reply->error());
    return QStringLiteral("Network error: %1").arg(name ? QString::fromLatin1(name) : QString::number(reply->error()));
}

QCoro::Task<> HttpTransportBase::finishedOf(QNetworkReply* reply)
{
    // finished has already been emitted for such a reply, so waiting for it would never end.
    if (reply->isFinished())
        co_return;
    AsyncResult<Done> done;
    QObject::connect(reply, &QNetworkReply::finished, reply, [done]() mutable { done.resolve(Done{}); });
    // A reply deleted before its end emits no finished signal; failing the wait here keeps the
    // caller from staying suspended.
    QObject::connect(reply, &QObject::destroyed, [done]() mutable {
        done.reject(std::make_exception_ptr(McpStateException(QStringLiteral("Transport not started"))));
    });
    co_await done.wait();
}

}  // namespace zarn::mcp
