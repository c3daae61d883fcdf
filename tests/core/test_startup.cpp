/*
 * Runs the whole start-up sequence once against a temporary preferences folder and checks what it
 * leaves in the process-wide registry. A callback notes step names as they finish, a log capture
 * collects the messages, and a zero timer samples progress in between. The later checks read this
 * one result, and their order matters: asking whether a service is built leaves it alone, but
 * looking it up builds it. Checks that a service is still unbuilt therefore come before its first
 * lookup.
 */
#include "core/logging/logger_service.h"
#include "core/services/environment_service.h"
#include "core/services/error_handler_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/analytics_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/mcp_installer_service.h"
#include "core/services/mcp_marketplace_service.h"
#include "core/services/mcp_registry_service.h"
#include "features/addons/data/addon_local_data_source.h"
#include "features/addons/data/addon_repository.h"
#include "features/addons/data/custom_http_mcp_addon.h"
#include "features/addons/data/wazuh_addon.h"
#include "core/services/cache_service.h"
#include "core/services/http_service.h"
#include "core/services/settings_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/storage_service.h"
#include "core/services/update_service.h"
#include "composition/initialize_services.h"
#include "features/chat/data/datasources/summary_data_source.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/team/data/services/employees_service.h"
#include "features/team/data/services/organization_service.h"
#include "await_task.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>

using namespace zarn;
using zarn::test::LogCapture;
using zarn::test::TempPreferencesFolder;

// Start-up runs once per process, so this executable holds its one run.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servicesStartInOrder()
    {
        TempPreferencesFolder folder;
        // Capture must be in place before start-up, because the messages compared below are logged
        // while it runs.
        LogCapture capture;
        // awaitTask keeps the awaiting frame alive until the task ends (a coroutine lambda called as a
        // temporary would be resumed after its captures are gone).
        std::exception_ptr failure;
        // Each step is announced once it is done, its service registered by then (the first
        // navigation starts when the secure store's step is announced).
        QStringList announced;
        bool secureStoreRegistered = false;
        // The callback refers to locals of this function, which is sound because awaitTask returns
        // only after the run has ended.
        const auto afterStep = [&](const QString& step) {
            announced << step;
            // Sampled inside the callback, since a check after the run could not tell at which
            // step the registration happened.
            if (step == QLatin1String("SecureStorageService"))
                secureStoreRegistered = serviceLocator().isRegistered<SecureStorageService>();
        };
        // The event loop gets a turn between steps, also between steps that never wait: an event
        // posted before start-up is handled once the first step is done.
        QStringList doneAtFirstTurn{QStringLiteral("<not handled>")};
        // The timer fires at the first turn of the event loop and copies the list as it then
        // stands. If the loop turned only after the whole run, the copy would hold all the steps;
        // if it did not turn at all, the marker text would remain. The expected copy holds
        // EnvironmentService alone.
        QTimer::singleShot(0, [&] { doneAtFirstTurn = announced; });
        try {
            test::awaitTask(initializeServices(afterStep), 10000);
        } catch (...) {
            // Keeping the exception turns a failed start-up into a failed check below instead of
            // letting it leave the test slot.
            failure = std::current_exception();
        }
        // Comes first because the later lookups assume a completed run; a failed QVERIFY returns
        // from the function at once.
        QVERIFY(!failure);
        QStringList stepNames;
        for (const StartupStep& step : startupSteps())
            stepNames << step.name;
        // Comparing whole lists catches a step that was skipped, announced twice or announced out
        // of turn.
        QCOMPARE(announced, stepNames);
        QCOMPARE(doneAtFirstTurn, QStringList{QStringLiteral("EnvironmentService")});
        QVERIFY(secureStoreRegistered);

        // The comparison above takes its names from the step table itself, so reordering that
        // table would pass there. This list is written out by hand and fixes the order, along with
        // messages logged inside steps. Note that the "all services" message and Finish come
        // before the add-on steps. A step added, renamed or moved must be changed here too, and
        // the skipped MCP lines hold only where no API keys are configured.
        const QStringList expected{
            QStringLiteral("Start-up step done: EnvironmentService"),
            QStringLiteral("Start-up step done: LoggerService"),
            QStringLiteral("Start-up step done: ErrorHandlerService"),
            QStringLiteral("Start-up step done: StorageService"),
            QStringLiteral("Start-up step done: SecureStorageService"),
            QStringLiteral("Start-up step done: SettingsService"),
            QStringLiteral("UpdateService: Initialized successfully"),
            QStringLiteral("Start-up step done: UpdateService"),
            QStringLiteral("Start-up step done: OrganizationService"),
            QStringLiteral("Start-up step done: EmployeesService"),
            QStringLiteral("Start-up step done: FilesService"),
            QStringLiteral("Start-up step done: ProjectsService"),
            QStringLiteral("Start-up step done: TasksService"),
            QStringLiteral("Start-up step done: CacheService"),
            QStringLiteral("Start-up step done: HttpService"),
            QStringLiteral("Start-up step done: SummaryDataSource"),
            QStringLiteral("Analytics disabled"),
            QStringLiteral("Start-up step done: AnalyticsService"),
            QStringLiteral("Start-up step done: MultiMcpService"),
            QStringLiteral("Start-up step done: BundledMcpService"),
            QStringLiteral("Start-up step done: McpInstallerService"),
            QStringLiteral("Start-up step done: McpRegistryService"),
            QStringLiteral("Start-up step done: McpMarketplaceService"),
            QStringLiteral("⚠ API keys not configured - skipping MCP auto-initialization"),
            QStringLiteral("MCP servers will be initialized after onboarding"),
            QStringLiteral("Start-up step done: McpAutoStart"),
            QStringLiteral("✓ All services initialized successfully"),
            QStringLiteral("Start-up step done: Finish"),
            QStringLiteral("Start-up step done: AddonRegistry"),
            QStringLiteral("Start-up step done: AddonStorage"),
            QStringLiteral("Start-up step done: ExampleMcpAddon"),
            QStringLiteral("Start-up step done: WazuhAddon"),
            QStringLiteral("Start-up step done: RestoreAddons"),
        };
        // Messages outside the list are ignored, so services may log more without breaking the
        // test. Repeats are kept, though: a listed message logged twice makes the lists differ.
        QStringList seen;
        for (const QString& message : capture.messages())
            if (expected.contains(message))
                seen << message;
        QCOMPARE(seen, expected);

        // Start-up built the core services in the registry.
        QVERIFY(serviceLocator().isBuilt<EnvironmentService>());
        QVERIFY(serviceLocator().isBuilt<LoggerService>());
        QVERIFY(serviceLocator().isBuilt<ErrorHandlerService>());
        QVERIFY(serviceLocator().isBuilt<StorageService>());
        QVERIFY(serviceLocator().isBuilt<SecureStorageService>());
        QVERIFY(serviceLocator().isBuilt<SettingsService>());
        // The lookup cannot create the service at this point, as the line above has shown it to be
        // built; it reads the state start-up left.
        QVERIFY(serviceLocator().get<SettingsService>().isInitialized());
        QVERIFY(serviceLocator().isBuilt<MultiMcpService>());
        QVERIFY(serviceLocator().isBuilt<UpdateService>());
        QVERIFY(serviceLocator().get<UpdateService>().isInitialized());
        QVERIFY(serviceLocator().isBuilt<CacheService>());
        QVERIFY(serviceLocator().isBuilt<HttpService>());
        QVERIFY(serviceLocator().isBuilt<AnalyticsService>());
        // Built lazily, on the first summary.
        QVERIFY(serviceLocator().isRegistered<SummaryDataSource>());
        // Its step is announced as done all the same: for a lazy service, a finished step means
        // registered, not built.
        QVERIFY(!serviceLocator().isBuilt<SummaryDataSource>());
        // The projects and tasks clients too, each over the one HTTP client.
        QVERIFY(serviceLocator().isRegistered<ProjectsService>());
        QVERIFY(!serviceLocator().isBuilt<ProjectsService>());
        QVERIFY(serviceLocator().isRegistered<TasksService>());
        QVERIFY(!serviceLocator().isBuilt<TasksService>());
        // The first lookup builds the service and the second must return the same address. The
        // unbuilt check above would fail if it were moved below this line.
        QCOMPARE(&serviceLocator().get<ProjectsService>(), &serviceLocator().get<ProjectsService>());
        QVERIFY(serviceLocator().isBuilt<ProjectsService>());
        // The organization, employees and files clients: registered, built on first lookup.
        QVERIFY(serviceLocator().isRegistered<OrganizationService>());
        QVERIFY(!serviceLocator().isBuilt<OrganizationService>());
        QVERIFY(serviceLocator().isRegistered<EmployeesService>());
        QVERIFY(!serviceLocator().isBuilt<EmployeesService>());
        QVERIFY(serviceLocator().isRegistered<FilesService>());
        QVERIFY(!serviceLocator().isBuilt<FilesService>());
        // Only the employees client is looked up here; the organization and files clients are
        // checked for registration alone and stay unbuilt.
        QCOMPARE(&serviceLocator().get<EmployeesService>(), &serviceLocator().get<EmployeesService>());
        QVERIFY(serviceLocator().isBuilt<EmployeesService>());
        QVERIFY(serviceLocator().get<HttpService>().isInitialized());
        // The client must have taken its address from the settings, which is why the
        // SettingsService step has to run before the HttpService one.
        QCOMPARE(serviceLocator().get<HttpService>().client().baseUrl(), serviceLocator().get<SettingsService>().zarnBackendUrl());

        // The MCP services: the registry service is built only by the auto-start, which had no keys.
        QVERIFY(serviceLocator().isBuilt<BundledMcpService>());
        QVERIFY(serviceLocator().isRegistered<McpRegistryService>());
        QVERIFY(!serviceLocator().isBuilt<McpRegistryService>());
        // The installer and the catalogue client are lazy too.
        QVERIFY(serviceLocator().isRegistered<McpInstallerService>());
        QVERIFY(!serviceLocator().isBuilt<McpInstallerService>());
        QVERIFY(serviceLocator().isRegistered<McpMarketplaceService>());
        QVERIFY(!serviceLocator().isBuilt<McpMarketplaceService>());
        // Together with the unbuilt registry service, the absence of this message shows that the
        // auto-start left before reading any servers.
        QVERIFY(!capture.contains(QStringLiteral("Reloading MCP servers from registry...")));
        // The example add-on is registered, not installed.
        QVERIFY(serviceLocator().isBuilt<AddonRegistry>());
        const std::shared_ptr<Addon> example = serviceLocator().get<AddonRegistry>().getAddon(QStringLiteral("custom-http-mcp"));
        // The pointer is checked before use, because an unknown id would otherwise be dereferenced
        // on the next line.
        QVERIFY(example);
        QCOMPARE(example->state(), AddonState::notInstalled);
        QCOMPARE(example->manifest(), CustomHttpMcpAddon::exampleManifest());
        // The second add-on follows the same rule: start-up makes it known with its manifest but
        // does not install it.
        const std::shared_ptr<Addon> monitor = serviceLocator().get<AddonRegistry>().getAddon(QStringLiteral("wazuh-siem"));
        QVERIFY(monitor);
        QCOMPARE(monitor->state(), AddonState::notInstalled);
        QCOMPARE(monitor->manifest(), WazuhAddon::wazuhManifest());
        QVERIFY(serviceLocator().isRegistered<AddonLocalDataSource>());
        QVERIFY(serviceLocator().isRegistered<AddonRepository>());

        // A second run is refused.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, test::awaitTask(initializeServices()));
    }
};

// Supplies a core application without a GUI, whose event loop the zero timer and the awaited tasks
// depend on.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
