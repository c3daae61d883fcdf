#pragma once

#include <QCoroTask>
#include <functional>

namespace zarn {

class ErrorDetailsNotifier;
class SettingsService;
class StorageService;

// What the settings pages use beyond the state holders QML sees: the settings, the preferences store
// (the shipped-servers reset), the error-detail switch and the manual update check. A registry entry:
// the composition root registers the process-wide ones (fromServices) unless a test registered its own.
struct SettingsPageServices {
    SettingsService* settings = nullptr;
    StorageService* preferences = nullptr;
    ErrorDetailsNotifier* errorDetails = nullptr;
    // A check for updates that is not silent: the updater shows its own dialogs.
    std::function<QCoro::Task<std::optional<QString>>()> checkForUpdates;

    // The application's own: the registry's services and the error-detail entry.
    static SettingsPageServices fromServices();
};

}  // namespace zarn
