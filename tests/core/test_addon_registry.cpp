// The add-on lifecycle and registry: configuration seeding, the busy guard, failing hooks, registry
// events, and the example MCP add-on that start-up registers.
#include "core/logging/logger_service.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "features/addons/data/custom_http_mcp_addon.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// An add-on whose hooks wait until released and may fail.
class ScriptedAddon : public SystemAddonService {
public:
    using SystemAddonService::SystemAddonService;
    // The answer of validateRequirements. False makes enable() end in the error state without an
    // exception and without reaching onEnable.
    bool requirementsMet = true;
    bool failEnable = false;
    // Milliseconds onEnable waits. Above zero the add-on stays in enabling while the event loop
    // runs, which leaves room for a second call.
    int enableWaitMs = 0;
    // Hook names in call order. A hook is noted before it waits or throws, so a failing one is
    // listed as well.
    QStringList hooks;

protected:
    QCoro::Task<bool> validateRequirements() override
    {
        hooks << QStringLiteral("validateRequirements");
        co_return requirementsMet;
    }
    QCoro::Task<> onInstall() override
    {
        hooks << QStringLiteral("onInstall");
        co_return;
    }
    QCoro::Task<> onEnable() override
    {
        hooks << QStringLiteral("onEnable");
        // With a wait of 0 the hook never suspends. Otherwise the timer lives in the coroutine
        // frame across the wait and is destroyed, and so stopped, at the end of this block.
        if (enableWaitMs > 0) {
            QTimer timer;
            timer.start(enableWaitMs);
            co_await timer;
        }
        if (failEnable)
            throw AppException(QStringLiteral("the service refused"));
    }
    QCoro::Task<> onDisable() override
    {
        hooks << QStringLiteral("onDisable");
        co_return;
    }
    QCoro::Task<> onUninstall() override
    {
        hooks << QStringLiteral("onUninstall");
        co_return;
    }
};

// Builds a manifest with two fields: timeout has the default 30, url has none. The seeding test
// depends on that difference.
AddonManifest manifestOf(const QString& id)
{
    AddonManifest manifest;
    manifest.id = id;
    manifest.name = id;
    manifest.configFields = {{QStringLiteral("timeout"), QStringLiteral("Timeout"), QStringLiteral("number"), QString(), false,
                              QStringLiteral("30")},
                             {QStringLiteral("url"), QStringLiteral("URL"), QStringLiteral("url"), QString(), true, std::nullopt}};
    return manifest;
}

// Reads the first argument of each recorded emission, in the order the signal was sent.
QList<AddonState> statesOf(const QSignalSpy& spy)
{
    QList<AddonState> states;
    for (const QList<QVariant>& call : spy)
        states << call.at(0).value<AddonState>();
    return states;
}

// The registry comes from the service locator and outlives a single test. An add-on left behind
// would turn up in the next test's getAll(), where registryEvents expects an exact list.
void clearRegistry()
{
    for (const std::shared_ptr<Addon>& addon : serviceLocator().get<AddonRegistry>().getAll())
        serviceLocator().get<AddonRegistry>().unregisterAddon(addon->manifest().id);
}

}  // namespace

// Services are set up once for the whole class, while add-ons are created anew in each test. Tests
// on a bare add-on check its state, last error and hooks; tests through the registry also count
// the changed signal, because that count tells a finished operation from one that threw.
class TestAddonRegistry : public QObject {
    Q_OBJECT
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // The contents are held apart from the store that uses them: initTestCase hands this pointer
    // to a FakeSecretStore, which then belongs to SecureStorageService.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariant and statesOf takes them out as AddonState,
        // so the type is registered before the first spy exists.
        qRegisterMetaType<AddonState>();
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        m_folder = std::make_unique<TempPreferencesFolder>();
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("DEBUG_MODE=false\n"));
        awaitTask(serviceLocator().get<StorageService>().init());
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
        awaitTask(serviceLocator().get<SettingsService>().init());
    }
    // QtTest calls this after each test function and each data row, also when the test failed half
    // way.
    void cleanup() { clearRegistry(); }

    void configurationIsSeededFromDefaults()
    {
        ScriptedAddon addon(manifestOf(QStringLiteral("a")));
        // A field without a default is left out of the map: url has no entry at all, not an empty
        // one.
        QCOMPARE(addon.configuration(), QVariantMap({{QStringLiteral("timeout"), QStringLiteral("30")}}));
        QCOMPARE(addon.state(), AddonState::notInstalled);
        QCOMPARE(addon.lastError(), std::nullopt);
        awaitTask(addon.configure({{QStringLiteral("url"), QStringLiteral("http://x")}, {QStringLiteral("timeout"), QStringLiteral("5")}}));
        QCOMPARE(addon.configuration().value(QStringLiteral("timeout")).toString(), QStringLiteral("5"));
        QCOMPARE(addon.state(), AddonState::notInstalled);
    }

    void transitionsPublishTheirStates_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<AddonState>>("states");
        QTest::newRow("install") << "install" << QList<AddonState>{AddonState::installing, AddonState::installed};
        QTest::newRow("enable") << "enable" << QList<AddonState>{AddonState::enabling, AddonState::enabled};
        QTest::newRow("disable") << "disable" << QList<AddonState>{AddonState::disabling, AddonState::disabled};
        QTest::newRow("uninstall") << "uninstall" << QList<AddonState>{AddonState::uninstalling, AddonState::notInstalled};
    }
    void transitionsPublishTheirStates()
    {
        QFETCH(QString, operation);
        QFETCH(QList<AddonState>, states);
        // Each row starts from a new add-on, so enable, disable and uninstall run here with no
        // install before them. A transition therefore must not insist on a certain earlier state.
        ScriptedAddon addon(manifestOf(QStringLiteral("a")));
        QSignalSpy spy(&addon, &Addon::stateStream);
        if (operation == QLatin1String("install"))
            awaitTask(addon.install());
        else if (operation == QLatin1String("enable"))
            awaitTask(addon.enable());
        else if (operation == QLatin1String("disable"))
            awaitTask(addon.disable());
        else
            awaitTask(addon.uninstall());
        // The whole list is compared, so an extra or repeated state fails as well as a missing
        // one.
        QCOMPARE(statesOf(spy), states);
        QVERIFY(!addon.isBusy());
    }

    void secondTransitionWhileBusyFails()
    {
        auto addon = std::make_shared<ScriptedAddon>(manifestOf(QStringLiteral("slow")));
        addon->enableWaitMs = 50;
        // A QCoro task starts running when it is called, not when it is awaited. By the next line
        // the first enable is already waiting on its timer and the add-on is busy.
        QCoro::Task<> first = addon->enable();
        try {
            awaitTask(addon->enable());
            QFAIL("the second enable went through");
        } catch (const AddonStateException& e) {
            QCOMPARE(e.toString(), QStringLiteral("Bad state: Addon is busy with another transition: slow"));
        }
        // The refused call must not disturb the running one: the state is still enabling here, and
        // no error is recorded once the first call ends.
        QCOMPARE(addon->state(), AddonState::enabling);
        awaitTask(std::move(first));
        QCOMPARE(addon->state(), AddonState::enabled);
        QCOMPARE(addon->lastError(), std::nullopt);
    }

    void failingHookLeavesError()
    {
        ScriptedAddon addon(manifestOf(QStringLiteral("a")));
        addon.failEnable = true;
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(addon.enable()));
        QCOMPARE(addon.state(), AddonState::error);
        QCOMPARE(addon.lastError(), QStringLiteral("the service refused"));
        // The busy mark has to be cleared on the throwing path too, otherwise the disable() below
        // would be refused.
        QVERIFY(!addon.isBusy());
        // The last error stays through a later success.
        awaitTask(addon.disable());
        QCOMPARE(addon.lastError(), QStringLiteral("the service refused"));
    }

    void unmetRequirementsDoNotFail()
    {
        AddonRegistry& registry = serviceLocator().get<AddonRegistry>();
        auto addon = std::make_shared<ScriptedAddon>(manifestOf(QStringLiteral("a")));
        addon->requirementsMet = false;
        registry.registerAddon(addon);
        QSignalSpy events(&registry, &AddonRegistry::changed);
        // No exception comes out of this call although the add-on ends in error. The registry
        // treats it as a completed operation and emits changed once, unlike a hook that throws.
        awaitTask(registry.enableAddon(QStringLiteral("a")));
        QCOMPARE(addon->state(), AddonState::error);
        QCOMPARE(addon->lastError(), QStringLiteral("Requirements validation failed"));
        QCOMPARE(addon->hooks, QStringList{QStringLiteral("validateRequirements")});
        QCOMPARE(events.count(), 1);
    }

    void registryEvents()
    {
        AddonRegistry& registry = serviceLocator().get<AddonRegistry>();
        QSignalSpy events(&registry, &AddonRegistry::changed);
        auto first = std::make_shared<ScriptedAddon>(manifestOf(QStringLiteral("first")));
        auto second = std::make_shared<ScriptedAddon>(manifestOf(QStringLiteral("second")));
        registry.registerAddon(first);
        registry.registerAddon(second);
        // Registering again under an id replaces the add-on in its place.
        auto replacement = std::make_shared<ScriptedAddon>(manifestOf(QStringLiteral("first")));
        registry.registerAddon(replacement);
        // Two registrations and one replacement give three events; a replacement is not counted as
        // a removal plus an addition.
        QCOMPARE(events.count(), 3);
        QCOMPARE(registry.getAll(), (std::vector<std::shared_ptr<Addon>>{replacement, second}));
        QCOMPARE(registry.getAddon(QStringLiteral("second")), second);
        QCOMPARE(registry.getAddon(QStringLiteral("none")), nullptr);

        // An unknown id is ignored without an exception or an event, so the count stays at 3.
        registry.unregisterAddon(QStringLiteral("none"));
        QCOMPARE(events.count(), 3);
        // Even an empty configuration counts as a change and raises the count to 4.
        awaitTask(registry.configureAddon(QStringLiteral("second"), {}));
        QCOMPARE(events.count(), 4);

        events.clear();
        awaitTask(registry.uninstallAddon(QStringLiteral("second")));
        // Uninstalling through the registry also takes the add-on out of the list, and listeners
        // are told twice for the one call.
        QCOMPARE(events.count(), 2);
        QCOMPARE(registry.getAll(), (std::vector<std::shared_ptr<Addon>>{replacement}));
        try {
            awaitTask(registry.enableAddon(QStringLiteral("second")));
            QFAIL("an unregistered add-on was enabled");
        } catch (const AddonStateException& e) {
            QCOMPARE(e.toString(), QStringLiteral("Bad state: Addon not registered: second"));
        }
        // The failed lookup adds no event to the two from the uninstall.
        QCOMPARE(events.count(), 2);
    }

    void failedOperationEmitsNothing()
    {
        AddonRegistry& registry = serviceLocator().get<AddonRegistry>();
        auto addon = std::make_shared<ScriptedAddon>(manifestOf(QStringLiteral("a")));
        addon->failEnable = true;
        registry.registerAddon(addon);
        QSignalSpy events(&registry, &AddonRegistry::changed);
        // The exception passes through the registry to the caller, and changed is not emitted on
        // that path. Code listening to changed alone is not told of this failure.
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(registry.enableAddon(QStringLiteral("a"))));
        QCOMPARE(events.count(), 0);
    }

    void exampleMcpAddon()
    {
        auto addon = std::make_shared<CustomHttpMcpAddon>(CustomHttpMcpAddon::exampleManifest());
        QCOMPARE(addon->configuration(), QVariantMap({{QStringLiteral("timeout"), QStringLiteral("30")}}));
        QCOMPARE(addon->manifest().mcpServer->serverId, QStringLiteral("custom-http-mcp"));
        serviceLocator().get<AddonRegistry>().registerAddon(addon);

        // Without an address the transition fails in words the add-ons screen shows.
        QVERIFY_THROWS_EXCEPTION(AddonStateException, awaitTask(serviceLocator().get<AddonRegistry>().enableAddon(QStringLiteral("custom-http-mcp"))));
        // The recorded text carries the "Bad state: " prefix of AddonStateException, while the
        // plain AppException in failingHookLeavesError is recorded without any prefix.
        QCOMPARE(addon->lastError(), QStringLiteral("Bad state: Missing server URL configuration"));

        // Enabling adds its server beside the configured ones; the key leaves the stored text.
        MultiMcpService mcp(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                            serviceLocator().get<EnvironmentService>());
        // The configured server is loaded first and has to keep index 0; the add-on's server is
        // appended at index 1.
        awaitTask(mcp.loadConfiguration(QStringLiteral(R"({"servers": {"mine": {"type": "stdio", "command": "my-server"}}})")));
        auto local = std::make_shared<CustomHttpMcpAddon>(CustomHttpMcpAddon::exampleManifest(), &mcp);
        // The timeout "soon" is not a number, so the added server is expected to fall back to 30
        // seen below instead of failing the transition.
        awaitTask(local->configure({{QStringLiteral("url"), QStringLiteral("https://mcp.example.test/mcp")},
                                    {QStringLiteral("api_key"), QStringLiteral("addon-secret-0123456789")},
                                    {QStringLiteral("timeout"), QStringLiteral("soon")}}));
        // Capturing begins before enable() so that no message of the background connect can be
        // missed.
        LogCapture log;
        awaitTask(local->enable());
        QCOMPARE(local->state(), AddonState::enabled);
        QCOMPARE(mcp.servers().size(), std::size_t(2));
        QCOMPARE(mcp.servers().at(0).id(), QStringLiteral("mine"));
        const McpServerConfig& added = mcp.servers().at(1);
        QCOMPARE(added.id(), QStringLiteral("custom-http-mcp"));
        QCOMPARE(added.raw()["request"]["timeout"].get<int>(), 30);
        QVERIFY(!mcp.configurationJson()->contains(QStringLiteral("addon-secret-0123456789")));
        // The persisted text is checked with only the start of the key, so a shortened copy would
        // be found too.
        QVERIFY(!serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration"))->contains(QStringLiteral("addon-secret")));

        // Enabling started its connect in the background; disabling takes the entry out, which ends that
        // attempt, and the background step ends with it (before the service it uses goes).
        awaitTask(local->disable());
        QCOMPARE(mcp.servers().size(), std::size_t(1));
        // The message may arrive after disable() has returned. QTRY_VERIFY keeps the event loop
        // running and checks again until it appears or the time limit passes.
        QTRY_VERIFY(log.contains(QStringLiteral("Failed to connect the add-on's server custom-http-mcp")));
        awaitTask(mcp.shutdown());
    }
};

QTEST_GUILESS_MAIN(TestAddonRegistry)
#include "test_addon_registry.moc"
