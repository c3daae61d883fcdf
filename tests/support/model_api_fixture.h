#pragma once

#include "core/logging/logger_service.h"
#include "core/network/http_client.h"
#include "core/services/http_service.h"
#include "fake_gemini_server.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "log_capture.h"

#include <QCoroTask>
#include <QStringList>
#include <QTest>
#include <memory>
#include <optional>

namespace zarn::test {

// The model API as tests meet it: the strict fake on loopback as the model host, a real HTTP client
// whose backend has credentials stored (loopback counts as a backend host, so only the skip-auth
// marker keeps them away), and a log capture. `verifyClean` checks what every such test must hold.
class ModelApiFixture {
public:
    ModelApiFixture(QString modelKey, QString backendKey)
        : modelKey(std::move(modelKey)), backendKey(std::move(backendKey)), storedKey(this->modelKey)
    {
    }
    ~ModelApiFixture()
    {
        GeminiApi::resetEndpoint();
        delete fake;
    }
    ModelApiFixture(const ModelApiFixture&) = delete;
    ModelApiFixture& operator=(const ModelApiFixture&) = delete;

    bool start()
    {
        logs = std::make_unique<LogCapture>();
        fake = new FakeGeminiServer();
        if (!fake->listen())
            return false;
        fake->setApiKey(modelKey);
        GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(fake->baseUrl()));
        HttpClient::Dependencies dependencies;
        dependencies.readSecret = [backend = backendKey](const QString& key) -> QCoro::Task<std::optional<QString>> {
            co_return key == QLatin1String("zarn_api_key") || key == QLatin1String("X-API-KEY") ? std::optional(backend)
                                                                                               : std::nullopt;
        };
        dependencies.debugLogging = [] { return true; };
        dependencies.environmentBackendUrl = [] { return QString(); };
        http = std::make_unique<HttpService>();
        http->init(std::move(dependencies), fake->baseUrl());
        return true;
    }

    // Reads the model key as the secure store would: whatever `storedKey` holds at the time.
    auto keyReader()
    {
        return [this]() -> QCoro::Task<std::optional<QString>> { co_return storedKey; };
    }

    // Every request was one the real service accepts, and no secret reached the log.
    void verifyClean() const
    {
        QCOMPARE(fake->violations(), QStringList());
        QVERIFY(!logs->anyContains(modelKey));
        QVERIFY(!logs->anyContains(backendKey));
    }

    const QString modelKey;
    const QString backendKey;
    std::optional<QString> storedKey;
    FakeGeminiServer* fake = nullptr;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<LogCapture> logs;
};

}  // namespace zarn::test
