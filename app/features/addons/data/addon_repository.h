#pragma once

#include "core/errors/result.h"
#include "core/services/addon/addon_manifest.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace zarn {

class Addon;

// What an earlier run kept of an installed add-on.
struct StoredAddon {
    AddonState state = AddonState::installed;
    QVariantMap configuration;  // secure values included
};

// The add-ons' persistence. Every operation returns an AddonFailure with the store's words instead
// of throwing.
class AddonRepository {
public:
    virtual ~AddonRepository() = default;

    // Installed list, state, configuration and (when there is one) the last error.
    virtual QCoro::Task<VoidResult> saveAddon(std::shared_ptr<Addon> addon) = 0;
    virtual QCoro::Task<VoidResult> updateAddonState(QString id, AddonState state) = 0;
    virtual QCoro::Task<VoidResult> updateAddonConfig(QString id, QVariantMap configuration, QStringList secureKeys) = 0;
    // Off the installed list, no error, an empty configuration (and no secure entry), "notInstalled".
    virtual QCoro::Task<VoidResult> deleteAddon(QString id) = 0;
    // None when the add-on is not on the installed list.
    virtual QCoro::Task<Result<std::optional<StoredAddon>>> loadAddon(QString id) = 0;
};

// The keys of the manifest's "secure_string" fields.
QStringList secureFieldKeys(const AddonManifest& manifest);

}  // namespace zarn
