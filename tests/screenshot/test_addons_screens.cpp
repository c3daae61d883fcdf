// The add-on screens in the application's root view under a real X server (Xvfb, xcb), used as a
// person would: install, a failing enable in the banner, the configuration form with its "Required"
// marks and masked password, "Save & Enable" against a loopback fake of the security server, and the
// monitor's alerts and agents, fresh and after a failed fetch. Shots land in build/screenshots/addons-*.png.
#include "screen_driver.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "features/addons/data/addon_local_data_source.h"
#include "features/addons/data/addon_repository_impl.h"
#include "features/addons/data/custom_http_mcp_addon.h"
#include "features/addons/data/wazuh_addon.h"
#include "features/addons/presentation/addons_notifier.h"
#include "log_capture.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#ifndef Q_MOC_RUN
#include "fake_wazuh_server.h"
#endif

using namespace zarn;
using zarn::test::visibleItem;
using namespace zarn::test;

// Loads the application's QML once over real services, with secrets held in memory and preferences
// in a temporary folder, then walks through the add-on pages in one long test. Clicks and typed
// text go through ScreenDriver, which finds items by name; results are read back from the pages,
// the secret store, the preferences and the monitor object. The services must be ready before the
// engine loads, because the pages read them through the installed notifier. Each step of the walk
// builds on the state left by the one before, so steps cannot be reordered or run alone.
class TestAddonsScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the fake store, so the test can look up what the configuration form really
    // saved.
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    std::unique_ptr<AddonLocalDataSource> m_dataSource;
    // Built over the data source and declared after it, so it is destroyed first.
    std::unique_ptr<AddonRepositoryImpl> m_repository;
    AddonsNotifier* m_holder = nullptr;
    // The same object the registry holds, which lets the test start a poll and read its outcome
    // without going through the page.
    std::shared_ptr<WazuhAddon> m_monitor;
    SettingsService m_settings;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;

    QQuickItem* card(const QString& id) const { return m_screen.find(QStringLiteral("addon_card_") + id); }
    // Searches in two steps, because every form field has an item named "input": first the field
    // for the key, then the input inside it.
    QQuickItem* field(const QString& key) const { return m_screen.find(QStringLiteral("input"), m_screen.find(QStringLiteral("field_") + key)); }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // Qt Quick Controls needs its style chosen before any QML that imports the controls is
        // loaded.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // Comes before the storage service is initialised, so that the service opens the temporary
        // preferences and not the user's own.
        m_folder = std::make_unique<TempPreferencesFolder>();
        awaitTask(serviceLocator().get<StorageService>().init());
        // The onboarding gate lets a location through only when both keys are there; without them
        // the wizard would appear in place of the add-on pages.
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));

        m_dataSource = std::make_unique<AddonLocalDataSource>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>());
        m_repository = std::make_unique<AddonRepositoryImpl>(*m_dataSource);
        serviceLocator().get<AddonRegistry>().registerAddon(std::make_shared<CustomHttpMcpAddon>(CustomHttpMcpAddon::exampleManifest()));
        m_monitor = std::make_shared<WazuhAddon>();
        serviceLocator().get<AddonRegistry>().registerAddon(m_monitor);
        // The notifier gets the repository through a function and so asks for it when needed.
        m_holder = new AddonsNotifier(serviceLocator().get<AddonRegistry>(), [this]() -> AddonRepository& { return *m_repository; },
                                      serviceLocator().get<LoggerService>(), this);
        // Has to happen before the engine loads, so that the pages find this notifier and not
        // another one.
        QmlInstance<AddonsNotifier>::install(m_holder);

        m_language = new LanguageNotifier(m_settings, this);
        // A fixed light appearance keeps the shots independent of the desktop's own preference.
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        // Router and providers must be in place before load(), since the root view's bindings are
        // evaluated while it loads.
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        // Input and screenshots need a window that is really shown, so the driver is attached only
        // after this.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_screen.attach(m_window, QStringLiteral("addons-"), 500, ScrollArea::none());
        m_window->resize(1280, 900);
    }

    // The pages go before the holder they read.
    void cleanupTestCase() { delete m_engine; }

    void addonsAsAPersonUsesThem()
    {
        FakeWazuhServer fake;
        // Alerts of the last hours, so the times read as they would.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The four alerts are 20 seconds, 12 minutes, 3 hours and 2 days old, with levels 12, 9, 7
        // and 3, so the list shows different ages and severities. The last has no agent, and only
        // the first has a MITRE id.
        fake.alertsBody = QStringLiteral(
            "{\"data\": {\"affected_items\": ["
            "{\"timestamp\": \"%1\", \"agent\": {\"name\": \"web-01\"}, \"rule\": {\"level\": 12, \"description\": "
            "\"Multiple authentication failures\", \"mitre\": {\"id\": [\"T1110\"]}}},"
            "{\"timestamp\": \"%2\", \"agent\": {\"name\": \"db-01\"}, \"rule\": {\"level\": 9, \"description\": \"Port scan detected\"}},"
            "{\"timestamp\": \"%3\", \"agent\": {\"name\": \"web-01\"}, \"rule\": {\"level\": 7, \"description\": \"Integrity checksum changed\"}},"
            "{\"timestamp\": \"%4\", \"rule\": {\"level\": 3, \"description\": \"Login session opened\"}}]}}")
                              .arg(now.addSecs(-20).toString(Qt::ISODate), now.addSecs(-12 * 60).toString(Qt::ISODate),
                                   now.addSecs(-3 * 3600).toString(Qt::ISODate), now.addDays(-2).toString(Qt::ISODate))
                              .toUtf8();
        QVERIFY(fake.server.listen());
        // Starts before the first click, so the check for the password at the end covers the whole
        // walk.
        LogCapture log;

        m_router->go(QStringLiteral("/addons"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("addonsScreen")));
        QTRY_VERIFY(card(QStringLiteral("wazuh-siem")));
        QCOMPARE(m_screen.textOf(QStringLiteral("subtitle"), card(QStringLiteral("wazuh-siem"))), QStringLiteral("wazuh-siem • v0.1.0"));
        QCOMPARE(m_screen.textOf(QStringLiteral("stateLabel"), card(QStringLiteral("custom-http-mcp"))), QStringLiteral("Not Installed"));
        // There is nothing to configure before the add-on is installed; the button is awaited
        // again after the install below.
        QVERIFY(!m_screen.find(QStringLiteral("configure"), card(QStringLiteral("wazuh-siem"))));
        m_screen.shoot(QStringLiteral("list"));

        // The MCP add-on without an address: its enable fails into the banner.
        m_screen.click(m_screen.find(QStringLiteral("install"), card(QStringLiteral("custom-http-mcp"))));
        // The install completes after the click returns, so the label is polled rather than read
        // once.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("stateLabel"), card(QStringLiteral("custom-http-mcp"))), QStringLiteral("Installed"));
        m_screen.click(m_screen.find(QStringLiteral("enable"), card(QStringLiteral("custom-http-mcp"))));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("errorText")), QStringLiteral("Bad state: Missing server URL configuration"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("stateLabel"), card(QStringLiteral("custom-http-mcp"))), QStringLiteral("Error"));
        // An add-on in the error state must leave both ways out: remove it, or try to enable it
        // again.
        QVERIFY(m_screen.find(QStringLiteral("uninstall"), card(QStringLiteral("custom-http-mcp"))));
        QVERIFY(m_screen.find(QStringLiteral("enable"), card(QStringLiteral("custom-http-mcp"))));
        m_screen.shoot(QStringLiteral("error"));
        m_screen.click(m_screen.find(QStringLiteral("dismiss")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("errorBanner")));
        // Uninstalled, it is still listed, as not installed, and can be installed again.
        m_screen.click(m_screen.find(QStringLiteral("uninstall"), card(QStringLiteral("custom-http-mcp"))));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("stateLabel"), card(QStringLiteral("custom-http-mcp"))), QStringLiteral("Not Installed"));
        QVERIFY(m_screen.find(QStringLiteral("install"), card(QStringLiteral("custom-http-mcp"))));

        // The monitor: install, then its form.
        m_screen.click(m_screen.find(QStringLiteral("install"), card(QStringLiteral("wazuh-siem"))));
        QTRY_VERIFY(m_screen.find(QStringLiteral("configure"), card(QStringLiteral("wazuh-siem"))));
        m_screen.click(m_screen.find(QStringLiteral("configure"), card(QStringLiteral("wazuh-siem"))));
        QTRY_VERIFY(m_screen.find(QStringLiteral("addonConfigurationScreen")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("title")), QStringLiteral("Configure Wazuh Security Monitor"));
        QTRY_VERIFY(field(QStringLiteral("polling_interval")));
        // The interval comes filled in with its default of 60, which is why it gets no "Required"
        // mark further down.
        QCOMPARE(field(QStringLiteral("polling_interval"))->property("text").toString(), QStringLiteral("60"));
        QVERIFY(m_screen.find(QStringLiteral("saveAndEnable")));
        // Saves while address, user name and password are still empty, to bring out the marks.
        m_screen.click(m_screen.find(QStringLiteral("save")));
        // Waits for the first mark; the password's must then be there too, as one click checks the
        // whole form. The lookup starts from the field, since each field has its own "error" item.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("error"), m_screen.find(QStringLiteral("field_api_url"))), QStringLiteral("Required"));
        QCOMPARE(m_screen.textOf(QStringLiteral("error"), m_screen.find(QStringLiteral("field_password"))), QStringLiteral("Required"));
        QVERIFY(!m_screen.find(QStringLiteral("error"), m_screen.find(QStringLiteral("field_polling_interval"))));
        m_screen.shoot(QStringLiteral("config-required"));

        // The address of the loopback server, whose port is known only once it is listening.
        m_screen.type(field(QStringLiteral("api_url")), fake.server.baseUrl());
        m_screen.type(field(QStringLiteral("username")), kWazuhUser);
        m_screen.type(field(QStringLiteral("password")), kWazuhPassword);
        QCOMPARE(field(QStringLiteral("password"))->property("echoMode").toInt(), 2);  // TextInput.Password
        m_screen.shoot(QStringLiteral("config-filled"));
        m_screen.click(m_screen.find(QStringLiteral("saveAndEnable")));
        // Leaving the form depends on the save and on requests to the fake server, hence the
        // longer limit. Coming back to the list is the sign that it went through.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("addonsScreen")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen.textOf(QStringLiteral("stateLabel"), card(QStringLiteral("wazuh-siem"))), QStringLiteral("Enabled"), 10000);
        QVERIFY(m_screen.find(QStringLiteral("openMonitor"), card(QStringLiteral("wazuh-siem"))));
        QVERIFY(m_screen.find(QStringLiteral("disable"), card(QStringLiteral("wazuh-siem"))));
        QVERIFY(!m_screen.find(QStringLiteral("errorBanner")));
        // The password goes to the secret store as a small JSON object under the add-on's own key.
        QCOMPARE(m_keys->values.value(QStringLiteral("addon_secrets_wazuh-siem")),
                 QStringLiteral("{\"password\":\"%1\"}").arg(kWazuhPassword));
        // The rest of the configuration is in the plain preferences, where the password must not
        // appear. The dereference relies on the entry having been written by the save above.
        QVERIFY(!serviceLocator().get<StorageService>().getString(QStringLiteral("addons_addon_config_wazuh-siem"))->contains(kWazuhPassword));
        m_screen.shoot(QStringLiteral("enabled"));

        m_screen.click(m_screen.find(QStringLiteral("openMonitor"), card(QStringLiteral("wazuh-siem"))));
        QTRY_VERIFY(m_screen.find(QStringLiteral("wazuhMonitorScreen")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("alertCard")));
        // The first card is the level 12 alert stamped 20 seconds ago, hence "CRITICAL" and "Just
        // now".
        QCOMPARE(m_screen.textOf(QStringLiteral("levelClass"), m_screen.find(QStringLiteral("alertCard"))), QStringLiteral("CRITICAL"));
        QCOMPARE(m_screen.textOf(QStringLiteral("timeAgo"), m_screen.find(QStringLiteral("alertCard"))), QStringLiteral("Just now"));
        QCOMPARE(m_screen.textOf(QStringLiteral("mitre"), m_screen.find(QStringLiteral("alertCard"))), QStringLiteral("MITRE: [T1110]"));
        m_screen.shoot(QStringLiteral("monitor-alerts"));
        m_screen.click(m_screen.find(QStringLiteral("agentsTab")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("agentCard")));
        QCOMPARE(m_screen.textOf(QStringLiteral("status"), m_screen.find(QStringLiteral("agentCard"))), QStringLiteral("ACTIVE"));
        m_screen.shoot(QStringLiteral("monitor-agents"));

        // The server stops answering for alerts: the list stays, marked as an older one.
        fake.alertsStatus = 404;
        // The poll's result arrives later, so the failure flag is awaited before the page is
        // touched. Otherwise the refresh could still show the earlier, successful fetch.
        QVERIFY(m_monitor->pollNow());
        QTRY_VERIFY(m_monitor->lastAlertsFetchFailed());
        m_screen.click(m_screen.find(QStringLiteral("alertsTab")));
        m_screen.click(m_screen.find(QStringLiteral("refresh")));
        // The old alerts stay on show with this mark; a failed fetch must not look like an empty
        // list.
        QTRY_VERIFY(m_screen.find(QStringLiteral("staleAlerts")));
        m_screen.shoot(QStringLiteral("monitor-stale"));

        // Disabled: the monitor, once refreshed, has nothing, and never says "All systems secure".
        m_router->go(QStringLiteral("/addons"));
        // Disable is offered because the failed fetch did not take the add-on out of its enabled
        // state.
        QTRY_VERIFY(m_screen.find(QStringLiteral("disable"), card(QStringLiteral("wazuh-siem"))));
        m_screen.click(m_screen.find(QStringLiteral("disable"), card(QStringLiteral("wazuh-siem"))));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("stateLabel"), card(QStringLiteral("wazuh-siem"))), QStringLiteral("Disabled"));
        // With the add-on disabled its card no longer leads to the monitor, so the test goes to
        // the page by its location.
        QVERIFY(!m_screen.find(QStringLiteral("openMonitor"), card(QStringLiteral("wazuh-siem"))));
        // The click left the pointer over the card; moved to the bottom edge, it does not hover
        // over anything in the middle of the next page.
        QTest::mouseMove(m_window, QPoint(m_window->width() / 2, m_window->height() - 10));
        m_router->go(QStringLiteral("/addons/wazuh"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("alertsEmpty")));
        QCOMPARE(m_screen.textOf(QStringLiteral("alertsEmptyTitle")), QStringLiteral("No recent alerts"));
        // An empty list from a disabled monitor says nothing about security, so the reassuring
        // text would be wrong here.
        QVERIFY(m_screen.textOf(QStringLiteral("alertsEmptyDetail")) != QStringLiteral("All systems secure"));
        // Gives the page half a second to settle before the shot is taken.
        QTest::qWait(500);
        m_screen.shoot(QStringLiteral("monitor-empty"));

        // An id the registry does not hold.
        m_router->go(QStringLiteral("/settings/addons/config/nothing-here"));
        // The route accepts any id, so the page itself has to deal with an unknown one: it opens
        // with a general title and this message instead of a form.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notFound")), QStringLiteral("Addon not found"));
        // Looked up inside the configuration page, so that a "title" elsewhere in the window is
        // not picked up.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("title"), m_screen.find(QStringLiteral("addonConfigurationScreen"))), QStringLiteral("Addon Configuration"));
        m_screen.shoot(QStringLiteral("config-not-found"));

        // The password was typed, saved and used to log in during this walk, and none of that may
        // have written it to the log.
        QVERIFY(!log.anyContains(kWazuhPassword));
    }
};

QTEST_MAIN(TestAddonsScreens)
#include "test_addons_screens.moc"
