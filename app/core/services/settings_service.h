#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include "core/services/service_locator.h"

namespace zarn {

class StorageService;

// The user's settings with their defaults, kept in the preferences store (same key space as
// StorageService). Getters answer at once and give the default when a key is absent; setters store
// the value unchanged. Before init() every getter gives its default and every setter stores nothing.
// A stored value of the wrong type reads as the default, with a warning (the stored value stays
// until the setting is changed).
class SettingsService {
public:
    static constexpr const char* kSystemPrompt = "system_prompt";
    static constexpr const char* kUseCustomSystemPrompt = "use_custom_system_prompt";
    static constexpr const char* kDebugMode = "debug_mode";
    static constexpr const char* kZarnBackendUrl = "zarn_backend_url";
    static constexpr const char* kZarnMcpHost = "zarn_mcp_host";
    static constexpr const char* kAppLanguage = "app_language";
    static constexpr const char* kAutoUpdateIntervalSeconds = "auto_update_interval_seconds";
    static constexpr const char* kAutoUpdateOnStartup = "auto_update_on_startup";
    static constexpr const char* kShowErrorDetails = "show_error_details";

    // The production backend's base address: a deployment setting, fixed when the application is
    // configured (CMake cache variable ZARN_PRODUCTION_BACKEND_URL). Default of "zarn_backend_url".
    static QString productionBackendUrl();
    // The host of the remote ZARN MCP server: a deployment setting (CMake cache variable ZARN_MCP_HOST).
    // Default of "zarn_mcp_host", the only host an MCP connection gives the backend key to.
    static QString defaultZarnMcpHost();

    // Binds the preferences store (the process-wide one unless given); it must be initialised.
    QCoro::Task<> init();
    QCoro::Task<> init(StorageService& storage);
    bool isInitialized() const { return m_storage != nullptr; }

    std::optional<QString> customSystemPrompt() const;  // none when absent
    QCoro::Task<> setSystemPrompt(QString prompt);
    bool useCustomSystemPrompt() const;  // false
    QCoro::Task<> setUseCustomPrompt(bool value);
    bool debugMode() const;  // false
    QCoro::Task<> setDebugMode(bool value);
    QString zarnBackendUrl() const;  // productionBackendUrl()
    QCoro::Task<> setZarnBackendUrl(QString url);
    QString zarnMcpHost() const;  // defaultZarnMcpHost()
    QCoro::Task<> setZarnMcpHost(QString host);
    QString language() const;  // "en"
    QCoro::Task<> setLanguage(QString code);
    int autoUpdateIntervalSeconds() const;  // 3600
    QCoro::Task<> setAutoUpdateIntervalSeconds(int seconds);
    bool autoUpdateOnStartup() const;  // true
    QCoro::Task<> setAutoUpdateOnStartup(bool value);
    bool showErrorDetails() const;  // the current debugMode()
    QCoro::Task<> setShowErrorDetails(bool value);

    // Removes "system_prompt", then stores false under "use_custom_system_prompt".
    QCoro::Task<> resetSystemPrompt();

private:
    QCoro::Task<> setBool(const char* key, bool value);
    QCoro::Task<> setString(const char* key, QString value);

    StorageService* m_storage = nullptr;
};

// The state entry of the settings service itself ("settingsServiceProvider").
inline SettingsService& settingsServiceProvider() { return serviceLocator().get<SettingsService>(); }

}  // namespace zarn
