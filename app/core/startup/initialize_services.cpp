/*
 * Brings up the core services one after another. startupSteps() gives the ordered list, each entry
 * a name and a coroutine, and initializeServices() awaits them in turn. The service steps set up a
 * singleton and then register it with the service locator, where later steps can find it. An
 * exception from a step ends the sequence and reaches whoever awaits initializeServices().
 */
#include "initialize_services.h"

#include "../logging/logger_service.h"
#include "../services/environment_service.h"
#include "../services/error_handler_service.h"
#include "../services/secure_storage_service.h"
#include "../services/service_locator.h"
#include "../services/settings_service.h"
#include "../services/storage_service.h"
#include "mcp_auto_start.h"

#include <stdexcept>

namespace zarn {

namespace {

QCoro::Task<> loadEnvironment()
{
    auto& environment = EnvironmentService::instance();
    environment.init();
    serviceLocator().registerInstance(environment);
    co_return;
}

QCoro::Task<> initializeLogger()
{
    auto& logger = LoggerService::instance();
    // Takes the environment service from the locator, so loadEnvironment() has to run first.
    logger.init(serviceLocator().get<EnvironmentService>());
    serviceLocator().registerInstance(logger);
    co_return;
}

QCoro::Task<> initializeErrorCapture()
{
    auto& errors = ErrorHandlerService::instance();
    errors.initialize();
    serviceLocator().registerInstance(errors);
    co_return;
}

QCoro::Task<> initializeStorage()
{
    auto& storage = StorageService::instance();
    co_await storage.init();
    // Registered after init(), so a store whose loading threw is not registered here.
    serviceLocator().registerInstance(storage);
}

QCoro::Task<> initializeSecureStorage()
{
    auto& secureStorage = SecureStorageService::instance();
    secureStorage.init();
    serviceLocator().registerInstance(secureStorage);
    co_return;
}

QCoro::Task<> initializeSettings()
{
    auto& settings = SettingsService::instance();
    co_await settings.init();
    serviceLocator().registerInstance(settings);
}

QCoro::Task<> autoStartMcp() { co_await autoStartMcpServers(SecureStorageService::instance()); }

QCoro::Task<> finish()
{
    LoggerService::instance().info(QStringLiteral("✓ All services initialized successfully"));
    co_return;
}

}  // namespace

std::vector<StartupStep> startupSteps()
{
    // The order carries dependencies: the logger reads the environment, and loading the storage
    // may log a warning. A new step belongs after the services it looks up.
    return {
        {QStringLiteral("EnvironmentService"), loadEnvironment},
        {QStringLiteral("LoggerService"), initializeLogger},
        {QStringLiteral("ErrorHandlerService"), initializeErrorCapture},
        {QStringLiteral("StorageService"), initializeStorage},
        {QStringLiteral("SecureStorageService"), initializeSecureStorage},
        {QStringLiteral("SettingsService"), initializeSettings},
        // Here join, in this order: the update service, the lazy backend services, the cache, the HTTP
        // client, the summary data source, analytics and the MCP services (Firebase has no Linux part).
        {QStringLiteral("McpAutoStart"), autoStartMcp},
        {QStringLiteral("Finish"), finish},
    };
}

QCoro::Task<> initializeServices()
{
    static bool started = false;
    if (started)
        throw std::logic_error("initializeServices runs once per process");
    // Set before the first step, so a start-up that failed partway cannot be run a second time
    // either.
    started = true;

    // Steps that finish before the logger exists are reported as soon as it does.
    QStringList unreported;
    // The vector lives until the loop ends, also while a step is suspended, so the reference stays
    // valid.
    for (const StartupStep& step : startupSteps()) {
        co_await step.run();
        unreported << step.name;
        // Asked for directly, since the locator has no logger until the second step has registered
        // it.
        auto& logger = LoggerService::instance();
        if (!logger.isInitialized())
            continue;
        // The name "EnvironmentService", for example, waits in the list until the logger is ready
        // and is then reported before the later ones.
        for (const QString& name : std::as_const(unreported))
            logger.debug(QStringLiteral("Start-up step done: ") + name);
        unreported.clear();
    }
}

}  // namespace zarn
