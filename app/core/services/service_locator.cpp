/*
 * Keeps at most one object per type in a map of entries and hands it out by type, calling a lazy
 * entry's factory on the first lookup. A factory gets what it depends on through the same
 * registry, so lookups nest, and a dependency is finished before the object that needs it. The
 * creation order recorded this way drives the destructor, which walks it backwards. The
 * process-wide registry at the end is filled with factories for the core services before any
 * caller sees it.
 */
#include "service_locator.h"

#include "../logging/logger_service.h"
#include "../../platform/linux_process_runner.h"
#include "../../platform/platform_tts_service.h"
#include "../../platform/updater/native_updater.h"
#include "addon/addon_registry.h"
#include "analytics_service.h"
#include "cache_service.h"
#include "environment_service.h"
#include "error_handler_service.h"
#include "http_service.h"
#include "multi_mcp_service.h"
#include "secure_storage_service.h"
#include "settings_service.h"
#include "storage_service.h"
#include "update_service.h"

#include <QStandardPaths>
#include <cxxabi.h>
#include <cstdlib>

namespace zarn {

std::string demangledTypeName(const std::type_info& type)
{
    // The demangled name is allocated with malloc, so it is copied into the result and then
    // released with free, which accepts null. When demangling fails, the raw type name is used.
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

ServiceLocator::~ServiceLocator()
{
    // What is kept stays reachable, for leak checkers too.
    static auto* kept = new std::vector<void*>;
    // Lazy entries that were never looked up are not in this list and need no cleanup. For
    // example, looking up CacheService first builds StorageService and LoggerService, so the cache
    // is destroyed before both.
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it) {
        Entry& entry = m_entries.at(*it);
        if (!entry.destroy)
            continue;
        if (entry.atExit == AtExit::Destroy)
            entry.destroy(entry.object);
        else
            kept->push_back(entry.object);
    }
}

void ServiceLocator::add(const std::type_info& type, Entry entry)
{
    std::lock_guard lock(m_mutex);
    // The first registration wins. The template add has already released its unique_ptr, so a
    // rejected object is deleted here or it would leak. An instance owned by its caller has no
    // destroy function and is left alone.
    if (m_entries.contains(std::type_index(type))) {
        if (entry.object && entry.destroy)
            entry.destroy(entry.object);
        throw std::logic_error("Service already registered: " + demangledTypeName(type));
    }
    const bool built = entry.object != nullptr;
    m_entries.emplace(std::type_index(type), std::move(entry));
    if (built)
        m_creationOrder.push_back(std::type_index(type));
}

void* ServiceLocator::lookup(const std::type_info& type)
{
    // The lock stays held while a factory runs, so a second thread asking for the same type waits
    // and then gets the finished object.
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(std::type_index(type));
    if (it == m_entries.end())
        throw ServiceNotRegistered(demangledTypeName(type));
    if (!it->second.object) {
        // If the factory throws, the object stays null and the next lookup tries again. Factories
        // must not depend on each other in a circle, since each would find the other still null
        // and call it again. A registration inside the factory can rehash the map, so the iterator
        // is not used after this call.
        void* object = it->second.factory();
        // The factory may have looked up (and so registered the creation of) other entries.
        Entry& entry = m_entries.at(std::type_index(type));
        entry.object = object;
        m_creationOrder.push_back(std::type_index(type));
    }
    return m_entries.at(std::type_index(type)).object;
}

namespace {

template <typename T>
void addCoreEntry(ServiceLocator& locator, AtExit atExit = AtExit::Destroy)
{
    locator.registerLazy<T>([] { return std::make_unique<T>(); }, atExit);
}

std::unique_ptr<UpdateService> makeUpdateService(ServiceLocator& services)
{
    // The settings and the key are looked up when a callback runs, not here, so building the
    // update service builds neither of them. Only the native updater is created at once.
    UpdateService::Dependencies dependencies;
    dependencies.backendUrl = [&services] { return services.get<SettingsService>().zarnBackendUrl(); };
    dependencies.intervalSeconds = [&services] { return services.get<SettingsService>().autoUpdateIntervalSeconds(); };
    dependencies.checkOnStartup = [&services] { return services.get<SettingsService>().autoUpdateOnStartup(); };
    dependencies.backendApiKey = [&services] { return services.get<SecureStorageService>().getZarnApiKey(); };
    dependencies.updater = createNativeUpdater();
    return std::make_unique<UpdateService>(std::move(dependencies));
}

std::unique_ptr<PlatformTTSService> makePlatformTts(ServiceLocator& services)
{
#ifdef Q_OS_WIN
    constexpr TTSPlatform host = TTSPlatform::windows;
#else
    constexpr TTSPlatform host = TTSPlatform::linuxDesktop;
#endif
    // The search for the executable runs once, when the service is built, and gives an empty
    // string if nothing is found.
    return std::make_unique<PlatformTTSService>(host, [] { return std::make_unique<LinuxProcessRunner>(); }, services.get<LoggerService>(),
                                                QStandardPaths::findExecutable(QStringLiteral("espeak-ng")));
}

void addCoreEntries(ServiceLocator& services)
{
    // Only factories are stored here, so the order of these registrations does not decide the
    // order of creation or destruction; the first lookups do.
    addCoreEntry<EnvironmentService>(services);
    addCoreEntry<LoggerService>(services);
    addCoreEntry<ErrorHandlerService>(services);
    addCoreEntry<StorageService>(services);
    addCoreEntry<SecureStorageService>(services);
    addCoreEntry<SettingsService>(services);
    // Lives for the process: the update state channel is never closed.
    services.registerLazy<UpdateService>([&services] { return makeUpdateService(services); }, AtExit::Keep);
    services.registerLazy<CacheService>(
        [&services] { return std::make_unique<CacheService>(services.get<StorageService>(), services.get<LoggerService>()); });
    addCoreEntry<HttpService>(services);
    services.registerLazy<AnalyticsService>(
        [&services] { return std::make_unique<AnalyticsService>(services.get<LoggerService>(), services.get<EnvironmentService>()); });
    // Closed by MultiMcpService::shutdownInstanceBeforeExit() while the application object exists, and
    // kept: its parts are Qt objects that must not go after it.
    services.registerLazy<MultiMcpService>(
        [&services] {
            return std::make_unique<MultiMcpService>(services.get<StorageService>(), services.get<SecureStorageService>(),
                                                     services.get<SettingsService>(), services.get<EnvironmentService>());
        },
        AtExit::Keep);
    // Lives until the process ends: add-ons hold Qt objects.
    addCoreEntry<AddonRegistry>(services, AtExit::Keep);
    services.registerLazy<PlatformTTSService>([&services] { return makePlatformTts(services); });
}

}  // namespace

ServiceLocator& serviceLocator()
{
    static ServiceLocator locator;
    // A static initialiser runs once even when several threads arrive together. The locator is
    // passed in because calling serviceLocator() again from inside this initialiser would be
    // undefined behaviour.
    static const bool coreEntries = (addCoreEntries(locator), true);
    (void)coreEntries;
    return locator;
}

}  // namespace zarn
