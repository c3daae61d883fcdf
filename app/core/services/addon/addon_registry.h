#pragma once

#include "base_addon_service.h"

#include <QObject>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

namespace zarn {

// The process-wide registry of add-ons by id, in registration order. It runs the lifecycle
// operations by id and announces every change with `changed` (listeners read the registry again).
class AddonRegistry : public QObject {
    Q_OBJECT
public:
    AddonRegistry() = default;

    // Stores the add-on under its manifest id; one already stored under that id is replaced in place.
    void registerAddon(std::shared_ptr<Addon> addon);
    void unregisterAddon(const QString& id);
    std::vector<std::shared_ptr<Addon>> getAll() const;
    // The add-on of that id, or none.
    std::shared_ptr<Addon> getAddon(const QString& id) const;

    // Each fails with AddonStateException "Addon not registered: <id>" for an unknown id, and emits
    // one event when the add-on's operation succeeded; uninstalling also unregisters (a second event).
    QCoro::Task<> installAddon(QString id);
    QCoro::Task<> enableAddon(QString id);
    QCoro::Task<> disableAddon(QString id);
    QCoro::Task<> uninstallAddon(QString id);
    QCoro::Task<> configureAddon(QString id, QVariantMap values);
    // Addon::restoreState for a registered add-on; one event when it changed the state.
    bool restoreAddonState(const QString& id, AddonState state);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Addon> require(const QString& id) const;

    std::vector<std::pair<QString, std::shared_ptr<Addon>>> m_addons;
};

}  // namespace zarn
