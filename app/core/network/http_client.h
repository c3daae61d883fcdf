#pragma once

#include "../logging/logger_service.h"
#include "http_stream.h"
#include "http_types.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <functional>
#include <memory>

namespace zarn {

// The shared HTTP client: one long-lived network manager, a base address for relative paths, and
// three stages on every request. Authentication adds the backend's credentials to requests for a
// backend host only; logging writes request, response and error lines with secrets masked; the error
// stage turns every failure into an HttpClientException that carries the project exception.
class HttpClient : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // Reads one key of the secure store; nullopt or empty when absent. May throw.
        std::function<QCoro::Task<std::optional<QString>>(const QString& key)> readSecret;
        // The environment's "DEBUG_MODE": request and response lines are written only then.
        std::function<bool()> debugLogging;
        // The environment's "BACKEND_API_URL", whose host is a backend host too.
        std::function<QString()> environmentBackendUrl;
        LoggerService* logger = nullptr;  // the process-wide logger when not given
    };

    static constexpr int kMaxRedirects = 5;
    static constexpr const char* kSkipAuthHeader = "X-Skip-Auth";
    static constexpr const char* kBearerSecretKey = "X-API-KEY";
    static constexpr const char* kBackendKeySecretKey = "zarn_api_key";

    HttpClient(Dependencies dependencies, QString baseUrl, HttpTimeouts timeouts = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    QString baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }
    const HttpTimeouts& timeouts() const { return m_timeouts; }
    void setTimeouts(const HttpTimeouts& timeouts) { m_timeouts = timeouts; }

    // The full URL of a target: absolute http(s) URLs as they are, paths below the base address (one
    // slash between them), then the query parameters percent-encoded.
    QUrl resolve(const QString& target, const HttpQuery& query = {}) const;
    // The configured backend's host, the environment's backend host, or the loopback host name.
    bool isBackendHost(const QUrl& url) const;

    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(QString target, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> post(QString target, std::optional<Json> data = {}, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> put(QString target, std::optional<Json> data = {}, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> patch(QString target, std::optional<Json> data = {}, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> del(QString target, std::optional<Json> data = {}, HttpRequestOptions options = {});
    // A multipart/form-data body; its own content type is kept whatever the headers say.
    QCoro::Task<HttpResponse> upload(QString target, MultipartForm form, HttpRequestOptions options = {},
                                     QByteArray method = "POST");
    // Streams the body into filePath (written whole or not at all; missing folders are made);
    // options.onReceiveProgress follows it. The response's rawBody stays empty.
    QCoro::Task<HttpResponse> download(QString target, QString filePath, HttpRequestOptions options = {});
    // A request whose body is read piece by piece (see HttpStream).
    std::unique_ptr<HttpStream> stream(HttpRequest request);

    QNetworkAccessManager& manager() { return m_manager; }
    LoggerService& logger() const;
    const Dependencies& dependencies() const { return m_dependencies; }

private:
    QNetworkAccessManager m_manager;
    Dependencies m_dependencies;
    QString m_baseUrl;
    HttpTimeouts m_timeouts;
};

}  // namespace zarn
