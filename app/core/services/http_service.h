#pragma once

#include "../network/http_client.h"

#include <QPointer>

namespace zarn {

// The process-wide owner of the shared HTTP client. Start-up builds the client once; every backend,
// marketplace and model request goes through it.
class HttpService {
public:
    HttpService();
    // Takes the client along when the service goes first (tests, tools): a network manager left to
    // the application's own teardown can lose the requests its worker thread still holds.
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Builds the client from the registered services: base address from the settings, the
    // environment's debug switch and backend address, credentials from the secure store. A second call
    // is an error.
    void init();
    // The same with the dependencies given (tests, tools).
    void init(HttpClient::Dependencies dependencies, const QString& baseUrl, HttpTimeouts timeouts = {});
    bool isInitialized() const { return m_client != nullptr; }

    // The client itself; throws std::logic_error before init.
    HttpClient& client() const;

    QCoro::Task<HttpResponse> post(QString target, std::optional<Json> data = {}, HttpQuery query = {},
                                   HttpRequestOptions options = {});
    // Relative paths go to the new address from the next request on; nothing is stored.
    void updateBaseUrl(const QString& baseUrl);

private:
    QPointer<HttpClient> m_client;
};

}  // namespace zarn
