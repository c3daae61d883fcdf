// The process-wide HTTP client and update service as start-up builds them: base address from the
// settings, credentials from the secure store, the debug switch from the environment.
#include "core/services/environment_service.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/services/update_service.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "log_capture.h"
#include "temp_preferences.h"
#include "test_http_server.h"

#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {
// The two names cross over: this value is stored as "zarn_api_key" and goes out in the X-API-KEY
// header, while kBearer is stored under the name X-API-KEY and goes out as the Authorization
// bearer token. Different values make a swap show up.
const QString kBackendKey = QStringLiteral("zk-live-7c0ffee15bad2bad");
const QString kBearer = QStringLiteral("tok-0d15ea5e0ddba11");
}

// Qt Test runs the slots in the order they are declared, and they share one server, one set of
// secrets and the process-wide services, so what one test leaves changed reaches the next.
class TestHttpServiceWiring : public QObject {
    Q_OBJECT

    TempPreferencesFolder m_folder;
    // Shared with the store handed to SecureStorageService, so a test can still change the values,
    // set a failure or read the list of operations after the store has been moved away.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();
    TestHttpServer m_backend;
    std::unique_ptr<LogCapture> m_log;

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        m_log = std::make_unique<LogCapture>();
        QVERIFY(m_backend.listen());
        m_backend.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            responder->respondJson(200, "[]");
        });
        // The .invalid domain is reserved and never resolves, so a request that reaches m_backend
        // proves that the address came from the settings and not from this text.
        serviceLocator().get<EnvironmentService>().loadFromText(
            QStringLiteral("DEBUG_MODE=true\nBACKEND_API_URL=http://backend.invalid\nENABLE_ANALYTICS=false"));
        awaitTask(serviceLocator().get<StorageService>().init());
        awaitTask(serviceLocator().get<SettingsService>().init());
        // The server must already listen here, since its address is stored. The extra slash checks
        // the joining: base "…/" and "/api/projects" must give "/api/projects", not
        // "//api/projects".
        awaitTask(serviceLocator().get<SettingsService>().setZarnBackendUrl(m_backend.baseUrl() + QLatin1Char('/')));
        m_secrets->values = {{QStringLiteral("zarn_api_key"), kBackendKey}, {QStringLiteral("X-API-KEY"), kBearer}};
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
        serviceLocator().get<HttpService>().init();
    }

    // Runs after the last test, so the search covers what the whole run logged, the failed request
    // and the update feed address included.
    void cleanupTestCase()
    {
        for (const QString& secret : {kBackendKey, kBearer})
            QVERIFY(!m_log->anyContains(secret));
    }

    void backendRequestsCarryTheStoredCredentials()
    {
        awaitTask(serviceLocator().get<HttpService>().client().get(QStringLiteral("/api/projects")));
        const TestHttpRequest& request = m_backend.requests().last();
        QCOMPARE(request.path(), QByteArray("/api/projects"));
        QCOMPARE(request.header("X-API-KEY"), kBackendKey.toUtf8());
        QCOMPARE(request.header("Authorization"), "Bearer " + kBearer.toUtf8());
        QVERIFY(m_log->contains(QStringLiteral("→ GET %1/api/projects").arg(m_backend.baseUrl())));
    }

    void markedRequestsDoNotEvenReadTheStore()
    {
        // Drops the operations of earlier requests, so the list compared below belongs to this
        // request alone.
        m_secrets->operations.clear();
        HttpRequestOptions options;
        options.headers.emplace_back(QStringLiteral("X-Skip-Auth"), QStringLiteral("true"));
        awaitTask(serviceLocator().get<HttpService>().post(QStringLiteral("/v1/models"), Json::object(), {}, options));
        QVERIFY(!m_backend.requests().last().hasHeader("X-API-KEY"));
        // A missing header alone would also fit a key that was read and then dropped; the empty
        // list shows that the store was not asked.
        QCOMPARE(m_secrets->operations, QStringList());
    }

    void aFailingSecureStoreFailsTheRequest()
    {
        // The unchanged count at the end shows that the request failed before anything was sent.
        const int before = m_backend.requests().size();
        m_secrets->failure = SecretStoreError(SecretStoreError::Kind::Unavailable, QStringLiteral("no Secret Service"));
        try {
            awaitTask(serviceLocator().get<HttpService>().client().get(QStringLiteral("/api/tasks")));
            QFAIL("the request went out");
        } catch (const HttpClientException& e) {
            QCOMPARE(e.kind(), HttpClientException::Kind::Unknown);
            QVERIFY(e.message().startsWith(QLatin1String("Could not read the stored credentials: ")));
        }
        // The failure stays set until it is reset, and the update feed test after this one needs a
        // store that answers.
        m_secrets->failure.reset();
        QCOMPARE(m_backend.requests().size(), before);
        QVERIFY(m_log->contains(QStringLiteral("✗ GET %1/api/tasks").arg(m_backend.baseUrl())));
    }

    void updateFeedComesFromTheSettingsAndTheStore()
    {
        awaitTask(serviceLocator().get<UpdateService>().init());
        QVERIFY(serviceLocator().get<UpdateService>().isInitialized());
        // The key must appear masked in the logged address, while the rest has to match in full.
        QVERIFY(m_log->messages().contains(QStringLiteral("UpdateService: Setting feed URL to %1/api/updates/appcast.xml?os=windows&x-api-key=***")
                                               .arg(m_backend.baseUrl())));
    }
};

QTEST_GUILESS_MAIN(TestHttpServiceWiring)
#include "test_http_service_wiring.moc"
