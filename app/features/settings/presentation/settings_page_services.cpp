#include "settings_page_services.h"

#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/services/update_service.h"
#include "core/state/error_details_notifier.h"

#include <optional>

namespace zarn {

namespace {

std::optional<SettingsPageServices>& slot()
{
    static std::optional<SettingsPageServices> services;
    return services;
}

// The application's own, for a process whose composition installed none.
SettingsPageServices processServices()
{
    SettingsPageServices services;
    services.settings = &serviceLocator().get<SettingsService>();
    services.preferences = &serviceLocator().get<StorageService>();
    services.errorDetails = &showErrorDetailsProvider();
    services.checkForUpdates = [] { return serviceLocator().get<UpdateService>().checkForUpdates(false); };
    return services;
}

}  // namespace

void SettingsPageServices::install(SettingsPageServices services) { slot() = std::move(services); }

const SettingsPageServices& SettingsPageServices::installed()
{
    if (!slot())
        slot() = processServices();
    return *slot();
}

}  // namespace zarn
