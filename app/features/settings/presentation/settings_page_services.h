#pragma once

#include <QCoroTask>
#include <functional>

namespace zarn {

class ErrorDetailsNotifier;
class SettingsService;
class StorageService;

// What the settings pages use beyond the state holders QML sees: the settings, the preferences store
// (the shipped-servers reset), the error-detail switch and the manual update check. Unless something
// was installed (a test, before a page is built), the process-wide ones.
struct SettingsPageServices {
    SettingsService* settings = nullptr;
    StorageService* preferences = nullptr;
    ErrorDetailsNotifier* errorDetails = nullptr;
    // A check for updates that is not silent: the updater shows its own dialogs.
    std::function<QCoro::Task<std::optional<QString>>()> checkForUpdates;

    static void install(SettingsPageServices services);
    static const SettingsPageServices& installed();
};

}  // namespace zarn
