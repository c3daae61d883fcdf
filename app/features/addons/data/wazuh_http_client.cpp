/*
 * Sends requests to the security server through a private HttpClient and turns the outcome into a
 * WazuhReply. A positive status below 500 comes back as an ordinary reply even when the client
 * throws it as a bad response, while other failures go on to the caller. All requests share one
 * cancel token, so a single close reaches every one of them, and a closed object can't be opened
 * again.
 */
#include "wazuh_http_client.h"

#include <chrono>

namespace zarn {

namespace {

HttpClient::Dependencies dependenciesFor(LoggerService& logger)
{
    HttpClient::Dependencies dependencies;
    // No stored credentials for this server, and no request lines in the log.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    dependencies.debugLogging = [] { return false; };
    dependencies.logger = &logger;
    return dependencies;
}

}  // namespace

WazuhHttpClient::WazuhHttpClient(QString baseUrl, LoggerService& logger)
    : m_client(std::make_unique<HttpClient>(dependenciesFor(logger), std::move(baseUrl),
                                            HttpTimeouts{std::chrono::seconds(10), std::chrono::seconds(30), std::chrono::seconds(30)})),
      m_cancel(std::make_shared<HttpCancelToken>())
{
}

WazuhHttpClient::~WazuhHttpClient() { close(); }

void WazuhHttpClient::close()
{
    if (m_closed)
        return;
    // Set before the cancel, so that code run by it finds the connection already closed and can't
    // start a new request.
    m_closed = true;
    m_cancel->cancel();
}

QCoro::Task<WazuhReply> WazuhHttpClient::send(QByteArray method, QString path, HttpQuery query, HttpHeaders headers)
{
    if (m_closed)
        throw AppException(QStringLiteral("The Wazuh connection is closed"));
    HttpRequest request;
    request.method = std::move(method);
    request.target = std::move(path);
    request.options.query = std::move(query);
    request.options.headers = std::move(headers);
    // Never the backend's credentials, whatever the address.
    request.options.headers.emplace_back(QString::fromLatin1(HttpClient::kSkipAuthHeader), QStringLiteral("1"));
    request.options.cancelToken = m_cancel;
    WazuhReply reply;
    try {
        const HttpResponse response = co_await m_client->send(std::move(request));
        reply.status = response.statusCode;
        if (!response.data.is_null() && !response.data.is_string())
            reply.body = response.data;
    } catch (const HttpClientException& e) {
        // A 401 or 404 becomes a reply, so the caller can see the 401 and sign in again; a 503, or
        // an exception without a response, is rethrown.
        if (e.kind() != HttpClientException::Kind::BadResponse || !e.response() || e.response()->statusCode >= 500
            || e.response()->statusCode <= 0)
            throw;
        reply.status = e.response()->statusCode;
        reply.body = e.response()->body;
        if (reply.body && reply.body->is_string())
            reply.body.reset();
    }
    co_return reply;
}

}  // namespace zarn
