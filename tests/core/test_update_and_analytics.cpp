// The update service against a fake updater, the Linux updater, and the analytics switch.
#include "core/services/analytics_service.h"
#include "core/services/environment_service.h"
#include "core/services/service_locator.h"
#include "core/services/update_service.h"
#include "core/state/update_state_notifier.h"
#include "await_task.h"
#include "fake_native_updater.h"
#include "log_capture.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {
// The key holds characters that are reserved in a query (+, /, &, =, #), so its plain and
// percent-encoded forms differ and a missing encoding shows up in the feed address.
const QString kKey = QStringLiteral("zk-live+9/a&b=c#d");
}

class TestUpdateAndAnalytics : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeNativeUpdater> m_updater;
    // Empty stands for no stored key. The service's callback reads it at call time.
    std::optional<QString> m_key;
    bool m_checkOnStartup = true;
    QString m_backend;
    std::unique_ptr<LogCapture> m_log;

    // The callbacks capture this and read the members when called, so a test may change the key,
    // the backend or the start-up switch after the service is built. Without an argument the
    // service gets the fake that the test inspects.
    std::unique_ptr<UpdateService> makeService(std::shared_ptr<NativeUpdater> updater = {})
    {
        UpdateService::Dependencies dependencies;
        dependencies.backendUrl = [this] { return m_backend; };
        dependencies.intervalSeconds = [] { return 7200; };
        dependencies.checkOnStartup = [this] { return m_checkOnStartup; };
        // The const view lets the value be copied but not moved out, so m_key is still whole for
        // later reads and for the reference count.
        dependencies.backendApiKey = [this]() -> QCoro::Task<std::optional<QString>> { co_return std::as_const(m_key); };
        dependencies.updater = updater ? updater : m_updater;
        return std::make_unique<UpdateService>(std::move(dependencies));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a changed key, switch or
    // fake does not carry over into the next one.
    void init()
    {
        m_updater = std::make_shared<FakeNativeUpdater>();
        m_key = kKey;
        m_checkOnStartup = true;
        m_backend = QStringLiteral("https://backend.example/");
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        m_log = std::make_unique<LogCapture>();
    }

    // Runs after each test, which makes the secrecy of the key a rule for the whole class and not
    // for one case. The key with "-counted" appended is covered too, since it still contains kKey.
    void cleanup()
    {
        QVERIFY2(!m_log->anyContains(kKey), "the backend key reached the log");
        // The feed address carries the encoded form, zk-live%2B9%2Fa%26b%3Dc%23d, which a search
        // for the plain key would not find.
        QVERIFY(!m_log->anyContains(QString::fromLatin1(QUrl::toPercentEncoding(kKey))));
        m_log.reset();
    }

    // An empty key column means no key, because the test turns it into an empty optional.
    void feedAddress_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no final slash") << "https://b.example" << "" << "https://b.example/api/updates/appcast.xml?os=windows";
        QTest::newRow("one final slash") << "https://b.example/" << "" << "https://b.example/api/updates/appcast.xml?os=windows";
        // One slash is removed and "/api" is then appended, so "//" at the end leaves "//api" in
        // the address.
        QTest::newRow("two final slashes lose one") << "https://b.example//" << ""
                                                    << "https://b.example//api/updates/appcast.xml?os=windows";
        // The space becomes %20 and not +, and é becomes its two UTF-8 bytes, %C3%A9.
        QTest::newRow("key percent-encoded") << "http://127.0.0.1:8080/" << "zk+9/a&b=c#d é"
                                             << "http://127.0.0.1:8080/api/updates/appcast.xml?os=windows&x-api-key=zk%2B9%2Fa%26b%3Dc%23d%20%C3%A9";
    }

    void feedAddress()
    {
        QFETCH(QString, backend);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString url = UpdateService::feedUrl(backend, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
        QCOMPARE(url, expected);
        // The key reads back whole from the address.
        if (!key.isEmpty())
            QCOMPARE(QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("x-api-key"), QUrl::FullyDecoded), key);
    }

    // The key read for the feed address is released exactly once: a second release once freed a key
    // that the secure store and the logger still held, and the process crashed at exit.
    void initReleasesTheKeyItReadOnce()
    {
        m_key = kKey + QStringLiteral("-counted");  // allocated, so its references are counted
        // Reads the counter in the header of the string's buffer. A string made straight from a
        // literal has no such header, so d_ptr() would be null here.
        const auto references = [this] { return m_key->data_ptr().d_ptr()->ref_.loadRelaxed(); };
        const int before = references();
        auto service = makeService();
        awaitTask(service->init());
        // The service is still alive at this point, so a copy it kept would raise the count by
        // one, and a release too many would lower it.
        QCOMPARE(references(), before);
    }

    void initPointsTheUpdaterAtTheFeedAndChecksSilently()
    {
        auto service = makeService();
        awaitTask(service->init());
        const QString expected = QStringLiteral("https://backend.example/api/updates/appcast.xml?os=windows&x-api-key=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(kKey));
        // The list must hold exactly this one address, so setting the feed twice would fail as
        // well.
        QCOMPARE(m_updater->feedUrls, QStringList{expected});
        QCOMPARE(m_updater->intervals, QList<int>{7200});
        QVERIFY(service->isInitialized());
        // Spins the event loop until the count is 1, so the start-up check may run after init()
        // has completed.
        QTRY_COMPARE(m_updater->checks, 1);
        // The logged address has the key replaced by ***, while the updater above received the
        // real one.
        QVERIFY(m_log->messages().contains(QStringLiteral(
            "UpdateService: Setting feed URL to https://backend.example/api/updates/appcast.xml?os=windows&x-api-key=***")));
        QVERIFY(m_log->messages().contains(QStringLiteral("UpdateService: Initialized successfully")));

        // Once per process.
        awaitTask(service->init());
        QCOMPARE(m_updater->feedUrls.size(), 1);
    }

    void noKeyStoredEndsWithTheOs()
    {
        m_key = std::nullopt;
        auto service = makeService();
        awaitTask(service->init());
        // value(0) gives an empty string for an empty list, so a feed that was never set fails the
        // check instead of reading out of range.
        QVERIFY(m_updater->feedUrls.value(0).endsWith(QLatin1String("os=windows")));
    }

    void startUpCheckOffMakesNoCheck()
    {
        m_checkOnStartup = false;
        auto service = makeService();
        awaitTask(service->init());
        // Gives a delayed check time to run; without the wait a count of zero could merely mean
        // that it had not started yet.
        QTest::qWait(50);
        QCOMPARE(m_updater->checks, 0);
    }

    void failedChecksPublishOnlyWhenNotSilent()
    {
        m_updater->failCheck = true;
        auto service = makeService();
        // The spy is connected before init(), so a state published by the silent check would be
        // counted.
        QSignalSpy states(service.get(), &UpdateService::updateState);
        awaitTask(service->init());
        QTRY_COMPARE(m_updater->checks, 1);  // the silent start-up check
        // The check has been counted, but its failure may still be on its way, so the loop runs a
        // little longer before asserting silence.
        QTest::qWait(20);
        QCOMPARE(states.count(), 0);
        QCOMPARE(m_log->messages().count(QStringLiteral("UpdateService: Failed to check for updates")), 1);

        // Created after the silent failure, the notifier still starts as loading; the state
        // published by the explicit check then gives it a value.
        UpdateStateNotifier entry(*service);
        QVERIFY(entry.state().isLoading());
        awaitTask(service->checkForUpdates());
        QCOMPARE(states.count(), 1);
        QVERIFY(entry.hasValue());
        QCOMPARE(entry.status(), UpdateStatus::error);
        const auto state = states.first().first().value<UpdateState>();
        QCOMPARE(updateStatusText(state.status), QStringLiteral("UpdateStatus.error"));
    }

    void failedStartIsTriedAgainByTheNextCheck()
    {
        m_updater->failFeed = true;
        auto service = makeService();
        awaitTask(service->init());
        QVERIFY(!service->isInitialized());
        QVERIFY(m_log->messages().contains(QStringLiteral("UpdateService: Failed to initialize")));
        m_updater->failFeed = false;
        // The next call runs the initialization again. With the start-up check off, the count of 1
        // below can come just from the explicit check.
        m_checkOnStartup = false;
        awaitTask(service->checkForUpdates());
        QVERIFY(service->isInitialized());
        // One address after two attempts: the refused attempt left nothing in the fake's list.
        QCOMPARE(m_updater->feedUrls.size(), 1);
        QCOMPARE(m_updater->checks, 1);
    }

    void linuxUpdaterKeepsTheFeedAndSaysChecksAreNotSupported()
    {
        auto linuxUpdater = std::make_shared<LinuxNativeUpdater>();
        auto service = makeService(linuxUpdater);
        QSignalSpy states(service.get(), &UpdateService::updateState);
        awaitTask(service->init());
        QVERIFY(linuxUpdater->feedUrl().startsWith(QLatin1String("https://backend.example/api/updates/appcast.xml")));
        QCOMPARE(linuxUpdater->intervalSeconds(), 7200);
        QVERIFY(m_log->messages().contains(QStringLiteral("UpdateService: Automatic updates are not supported on this platform")));
        // An unsupported platform has its own message and must not also be logged as a failed
        // check.
        QVERIFY(!m_log->messages().contains(QStringLiteral("UpdateService: Failed to check for updates")));
        awaitTask(service->checkForUpdates());
        // Nothing was published during init(), so the single state comes from the explicit check.
        QCOMPARE(states.count(), 1);
        QVERIFY(m_log->contains(QStringLiteral("Automatic updates are not supported on this platform")));
    }

    void analyticsWritesOnlyWhenEnabled_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << "true" << true;
        QTest::newRow("off") << "false" << false;
        QTest::newRow("absent") << "" << false;
    }

    void analyticsWritesOnlyWhenEnabled()
    {
        QFETCH(QString, flag);
        QFETCH(bool, enabled);
        EnvironmentService environment;
        // The "absent" row loads a text without the analytics setting, which must behave like
        // "false".
        environment.loadFromText(flag.isEmpty() ? QStringLiteral("APP_ENV=development")
                                                : QStringLiteral("ENABLE_ANALYTICS=") + flag);
        AnalyticsService analytics(serviceLocator().get<LoggerService>(), environment);
        awaitTask(analytics.init());
        QCOMPARE(analytics.isInitialized(), enabled);
        QVERIFY(m_log->messages().contains(enabled ? QStringLiteral("Analytics initialized") : QStringLiteral("Analytics disabled")));
        // Drops the start message, so the comparisons below see the three events alone.
        m_log->clear();
        analytics.logAppOpen();
        analytics.logMcpConnection(false);
        analytics.logApiKeyAdded(QStringLiteral("gemini"));
        if (!enabled) {
            QCOMPARE(m_log->entries().size(), size_t(0));
            // Switched off, the log is empty, and the indexed reads below need three entries.
            return;
        }
        QCOMPARE(m_log->messages(), (QStringList{QStringLiteral("Analytics event: app_open"),
                                                 QStringLiteral("Analytics event: mcp_connection"),
                                                 QStringLiteral("Analytics event: api_key_added")}));
        // Dumping the parsed object with an indent of 2 yields the same line breaks as the logged
        // detail, without spelling them out here.
        QCOMPARE(m_log->entries()[1].detail, QString::fromStdString(Json::parse(R"({"success":false})").dump(2)));
        QVERIFY(m_log->entries()[2].detail.contains(QLatin1String("\"provider\": \"gemini\"")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateAndAnalytics)
#include "test_update_and_analytics.moc"
