// The add-on screens in the application's root view under a real X server (Xvfb, xcb), used as a
// person would: install, a failing enable in the banner, the configuration form with its "Required"
// marks and masked password, "Save & Enable" against a loopback fake of the security server, and the
// monitor's alerts and agents, fresh and after a failed fetch. Shots land in build/screenshots/addons-*.png.
#include "quick_items.h"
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

class TestAddonsScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPreferencesFolder> m_folder;
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    std::unique_ptr<AddonLocalDataSource> m_dataSource;
    std::unique_ptr<AddonRepositoryImpl> m_repository;
    AddonsNotifier* m_holder = nullptr;
    std::shared_ptr<WazuhAddon> m_monitor;
    SettingsService m_settings;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    QDir m_out;

    void shoot(const QString& name)
    {
        QTest::qWait(500);
        const QImage image = m_window->grabWindow();
        const QString path = m_out.filePath(QStringLiteral("addons-") + name + QStringLiteral(".png"));
        if (!image.save(path))
            qWarning("could not write %s", qPrintable(path));
    }

    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const
    {
        return visibleItem(under ? under : m_window->contentItem(), name);
    }
    QQuickItem* card(const QString& id) const { return find(QStringLiteral("addon_card_") + id); }
    QQuickItem* field(const QString& key) const { return find(QStringLiteral("input"), find(QStringLiteral("field_") + key)); }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        QTest::qWait(50);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void type(QQuickItem* input, const QString& text)
    {
        QVERIFY(input);
        click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        QTest::keySequence(m_window, QKeySequence::SelectAll);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    QString textOf(const QString& name, QQuickItem* under = nullptr) const
    {
        QQuickItem* item = find(name, under);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        LoggerService::instance().setConsoleEnabled(false);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        m_folder = std::make_unique<TempPreferencesFolder>();
        awaitTask(StorageService::instance().init());
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        SecureStorageService::instance().init(std::make_unique<FakeSecretStore>(m_keys));
        serviceLocator().registerInstance(SecureStorageService::instance());

        m_dataSource = std::make_unique<AddonLocalDataSource>(StorageService::instance(), SecureStorageService::instance());
        m_repository = std::make_unique<AddonRepositoryImpl>(*m_dataSource);
        AddonRegistry::instance().registerAddon(std::make_shared<CustomHttpMcpAddon>(CustomHttpMcpAddon::exampleManifest()));
        m_monitor = std::make_shared<WazuhAddon>();
        AddonRegistry::instance().registerAddon(m_monitor);
        m_holder = new AddonsNotifier(AddonRegistry::instance(), [this]() -> AddonRepository& { return *m_repository; },
                                      LoggerService::instance(), this);
        QmlInstance<AddonsNotifier>::install(m_holder);

        m_language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->resize(1280, 900);
    }

    // The pages go before the holder they read.
    void cleanupTestCase() { delete m_engine; }

    void addonsAsAPersonUsesThem()
    {
        FakeWazuhServer fake;
        // Alerts of the last hours, so the times read as they would.
        const QDateTime now = QDateTime::currentDateTimeUtc();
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
        LogCapture log;

        m_router->go(QStringLiteral("/addons"));
        QTRY_VERIFY(find(QStringLiteral("addonsScreen")));
        QTRY_VERIFY(card(QStringLiteral("wazuh-siem")));
        QCOMPARE(textOf(QStringLiteral("subtitle"), card(QStringLiteral("wazuh-siem"))), QStringLiteral("wazuh-siem • v0.1.0"));
        QCOMPARE(textOf(QStringLiteral("stateLabel"), card(QStringLiteral("custom-http-mcp"))), QStringLiteral("Not Installed"));
        QVERIFY(!find(QStringLiteral("configure"), card(QStringLiteral("wazuh-siem"))));
        shoot(QStringLiteral("list"));

        // The MCP add-on without an address: its enable fails into the banner.
        click(find(QStringLiteral("install"), card(QStringLiteral("custom-http-mcp"))));
        QTRY_COMPARE(textOf(QStringLiteral("stateLabel"), card(QStringLiteral("custom-http-mcp"))), QStringLiteral("Installed"));
        click(find(QStringLiteral("enable"), card(QStringLiteral("custom-http-mcp"))));
        QTRY_COMPARE(textOf(QStringLiteral("errorText")), QStringLiteral("Bad state: Missing server URL configuration"));
        QTRY_COMPARE(textOf(QStringLiteral("stateLabel"), card(QStringLiteral("custom-http-mcp"))), QStringLiteral("Error"));
        QVERIFY(find(QStringLiteral("uninstall"), card(QStringLiteral("custom-http-mcp"))));
        QVERIFY(!find(QStringLiteral("enable"), card(QStringLiteral("custom-http-mcp"))));
        shoot(QStringLiteral("error"));
        click(find(QStringLiteral("dismiss")));
        QTRY_VERIFY(!find(QStringLiteral("errorBanner")));

        // The monitor: install, then its form.
        click(find(QStringLiteral("install"), card(QStringLiteral("wazuh-siem"))));
        QTRY_VERIFY(find(QStringLiteral("configure"), card(QStringLiteral("wazuh-siem"))));
        click(find(QStringLiteral("configure"), card(QStringLiteral("wazuh-siem"))));
        QTRY_VERIFY(find(QStringLiteral("addonConfigurationScreen")));
        QTRY_COMPARE(textOf(QStringLiteral("title")), QStringLiteral("Configure Wazuh Security Monitor"));
        QTRY_VERIFY(field(QStringLiteral("polling_interval")));
        QCOMPARE(field(QStringLiteral("polling_interval"))->property("text").toString(), QStringLiteral("60"));
        QVERIFY(find(QStringLiteral("saveAndEnable")));
        click(find(QStringLiteral("save")));
        QTRY_COMPARE(textOf(QStringLiteral("error"), find(QStringLiteral("field_api_url"))), QStringLiteral("Required"));
        QCOMPARE(textOf(QStringLiteral("error"), find(QStringLiteral("field_password"))), QStringLiteral("Required"));
        QVERIFY(!find(QStringLiteral("error"), find(QStringLiteral("field_polling_interval"))));
        shoot(QStringLiteral("config-required"));

        type(field(QStringLiteral("api_url")), fake.server.baseUrl());
        type(field(QStringLiteral("username")), kWazuhUser);
        type(field(QStringLiteral("password")), kWazuhPassword);
        QCOMPARE(field(QStringLiteral("password"))->property("echoMode").toInt(), 2);  // TextInput.Password
        shoot(QStringLiteral("config-filled"));
        click(find(QStringLiteral("saveAndEnable")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("addonsScreen")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("stateLabel"), card(QStringLiteral("wazuh-siem"))), QStringLiteral("Enabled"), 10000);
        QVERIFY(find(QStringLiteral("openMonitor"), card(QStringLiteral("wazuh-siem"))));
        QVERIFY(find(QStringLiteral("disable"), card(QStringLiteral("wazuh-siem"))));
        QVERIFY(!find(QStringLiteral("errorBanner")));
        QCOMPARE(m_keys->values.value(QStringLiteral("addon_secrets_wazuh-siem")),
                 QStringLiteral("{\"password\":\"%1\"}").arg(kWazuhPassword));
        QVERIFY(!StorageService::instance().getString(QStringLiteral("addons_addon_config_wazuh-siem"))->contains(kWazuhPassword));
        shoot(QStringLiteral("enabled"));

        click(find(QStringLiteral("openMonitor"), card(QStringLiteral("wazuh-siem"))));
        QTRY_VERIFY(find(QStringLiteral("wazuhMonitorScreen")));
        QTRY_VERIFY(find(QStringLiteral("alertCard")));
        QCOMPARE(textOf(QStringLiteral("levelClass"), find(QStringLiteral("alertCard"))), QStringLiteral("CRITICAL"));
        QCOMPARE(textOf(QStringLiteral("timeAgo"), find(QStringLiteral("alertCard"))), QStringLiteral("Just now"));
        QCOMPARE(textOf(QStringLiteral("mitre"), find(QStringLiteral("alertCard"))), QStringLiteral("MITRE: [T1110]"));
        shoot(QStringLiteral("monitor-alerts"));
        click(find(QStringLiteral("agentsTab")));
        QTRY_VERIFY(find(QStringLiteral("agentCard")));
        QCOMPARE(textOf(QStringLiteral("status"), find(QStringLiteral("agentCard"))), QStringLiteral("ACTIVE"));
        shoot(QStringLiteral("monitor-agents"));

        // The server stops answering for alerts: the list stays, marked as an older one.
        fake.alertsStatus = 404;
        QVERIFY(m_monitor->pollNow());
        QTRY_VERIFY(m_monitor->lastAlertsFetchFailed());
        click(find(QStringLiteral("alertsTab")));
        click(find(QStringLiteral("refresh")));
        QTRY_VERIFY(find(QStringLiteral("staleAlerts")));
        shoot(QStringLiteral("monitor-stale"));

        // Disabled: the monitor, once refreshed, has nothing, and never says "All systems secure".
        m_router->go(QStringLiteral("/addons"));
        QTRY_VERIFY(find(QStringLiteral("disable"), card(QStringLiteral("wazuh-siem"))));
        click(find(QStringLiteral("disable"), card(QStringLiteral("wazuh-siem"))));
        QTRY_COMPARE(textOf(QStringLiteral("stateLabel"), card(QStringLiteral("wazuh-siem"))), QStringLiteral("Disabled"));
        QVERIFY(!find(QStringLiteral("openMonitor"), card(QStringLiteral("wazuh-siem"))));
        QTest::mouseMove(m_window, QPoint(m_window->width() / 2, m_window->height() - 10));
        m_router->go(QStringLiteral("/addons/wazuh"));
        QTRY_VERIFY(find(QStringLiteral("alertsEmpty")));
        QCOMPARE(textOf(QStringLiteral("alertsEmptyTitle")), QStringLiteral("No recent alerts"));
        QVERIFY(textOf(QStringLiteral("alertsEmptyDetail")) != QStringLiteral("All systems secure"));
        QTest::qWait(500);
        shoot(QStringLiteral("monitor-empty"));

        // An id the registry does not hold.
        m_router->go(QStringLiteral("/settings/addons/config/nothing-here"));
        QTRY_COMPARE(textOf(QStringLiteral("notFound")), QStringLiteral("Addon not found"));
        QTRY_COMPARE(textOf(QStringLiteral("title"), find(QStringLiteral("addonConfigurationScreen"))), QStringLiteral("Addon Configuration"));
        shoot(QStringLiteral("config-not-found"));

        QVERIFY(!log.anyContains(kWazuhPassword));
    }
};

QTEST_MAIN(TestAddonsScreens)
#include "test_addons_screens.moc"
