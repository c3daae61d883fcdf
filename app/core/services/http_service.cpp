/*
 * Builds one HTTP client, hands it out and forwards posts to it. The no-argument init() gathers
 * the dependencies from the registry and passes them to the other overload, which creates the
 * client; client() throws until that has happened.
 */
#include "http_service.h"

#include "core/services/service_locator.h"
#include "environment_service.h"
#include "secure_storage_service.h"
#include "settings_service.h"

#include <QCoreApplication>
#include <stdexcept>

namespace zarn {

HttpService::HttpService() = default;

// If the application has already destroyed the client, the QPointer is null and the delete does
// nothing.
HttpService::~HttpService() { delete m_client.data(); }

void HttpService::init(HttpClient::Dependencies dependencies, const QString& baseUrl, HttpTimeouts timeouts)
{
    if (m_client)
        throw std::logic_error("HttpService is already initialized");
    // The application owns the client, so the network manager goes before the event loop does.
    m_client = new HttpClient(std::move(dependencies), baseUrl, timeouts, QCoreApplication::instance());
}

void HttpService::init()
{
    HttpClient::Dependencies dependencies;
    // These callbacks look up their service each time they run, whereas the base address below is
    // read once, so later changes need updateBaseUrl().
    dependencies.readSecret = [](const QString& key) { return serviceLocator().get<SecureStorageService>().read(key); };
    dependencies.debugLogging = [] { return serviceLocator().get<EnvironmentService>().debugMode(); };
    dependencies.environmentBackendUrl = [] { return serviceLocator().get<EnvironmentService>().backendApiUrl(); };
    init(std::move(dependencies), serviceLocator().get<SettingsService>().zarnBackendUrl());
}

HttpClient& HttpService::client() const
{
    if (!m_client)
        throw std::logic_error("HttpService is not initialized");
    return *m_client;
}

QCoro::Task<HttpResponse> HttpService::post(QString target, std::optional<Json> data, HttpQuery query,
                                            HttpRequestOptions options)
{
    // Pairs from query go after those already in options, and equal names are not merged.
    options.query.insert(options.query.end(), query.begin(), query.end());
    return client().post(std::move(target), std::move(data), std::move(options));
}

void HttpService::updateBaseUrl(const QString& baseUrl) { client().setBaseUrl(baseUrl); }

}  // namespace zarn
