#include "composition/initialize_services.h"

#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/services/environment_service.h"
#include "core/services/error_handler_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/analytics_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/cache_service.h"
#include "core/services/http_service.h"
#include "core/services/mcp_installer_service.h"
#include "core/services/mcp_marketplace_service.h"
#include "core/services/mcp_registry_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/services/update_service.h"
#include "core/startup/mcp_auto_start.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "core/utils/fire_and_forget.h"
#include "features/addons/data/addon_local_data_source.h"
#include "features/addons/data/addon_repository_impl.h"
#include "features/addons/data/addon_restore.h"
#include "features/addons/data/built_in_addons.h"
#include "features/addons/data/custom_http_mcp_addon.h"
#include "features/addons/data/wazuh_addon.h"
#include "features/chat/data/datasources/summary_data_source.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/presentation/state/project_list_changes.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/team/data/services/employees_service.h"
#include "features/team/data/services/organization_service.h"

#include <QCoroTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zarn {

namespace {

QCoro::Task<> loadEnvironment()
{
    auto& environment = serviceLocator().get<EnvironmentService>();
    environment.init();
    co_return;
}

QCoro::Task<> initializeLogger()
{
    auto& logger = serviceLocator().get<LoggerService>();
    logger.init(serviceLocator().get<EnvironmentService>());
    co_return;
}

QCoro::Task<> initializeErrorCapture()
{
    auto& errors = serviceLocator().get<ErrorHandlerService>();
    errors.initialize();
    co_return;
}

QCoro::Task<> initializeStorage()
{
    auto& storage = serviceLocator().get<StorageService>();
    co_await storage.init();
}

// The auto-start's read of both keys, begun with the secure store and awaited at the auto-start's
// place: the onboarding gate reads the same keys from that moment on, and reads of a key under way
// share one keyring request. With both keys, the Node.js check follows at once; when the shipped
// servers were prepared at an earlier start, it runs beside the reads.
struct AutoStartKeys {
    std::optional<QCoro::Task<StoredApiKeys>> read;
};

QCoro::Task<> initializeSecureStorage(std::shared_ptr<AutoStartKeys> autoStartKeys)
{
    auto& secureStorage = serviceLocator().get<SecureStorageService>();
    // The entry binds it earlier, to start the store's work ahead of the first read.
    if (!secureStorage.isInitialized())
        secureStorage.init();
    // The shipped-servers service, built at its own step, or before when the key read begun here
    // asks it for Node.js first.
    serviceLocator().registerLazy<BundledMcpService>([] {
        return std::make_unique<BundledMcpService>(serviceLocator().get<LoggerService>(), serviceLocator().get<StorageService>(),
                                                   serviceLocator().get<SecureStorageService>());
    });
    const NodeCheck nodeCheck = BundledMcpService::preparedBefore(serviceLocator().get<StorageService>()) ? NodeCheck::BesideTheKeyReads : NodeCheck::AfterBothKeys;
    autoStartKeys->read.emplace(readApiKeysCheckingNode(secureStorage, [] { return serviceLocator().get<BundledMcpService>().isNodeAvailable(); }, nodeCheck));
    co_return;
}

QCoro::Task<> initializeSettings()
{
    auto& settings = serviceLocator().get<SettingsService>();
    co_await settings.init();
}

// Step 7: points the platform's updater at the feed; failures are the service's own to log.
QCoro::Task<> initializeUpdates()
{
    auto& updates = serviceLocator().get<UpdateService>();
    co_await updates.init();
}

// The backend's organization, employees and files clients, built on their first lookup over the shared
// HTTP client, like the projects clients below.
QCoro::Task<> registerOrganizationService()
{
    serviceLocator().registerLazy<OrganizationService>(
        [] { return std::make_unique<OrganizationService>(serviceLocator().get<HttpService>()); });
    co_return;
}

QCoro::Task<> registerEmployeesService()
{
    serviceLocator().registerLazy<EmployeesService>([] { return std::make_unique<EmployeesService>(serviceLocator().get<HttpService>()); });
    co_return;
}

QCoro::Task<> registerFilesService()
{
    serviceLocator().registerLazy<FilesService>([] { return std::make_unique<FilesService>(); });
    co_return;
}

// The backend's projects and tasks clients, built on their first lookup over the shared HTTP client
// (which start-up initialises a few steps later, before any screen asks).
QCoro::Task<> registerProjectsService()
{
    serviceLocator().registerLazy<ProjectsService>([] { return std::make_unique<ProjectsService>(serviceLocator().get<HttpService>()); });
    // The word that projects changed, for the lists open; never destroyed: a list may still let go of it
    // during the process's exit.
    serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); }, AtExit::Keep);
    co_return;
}

QCoro::Task<> registerTasksService()
{
    serviceLocator().registerLazy<TasksService>([] { return std::make_unique<TasksService>(serviceLocator().get<HttpService>()); });
    co_return;
}

// Step 10: entries kept in the preferences by older versions move into files; expired entries go.
QCoro::Task<> registerCache()
{
    auto& cache = serviceLocator().get<CacheService>();
    co_await cache.init();
}

// Step 11: the shared HTTP client, its base address from the settings.
QCoro::Task<> initializeHttp()
{
    auto& http = serviceLocator().get<HttpService>();
    http.init();
    co_return;
}

// Step 13.
// Step 12: the summary data source, built on first use. The model API host is a setting: the variable
// ZARN_GEMINI_API_URL ("scheme://host:port") points every model request elsewhere (tests, staging).
QCoro::Task<> registerSummaryDataSource()
{
    const QString endpoint = qEnvironmentVariable("ZARN_GEMINI_API_URL");
    if (!endpoint.isEmpty())
        GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(endpoint));
    serviceLocator().registerLazy<SummaryDataSource>([] { return SummaryDataSource::fromServices(); });
    co_return;
}

QCoro::Task<> initializeAnalytics()
{
    auto& analytics = serviceLocator().get<AnalyticsService>();
    co_await analytics.init();
}

// Step 14: loads the stored MCP configuration; connects nothing. The built-in servers are known first.
QCoro::Task<> initializeMultiMcp()
{
    registerBuiltInServers();
    auto& mcp = serviceLocator().get<MultiMcpService>();
    co_await mcp.init();
}

QCoro::Task<> registerBundledMcp()
{
    (void)serviceLocator().get<BundledMcpService>();
    co_return;
}

// The package installer, built on its first use.
QCoro::Task<> registerMcpInstaller()
{
    serviceLocator().registerLazy<McpInstallerService>(
        [] { return std::make_unique<McpInstallerService>(serviceLocator().get<LoggerService>()); });
    co_return;
}

// The catalogue client, built on its first use, over the shared HTTP client.
QCoro::Task<> registerMcpMarketplace()
{
    serviceLocator().registerLazy<McpMarketplaceService>([] {
        return std::make_unique<McpMarketplaceService>(serviceLocator().get<LoggerService>(), serviceLocator().get<HttpService>().client(),
                                                       serviceLocator().get<EnvironmentService>());
    });
    co_return;
}

// The registry of installed servers is built on its first use: at start only when the auto-start runs.
QCoro::Task<> registerMcpRegistry()
{
    serviceLocator().registerLazy<McpRegistryService>([] {
        return std::make_unique<McpRegistryService>(serviceLocator().get<LoggerService>(), serviceLocator().get<BundledMcpService>(),
                                                    serviceLocator().get<SecureStorageService>());
    });
    co_return;
}

QCoro::Task<> autoStartMcp(std::shared_ptr<AutoStartKeys> autoStartKeys)
{
    McpAutoStartSteps steps = McpAutoStartSteps::from(serviceLocator().get<BundledMcpService>(), []() -> McpRegistryService& {
        return serviceLocator().get<McpRegistryService>();
    });
    QCoro::Task<StoredApiKeys> keys = autoStartKeys->read ? std::move(*autoStartKeys->read) : readApiKeys(serviceLocator().get<SecureStorageService>());
    autoStartKeys->read.reset();
    co_await autoStartMcpServers(std::move(keys), std::move(steps));
}

QCoro::Task<> finish()
{
    serviceLocator().get<LoggerService>().info(QStringLiteral("✓ All services initialized successfully"));
    serviceLocator().get<AnalyticsService>().logAppOpen();
    co_return;
}

QCoro::Task<> registerAddonRegistry()
{
    (void)serviceLocator().get<AddonRegistry>();
    co_return;
}

// Registered only: installing, configuring and enabling belong to the add-on screens.
QCoro::Task<> registerExampleMcpAddon()
{
    try {
        serviceLocator().get<AddonRegistry>().registerAddon(makeBuiltInAddon(QString::fromLatin1(CustomHttpMcpAddon::kServerId)));
    } catch (...) {
        serviceLocator().get<LoggerService>().warning(QStringLiteral("Failed to register example MCP addon: ")
                                          + exceptionText(std::current_exception()));
    }
    co_return;
}

// Entries 23 and 24: the add-ons' storage, built on first use.
QCoro::Task<> registerAddonStorage()
{
    serviceLocator().registerLazy<AddonLocalDataSource>([] {
        return std::make_unique<AddonLocalDataSource>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>());
    });
    serviceLocator().registerLazy<AddonRepository>(
        [] { return std::make_unique<AddonRepositoryImpl>(serviceLocator().get<AddonLocalDataSource>()); });
    co_return;
}

QCoro::Task<> registerWazuhAddon()
{
    try {
        serviceLocator().get<AddonRegistry>().registerAddon(makeBuiltInAddon(QString::fromLatin1(WazuhAddon::kId)));
    } catch (...) {
        serviceLocator().get<LoggerService>().warning(QStringLiteral("Failed to register Wazuh addon: ") + exceptionText(std::current_exception()));
    }
    co_return;
}

// The add-ons come back as the user left them (configuration, state; enabled ones are enabled again)
// in the background: start-up does not wait for a server.
QCoro::Task<> restoreAddons()
{
    fireAndForget(restoreStoredAddons(serviceLocator().get<AddonRegistry>(), serviceLocator().get<AddonRepository>(), serviceLocator().get<LoggerService>()));
    co_return;
}

}  // namespace

std::vector<StartupStep> startupSteps()
{
    auto autoStartKeys = std::make_shared<AutoStartKeys>();
    return {
        {QStringLiteral("EnvironmentService"), loadEnvironment},
        {QStringLiteral("LoggerService"), initializeLogger},
        {QStringLiteral("ErrorHandlerService"), initializeErrorCapture},
        {QStringLiteral("StorageService"), initializeStorage},
        {QStringLiteral("SecureStorageService"), [autoStartKeys] { return initializeSecureStorage(autoStartKeys); }},
        {QStringLiteral("SettingsService"), initializeSettings},
        // Firebase has no Linux part.
        {QStringLiteral("UpdateService"), initializeUpdates},
        {QStringLiteral("OrganizationService"), registerOrganizationService},
        {QStringLiteral("EmployeesService"), registerEmployeesService},
        {QStringLiteral("FilesService"), registerFilesService},
        {QStringLiteral("ProjectsService"), registerProjectsService},
        {QStringLiteral("TasksService"), registerTasksService},
        {QStringLiteral("CacheService"), registerCache},
        {QStringLiteral("HttpService"), initializeHttp},
        {QStringLiteral("SummaryDataSource"), registerSummaryDataSource},
        {QStringLiteral("AnalyticsService"), initializeAnalytics},
        {QStringLiteral("MultiMcpService"), initializeMultiMcp},
        {QStringLiteral("BundledMcpService"), registerBundledMcp},
        {QStringLiteral("McpInstallerService"), registerMcpInstaller},
        {QStringLiteral("McpRegistryService"), registerMcpRegistry},
        {QStringLiteral("McpMarketplaceService"), registerMcpMarketplace},
        {QStringLiteral("McpAutoStart"), [autoStartKeys] { return autoStartMcp(autoStartKeys); }},
        {QStringLiteral("Finish"), finish},
        {QStringLiteral("AddonRegistry"), registerAddonRegistry},
        {QStringLiteral("AddonStorage"), registerAddonStorage},
        {QStringLiteral("ExampleMcpAddon"), registerExampleMcpAddon},
        {QStringLiteral("WazuhAddon"), registerWazuhAddon},
        {QStringLiteral("RestoreAddons"), restoreAddons},
    };
}

QCoro::Task<> initializeServices(std::function<void(const QString& step)> afterStep)
{
    static bool started = false;
    if (started)
        throw std::logic_error("initializeServices runs once per process");
    started = true;

    // Steps that finish before the logger exists are reported as soon as it does.
    QStringList unreported;
    for (const StartupStep& step : startupSteps()) {
        co_await step.run();
        if (afterStep)
            afterStep(step.name);
        // The event loop gets a turn between steps, also after those that never wait: the QML loader
        // thread, loading the first page's types beside start-up, waits for the interface thread at
        // each QML plugin it sets up for the engine.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        unreported << step.name;
        auto& logger = serviceLocator().get<LoggerService>();
        if (!logger.isInitialized())
            continue;
        for (const QString& name : std::as_const(unreported))
            logger.debug(QStringLiteral("Start-up step done: ") + name);
        unreported.clear();
    }
}

}  // namespace zarn
