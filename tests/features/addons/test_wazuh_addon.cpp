// The security monitor against a loopback fake of its server: sign-in header, agents and alerts read
// with their classes, a new sign-in when the token expires, refused sign-ins, a failed alert fetch
// that never reads as "all secure", interval clamping, addresses that would send credentials in the
// clear, and the monitor screen's snapshot.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/service_locator.h"
#include "features/addons/data/wazuh_addon.h"
#include "features/addons/presentation/wazuh_monitor.h"
#include "log_capture.h"

#include <QTest>
#include <QUrlQuery>

using namespace zarn;
using namespace zarn::test;

#ifndef Q_MOC_RUN
#include "fake_wazuh_server.h"

namespace {

const QString kUser = kWazuhUser;
// Also the default argument of configurationFor and one of the values searched for in the log, so
// the log check covers the password that was really sent.
const QString kPassword = kWazuhPassword;
using FakeWazuh = FakeWazuhServer;

// Holds just the three settings that signing in uses. Without "alert_level" and "polling_interval"
// the add-on falls back to level 7 and 60 seconds, which several tests rely on; a test that needs
// another value edits the returned map.
QVariantMap configurationFor(const QString& url, const QString& password = kPassword)
{
    return {{QStringLiteral("api_url"), url}, {QStringLiteral("username"), kUser}, {QStringLiteral("password"), password}};
}

}  // namespace
#endif

// Each test that needs a server starts its own fake, so request counts and order belong to that
// test alone. The add-on sits in a shared_ptr and in the registry where a WazuhMonitor, built
// without arguments, is to show it; elsewhere a local object is enough.
class TestWazuhAddon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Lets the enum travel as an argument of queued signals and inside a QVariant.
        qRegisterMetaType<AddonState>();
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    }
    // Qt Test runs this after every test function and data row, also when a check returned early.
    // The registry outlives a single test, so an add-on left in it would be found by the next one.
    void cleanup()
    {
        for (const std::shared_ptr<Addon>& addon : serviceLocator().get<AddonRegistry>().getAll())
            serviceLocator().get<AddonRegistry>().unregisterAddon(addon->manifest().id);
    }

    void enableSignsInAndFetches()
    {
        FakeWazuh fake;
        QVERIFY(fake.server.listen());
        auto addon = std::make_shared<WazuhAddon>();
        serviceLocator().get<AddonRegistry>().registerAddon(addon);
        // Captures from before the configuration is set until the end, so the secret checks at the
        // bottom cover configuring, both sign-ins and disabling.
        LogCapture log;
        // Must come before enabling: without an address enable() throws.
        awaitTask(addon->configure(configurationFor(fake.server.baseUrl())));
        awaitTask(serviceLocator().get<AddonRegistry>().installAddon(QStringLiteral("wazuh-siem")));
        awaitTask(serviceLocator().get<AddonRegistry>().enableAddon(QStringLiteral("wazuh-siem")));
        QCOMPARE(addon->state(), AddonState::enabled);
        // Checked without waiting, so enabling may finish only after both fetches were sent. The
        // order matters too: the indexes 1 and 2 used below are the agents and the alerts request.
        QCOMPARE(fake.paths(), (QList<QByteArray>{"POST /security/user/authenticate", "GET /agents", "GET /alerts"}));
        const QUrlQuery query(fake.server.requests().at(2).url());
        QCOMPARE(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
        QCOMPARE(query.queryItemValue(QStringLiteral("sort")), QStringLiteral("-timestamp"));
        // Full decoding is needed because ">" and "=" may stay percent-encoded in the other form.
        // The 7 is the default, as no alert level was configured.
        QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("rule.level>=7"));
        QCOMPARE(fake.server.requests().at(1).header("Authorization"), "Bearer tok-1-abcdefgh");

        const std::vector<WazuhAgent> agents = addon->agents();
        QCOMPARE(agents.size(), std::size_t(2));
        QVERIFY(agents[0].isActive());
        QCOMPARE(agents[0].os, QStringLiteral("{name: Debian, version: 12}"));
        QCOMPARE(agents[0].version, QStringLiteral("Wazuh v4.7.0"));
        QVERIFY(!agents[1].isActive());
        // A missing address stays distinguishable from an empty one, while a missing agent name in
        // an alert becomes the text "unknown".
        QCOMPARE(agents[1].ip, std::nullopt);

        const std::vector<WazuhAlert> alerts = addon->recentAlerts();
        QCOMPARE(alerts.size(), std::size_t(4));
        QCOMPARE(alerts[0].mitreId, QStringLiteral("[T1110, T1078]"));
        QCOMPARE(alertLevelClass(alerts[0].level).label, QStringLiteral("CRITICAL"));
        QCOMPARE(alerts[1].agentName, QStringLiteral("unknown"));
        QCOMPARE(alertLevelClass(alerts[1].level).label, QStringLiteral("HIGH"));
        QCOMPARE(alertLevelClass(alerts[2].level).label, QStringLiteral("MEDIUM"));
        // Kept although the query asked for level 7 and up: choosing by level is left to the
        // server, and the add-on doesn't filter the answer again.
        QCOMPARE(alerts[3].level, 0);
        QCOMPARE(alertLevelClass(alerts[3].level).label, QStringLiteral("LOW"));
        QCOMPARE(alerts[3].description, QString());
        QVERIFY(addon->isPolling());
        QCOMPARE(addon->pollingIntervalSeconds(), 60);
        QVERIFY(log.contains(QStringLiteral("Started Wazuh alert polling (every 60s)")));
        QVERIFY(log.contains(QStringLiteral("✓ Wazuh addon enabled and connected")));

        // The screen's snapshot.
        WazuhMonitor monitor;
        // No refresh() precedes these checks, so the constructor itself has to take the first
        // snapshot.
        QVERIFY(monitor.available());
        QCOMPARE(monitor.alerts()->rowCount(), 4);
        QCOMPARE(monitor.agents()->rowCount(), 2);
        QCOMPARE(monitor.agents()->data(monitor.agents()->index(0), WazuhAgentModel::StatusTextRole).toString(), QStringLiteral("ACTIVE"));
        QCOMPARE(monitor.alerts()->data(monitor.alerts()->index(3), WazuhAlertModel::TimeAgoRole).toString(), QStringLiteral("soon"));
        // Four alerts are listed, one of them critical, and the status still reads "secure": the
        // word doesn't mean that the list is empty.
        QCOMPARE(monitor.alertsStatus(), QStringLiteral("secure"));

        // The token expired: one new sign-in and the same request again.
        fake.validToken = QStringLiteral("revoked");
        // Changing the token on the server's side makes the one the add-on holds stale without
        // waiting for a real expiry. The count taken here separates the requests of enabling from
        // the three that follow.
        const int before = fake.server.requests().size();
        // True means that a fetch was started, not that it has finished, hence the waiting checks
        // below.
        QVERIFY(addon->pollNow());
        QTRY_COMPARE(fake.server.requests().size(), before + 3);
        QCOMPARE(fake.paths().mid(before), (QList<QByteArray>{"GET /alerts", "POST /security/user/authenticate", "GET /alerts"}));
        // The third request having arrived says nothing about its answer; the failure flag is
        // meaningful only once the fetch has ended.
        QTRY_VERIFY(!addon->isFetchingAlerts());
        QVERIFY(!addon->lastAlertsFetchFailed());

        // Disabling empties the lists; the screen shows it once refreshed.
        awaitTask(serviceLocator().get<AddonRegistry>().disableAddon(QStringLiteral("wazuh-siem")));
        QVERIFY(addon->agents().empty());
        QVERIFY(addon->recentAlerts().empty());
        QVERIFY(!addon->isPolling());
        QCOMPARE(monitor.alerts()->rowCount(), 4);
        monitor.refresh();
        QCOMPARE(monitor.alerts()->rowCount(), 0);
        QCOMPARE(monitor.agents()->rowCount(), 0);
        QCOMPARE(monitor.alertsStatus(), QStringLiteral("none"));

        // The second token comes from the renewed sign-in, so this has to run after the expiry
        // step to prove anything about it.
        for (const QString& secret : {kPassword, QStringLiteral("tok-1-abcdefgh"), QStringLiteral("tok-2-abcdefgh")})
            QVERIFY2(!log.anyContains(secret), qPrintable(secret));
        // The Basic header carries user and password in base64, which a search for the plain
        // password would miss; looking for the scheme names covers that form.
        QVERIFY(!log.anyContains(QStringLiteral("Basic ")));
        QVERIFY(!log.anyContains(QStringLiteral("Bearer ")));
    }

    void alertLevelFromConfiguration_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << "" << "rule.level>=7";
        QTest::newRow("twelve") << "12" << "rule.level>=12";
        // Text that isn't a number gives the same query as an empty setting, instead of being
        // passed on to the server.
        QTest::newRow("words") << "high" << "rule.level>=7";
    }
    void alertLevelFromConfiguration()
    {
        QFETCH(QString, level);
        QFETCH(QString, query);
        FakeWazuh fake;
        QVERIFY(fake.server.listen());
        WazuhAddon addon;
        QVariantMap configuration = configurationFor(fake.server.baseUrl());
        configuration.insert(QStringLiteral("alert_level"), level);
        awaitTask(addon.configure(configuration));
        awaitTask(addon.enable());
        // The alerts request is the last one enable() sends and it's awaited, so last() is
        // reliable here.
        QCOMPARE(QUrlQuery(fake.server.requests().last().url()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), query);
    }

    // Two rules meet here: an unusable value, zero and negatives included, gives the default 60,
    // while a positive one below 10 is raised to 10. So "0" becomes 60 but "1" becomes 10, and "
    // 120 " is read as 120 despite the blanks.
    void pollingIntervalIsClamped_data()
    {
        QTest::addColumn<QVariant>("configured");
        QTest::addColumn<int>("seconds");
        QTest::newRow("missing") << QVariant() << 60;
        QTest::newRow("empty") << QVariant(QString()) << 60;
        QTest::newRow("words") << QVariant(QStringLiteral("often")) << 60;
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 60;
        QTest::newRow("negative") << QVariant(QStringLiteral("-5")) << 60;
        QTest::newRow("one") << QVariant(QStringLiteral("1")) << 10;
        QTest::newRow("nine") << QVariant(QStringLiteral("9")) << 10;
        QTest::newRow("ten") << QVariant(QStringLiteral("10")) << 10;
        QTest::newRow("blanks") << QVariant(QStringLiteral(" 120 ")) << 120;
    }
    void pollingIntervalIsClamped()
    {
        QFETCH(QVariant, configured);
        QFETCH(int, seconds);
        QVariantMap configuration;
        // An invalid QVariant stands for a key that is absent, which is a different case from a
        // key with empty text.
        if (configured.isValid())
            configuration.insert(QStringLiteral("polling_interval"), configured);
        QCOMPARE(WazuhAddon::pollingSeconds(configuration), seconds);
    }

    void refusedEnables_data()
    {
        QTest::addColumn<int>("authStatus");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        // Status 0 leaves the verdict to the fake, which compares the password and answers 401;
        // the other rows force a status although the password is right.
        QTest::newRow("bad password") << 0 << "wrong" << "Exception: Authentication failed: 401";
        QTest::newRow("server error") << 503 << kPassword << "The server answered 503";
        QTest::newRow("no token") << 200 << kPassword << "Exception: No token received from Wazuh API";
    }
    void refusedEnables()
    {
        QFETCH(int, authStatus);
        QFETCH(QString, password);
        QFETCH(QString, error);
        FakeWazuh fake;
        fake.authStatus = authStatus;
        QVERIFY(fake.server.listen());
        WazuhAddon addon;
        awaitTask(addon.configure(configurationFor(fake.server.baseUrl(), password)));
        LogCapture log;
        // awaitTask rethrows what the task threw. The base class is named because the rows differ
        // in the kind of error.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(addon.enable()));
        QCOMPARE(addon.state(), AddonState::error);
        QVERIFY2(addon.lastError()->startsWith(error), qPrintable(*addon.lastError()));
        // One request in total: a refused sign-in is not repeated, and neither agents nor alerts
        // are asked for.
        QCOMPARE(fake.server.requests().size(), 1);
        QVERIFY(log.contains(QStringLiteral("Wazuh authentication failed")));
        // Nothing is left running and nothing more is sent.
        QVERIFY(!addon.isPolling());
        QVERIFY(!addon.pollNow());
        // Runs the event loop for a moment, so that a request still queued would reach the fake
        // and be counted.
        QTest::qWait(50);
        QCOMPARE(fake.server.requests().size(), 1);
    }

    void addressesThatWouldLeakCredentials_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "" << "Bad state: Missing Wazuh API URL configuration";
        QTest::newRow("plain http remote") << "http://192.0.2.10:55000"
                                           << "Bad state: Refusing to send the Wazuh credentials unencrypted: use an https:// "
                                              "address (plain http only to this computer)";
        QTest::newRow("other scheme") << "ftp://wazuh.test" << "Bad state: Invalid Wazuh API URL: use an https:// address";
    }
    // No server is started, as the address has to be rejected before anything is sent.
    void addressesThatWouldLeakCredentials()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        WazuhAddon addon;
        QVariantMap configuration = configurationFor(url);
        // Takes the key out altogether, so the "missing" row tests an absent setting and not an
        // empty one.
        if (url.isEmpty())
            configuration.remove(QStringLiteral("api_url"));
        awaitTask(addon.configure(configuration));
        QVERIFY_THROWS_EXCEPTION(AddonStateException, awaitTask(addon.enable()));
        QCOMPARE(addon.lastError(), error);
    }

    void failedAlertFetchIsNotAllSecure()
    {
        FakeWazuh fake;
        fake.alertsStatus = 404;
        QVERIFY(fake.server.listen());
        auto addon = std::make_shared<WazuhAddon>();
        serviceLocator().get<AddonRegistry>().registerAddon(addon);
        // Goes by host name to check that plain http is accepted for "localhost" as well.
        awaitTask(addon->configure(configurationFor(QStringLiteral("http://localhost:%1").arg(fake.server.port()))));
        LogCapture log;
        awaitTask(addon->enable());
        // Unlike a failed sign-in, a failed alert fetch doesn't stop the add-on from being
        // enabled; it shows in lastAlertsFetchFailed() instead.
        QCOMPARE(addon->state(), AddonState::enabled);
        QVERIFY(addon->recentAlerts().empty());
        QVERIFY(addon->lastAlertsFetchFailed());
        QVERIFY(log.contains(QStringLiteral("Failed to fetch Wazuh alerts")));
        WazuhMonitor monitor;
        QCOMPARE(monitor.alertsStatus(), QStringLiteral("failed"));
        QVERIFY(monitor.alertsFailureText().contains(QStringLiteral("The server answered 404")));
        QVERIFY(monitor.alertsFailureText().contains(QStringLiteral("No successful fetch yet")));

        // Then it works: the failure goes; a later failure keeps the list and names the last success.
        fake.alertsStatus = 200;
        QVERIFY(addon->pollNow());
        QTRY_VERIFY(!addon->lastAlertsFetchFailed());
        QCOMPARE(addon->recentAlerts().size(), std::size_t(4));
        fake.alertsStatus = 404;
        // The failure flag may clear before the fetch is over, and pollNow() returns false while
        // one is running, so the next poll has to wait for this.
        QTRY_VERIFY(!addon->isFetchingAlerts());
        QVERIFY(addon->pollNow());
        QTRY_VERIFY(addon->lastAlertsFetchFailed());
        QCOMPARE(addon->recentAlerts().size(), std::size_t(4));
        monitor.refresh();
        QCOMPARE(monitor.alertsStatus(), QStringLiteral("failed"));
        QVERIFY(monitor.alertsFailureText().contains(QStringLiteral("Last successful fetch: ")));
    }

    void tickWhileFetchingIsSkipped()
    {
        FakeWazuh fake;
        QVERIFY(fake.server.listen());
        WazuhAddon addon;
        awaitTask(addon.configure(configurationFor(fake.server.baseUrl())));
        awaitTask(addon.enable());
        // Set only after enabling, because enable() waits for its own alert fetch and would hang
        // on a held answer.
        fake.holdAlerts = true;
        const int before = fake.server.requests().size();
        QVERIFY(addon.pollNow());
        QTRY_VERIFY(fake.heldAlerts);
        QVERIFY(!addon.pollNow());
        QCOMPARE(fake.server.requests().size(), before + 1);
        // A successful empty answer replaces the list from enabling, whereas a failed one would
        // have kept it.
        fake.heldAlerts->respondJson(200, "{\"data\": {\"affected_items\": []}}");
        QTRY_VERIFY(addon.recentAlerts().empty());
        QTRY_VERIFY(!addon.isFetchingAlerts());
        // The fake still holds answers, so this fetch is pending when the add-on is disabled.
        QVERIFY(addon.pollNow());
        // Disabling while a fetch waits ends it; nothing changes afterwards.
        awaitTask(addon.disable());
        QVERIFY(!addon.isPolling());
    }

    void relativeTimes_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("shown");
        const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        QTest::newRow("seconds") << now.addSecs(-30).toString(Qt::ISODate) << "Just now";
        QTest::newRow("future") << now.addSecs(600).toString(Qt::ISODate) << "Just now";
        QTest::newRow("minutes") << now.addSecs(-5 * 60).toString(Qt::ISODate) << "5m ago";
        // Units are cut, not rounded: 90 minutes is 1h and 50 hours is 2d.
        QTest::newRow("90 minutes") << now.addSecs(-90 * 60).toString(Qt::ISODate) << "1h ago";
        QTest::newRow("50 hours") << now.addSecs(-50 * 3600).toString(Qt::ISODate) << "2d ago";
        // Covers milliseconds and an offset without a colon: 10:30 to 12:00 is 90 minutes, so "1h
        // ago".
        QTest::newRow("server offset") << "2024-05-01T10:30:00.123+0000" << "1h ago";
        QTest::newRow("unreadable") << "yesterday" << "yesterday";
    }
    void relativeTimes()
    {
        QFETCH(QString, timestamp);
        QFETCH(QString, shown);
        // The current time is passed in, and must equal the one the rows were computed from.
        QCOMPARE(relativeAlertTime(timestamp, QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC)), shown);
    }
};

QTEST_GUILESS_MAIN(TestWazuhAddon)
#include "test_wazuh_addon.moc"
