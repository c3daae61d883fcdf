/*
 * Gathers the settings pages' collaborators from the service registry, so the settings and storage
 * services must be obtainable there when this runs.
 */
#include "settings_page_services.h"

#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/services/update_service.h"
#include "core/state/error_details_notifier.h"

namespace zarn {

SettingsPageServices SettingsPageServices::fromServices()
{
    SettingsPageServices services;
    services.settings = &serviceLocator().get<SettingsService>();
    services.preferences = &serviceLocator().get<StorageService>();
    services.errorDetails = &showErrorDetailsProvider();
    // The update service is looked up at each check, not while the bundle is built.
    services.checkForUpdates = [] { return serviceLocator().get<UpdateService>().checkForUpdates(false); };
    return services;
}

}  // namespace zarn
