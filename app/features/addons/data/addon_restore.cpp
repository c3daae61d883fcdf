/*
 * Walks the registered add-ons one after another, loads what was stored for each and replays it
 * through the registry: configuration first, then the resting state, then enabling. A failed load
 * or replay is logged and the loop goes on with the next add-on.
 */
#include "addon_restore.h"

#include "addon_repository.h"
#include "core/logging/logger_service.h"
#include "core/services/addon/addon_registry.h"

namespace zarn {

QCoro::Task<> restoreStoredAddons(AddonRegistry& registry, AddonRepository& repository, LoggerService& logger)
{
    for (const std::shared_ptr<Addon>& addon : registry.getAll()) {
        const QString id = addon->manifest().id;
        const Result<std::optional<StoredAddon>> loaded = co_await repository.loadAddon(id);
        if (loaded.isFailure()) {
            logger.warning(QStringLiteral("Could not read the stored add-on ") + id, loaded.failure().message());
            continue;
        }
        // Checked after the awaited load, since the add-on may have been installed or replaced in
        // the registry while it ran.
        if (!loaded.value() || addon->state() != AddonState::notInstalled || registry.getAddon(id) != addon)
            continue;
        const StoredAddon stored = *loaded.value();
        try {
            co_await registry.configureAddon(id, stored.configuration);
            // A stored "enabled" maps to installed here; enableAddon below then makes the real
            // transition.
            const AddonState resting = stored.state == AddonState::disabled ? AddonState::disabled : AddonState::installed;
            if (!registry.restoreAddonState(id, resting))
                continue;
            if (stored.state == AddonState::enabled) {
                logger.info(QStringLiteral("Enabling add-on ") + id + QStringLiteral(" again"));
                co_await registry.enableAddon(id);
            }
        } catch (...) {
            // The add-on shows the failure as its error state.
            logger.warning(QStringLiteral("Could not restore the add-on ") + id, exceptionText(std::current_exception()));
        }
    }
}

}  // namespace zarn
