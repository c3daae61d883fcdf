/*
 * Turns calls such as get, upload and download into HttpRequest values and runs them through
 * HttpStream objects on one shared network manager. The verb methods build a request with
 * makeRequest and pass it to send, which opens a stream, reads the whole body and decodes it;
 * download writes the pieces to a file instead. The streams call back into the client for resolve,
 * isBackendHost, timeouts, secrets and logging, so the client must outlive them.
 */
#include "http_client.h"

#include "core/services/service_locator.h"
#include "http_errors.h"
#include "url_origin.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace zarn {

HttpClient::HttpClient(Dependencies dependencies, QString baseUrl, HttpTimeouts timeouts, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)), m_baseUrl(std::move(baseUrl)), m_timeouts(timeouts)
{
    // Redirects are followed by the streams themselves, so that credentials never cross to another host.
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // HttpStream keeps reading a reply after it has finished and deletes it in releaseReply, so
    // the manager must not delete it first.
    m_manager.setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

LoggerService& HttpClient::logger() const
{
    return m_dependencies.logger ? *m_dependencies.logger : serviceLocator().get<LoggerService>();
}

// With base b/api// and target /v1 the result is b/api/v1; an empty target gives the base without
// its trailing slashes.
QUrl HttpClient::resolve(const QString& target, const HttpQuery& query) const
{
    QString text = target;
    const QString lower = target.left(8).toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        QString base = m_baseUrl;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        QString path = target;
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        text = path.isEmpty() ? base : base + QLatin1Char('/') + path;
    }
    QUrl url(text, QUrl::TolerantMode);
    // Parameters are added after a query the target already has: ?a=1 plus b = "x y" gives
    // a=1&b=x%20y. StrictMode takes the text as already encoded, so the %20 is not encoded again.
    if (!query.empty()) {
        QString encoded = url.query(QUrl::FullyEncoded);
        for (const auto& [name, value] : query) {
            if (!encoded.isEmpty())
                encoded += QLatin1Char('&');
            encoded += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=')
                       + QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        url.setQuery(encoded, QUrl::StrictMode);
    }
    return url;
}

bool HttpClient::isBackendHost(const QUrl& url) const
{
    // The key goes to the backend's own origin only (scheme, host and port): another program on the
    // same host, on another port or over plain http, never sees it.
    if (url.host().isEmpty())
        return false;
    if (sameOrigin(url, QUrl(m_baseUrl)))
        return true;
    // The environment address is asked for anew whenever the base address does not match, and one
    // without a host matches nothing.
    if (m_dependencies.environmentBackendUrl) {
        const QUrl environment(m_dependencies.environmentBackendUrl());
        if (!environment.host().isEmpty() && sameOrigin(url, environment))
            return true;
    }
    return false;
}

// The stream comes back unopened: await open() before the first next().
std::unique_ptr<HttpStream> HttpClient::stream(HttpRequest request)
{
    return std::unique_ptr<HttpStream>(new HttpStream(this, std::move(request), false));
}

// The request is taken by value because the coroutine suspends and a reference could dangle by
// then. A failure in open or readAll leaves as an exception before any response is built.
QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    std::unique_ptr<HttpStream> stream(new HttpStream(this, std::move(request), true));
    co_await stream->open();
    QByteArray body = co_await stream->readAll();
    HttpResponse response = stream->head();
    // Decoding reads body, so it must come before the move into rawBody.
    response.data = http_errors::decodeBody(body, response.header("Content-Type"));
    response.rawBody = std::move(body);
    if (m_dependencies.debugLogging && m_dependencies.debugLogging())
        logger().logResponse(response.statusCode, response.url.toString(QUrl::FullyEncoded), response.data);
    co_return response;
}

namespace {

// nullopt sends no body, while an engaged JSON null is sent as the text null.
HttpRequest makeRequest(QByteArray method, QString target, std::optional<Json> data, HttpRequestOptions options)
{
    HttpRequest request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.json = std::move(data);
    request.options = std::move(options);
    return request;
}

}  // namespace

QCoro::Task<HttpResponse> HttpClient::get(QString target, HttpRequestOptions options)
{
    return send(makeRequest("GET", std::move(target), std::nullopt, std::move(options)));
}

QCoro::Task<HttpResponse> HttpClient::post(QString target, std::optional<Json> data, HttpRequestOptions options)
{
    return send(makeRequest("POST", std::move(target), std::move(data), std::move(options)));
}

QCoro::Task<HttpResponse> HttpClient::put(QString target, std::optional<Json> data, HttpRequestOptions options)
{
    return send(makeRequest("PUT", std::move(target), std::move(data), std::move(options)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString target, std::optional<Json> data, HttpRequestOptions options)
{
    return send(makeRequest("PATCH", std::move(target), std::move(data), std::move(options)));
}

QCoro::Task<HttpResponse> HttpClient::del(QString target, std::optional<Json> data, HttpRequestOptions options)
{
    return send(makeRequest("DELETE", std::move(target), std::move(data), std::move(options)));
}

QCoro::Task<HttpResponse> HttpClient::upload(QString target, MultipartForm form, HttpRequestOptions options,
                                             QByteArray method)
{
    HttpRequest request = makeRequest(std::move(method), std::move(target), std::nullopt, std::move(options));
    request.multipart = std::move(form);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::download(QString target, QString filePath, HttpRequestOptions options)
{
    std::unique_ptr<HttpStream> stream(
        new HttpStream(this, makeRequest("GET", std::move(target), std::nullopt, std::move(options)), false));
    // Opening comes before any file work, so a refused request leaves the folders and the old file
    // untouched.
    co_await stream->open();
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target in commit(). An exception in
    // the loop destroys it uncommitted, which discards the partial download.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Cannot write the download to %1: %2").arg(filePath, file.errorString()));
    while (auto piece = co_await stream->next()) {
        if (file.write(*piece) != piece->size())
            throw AppException(QStringLiteral("Cannot write the download to %1: %2").arg(filePath, file.errorString()));
    }
    if (!file.commit())
        throw AppException(QStringLiteral("Cannot write the download to %1: %2").arg(filePath, file.errorString()));
    co_return stream->head();
}

}  // namespace zarn
