/*
 * Stores add-ons by id in a plain list and runs their lifecycle operations on request. The
 * operations first look the add-on up through require, then await the add-on's own method, and
 * only after it returns emit `changed`; an exception from the add-on passes through to the caller
 * without that event. Listeners learn nothing from the signal itself and read the registry again.
 */
#include "addon_registry.h"

#include <algorithm>

namespace zarn {

void AddonRegistry::registerAddon(std::shared_ptr<Addon> addon)
{
    // The id is read before the pointer is moved into the list. It is stored beside the add-on,
    // and the lookups compare this copy.
    const QString id = addon->manifest().id;
    auto it = std::find_if(m_addons.begin(), m_addons.end(), [&](const auto& entry) { return entry.first == id; });
    if (it != m_addons.end())
        it->second = std::move(addon);
    else
        m_addons.emplace_back(id, std::move(addon));
    Q_EMIT changed();
}

void AddonRegistry::unregisterAddon(const QString& id)
{
    auto it = std::find_if(m_addons.begin(), m_addons.end(), [&](const auto& entry) { return entry.first == id; });
    if (it == m_addons.end())
        return;
    m_addons.erase(it);
    Q_EMIT changed();
}

std::vector<std::shared_ptr<Addon>> AddonRegistry::getAll() const
{
    // The caller gets its own list of shared pointers, so registering or unregistering while
    // walking it does no harm to the walk.
    std::vector<std::shared_ptr<Addon>> all;
    for (const auto& entry : m_addons)
        all.push_back(entry.second);
    return all;
}

std::shared_ptr<Addon> AddonRegistry::getAddon(const QString& id) const
{
    for (const auto& entry : m_addons)
        if (entry.first == id)
            return entry.second;
    return nullptr;
}

std::shared_ptr<Addon> AddonRegistry::require(const QString& id) const
{
    std::shared_ptr<Addon> addon = getAddon(id);
    if (!addon)
        throw AddonStateException(QStringLiteral("Addon not registered: ") + id);
    return addon;
}

// The add-on is held by the operation, so it stays alive while its hooks run even if it is
// unregistered meanwhile.
QCoro::Task<> AddonRegistry::installAddon(QString id)
{
    const std::shared_ptr<Addon> addon = require(id);
    co_await addon->install();
    Q_EMIT changed();
}

// The id is taken by value because the coroutine can outlast the caller's string.
QCoro::Task<> AddonRegistry::enableAddon(QString id)
{
    const std::shared_ptr<Addon> addon = require(id);
    co_await addon->enable();
    Q_EMIT changed();
}

QCoro::Task<> AddonRegistry::disableAddon(QString id)
{
    const std::shared_ptr<Addon> addon = require(id);
    co_await addon->disable();
    Q_EMIT changed();
}

QCoro::Task<> AddonRegistry::uninstallAddon(QString id)
{
    // The pointer kept here also serves the comparison after the await, which tells this add-on
    // from a later one with the same id.
    const std::shared_ptr<Addon> addon = require(id);
    co_await addon->uninstall();
    Q_EMIT changed();
    // Another add-on registered under the id meanwhile stays.
    if (getAddon(id) == addon)
        unregisterAddon(id);
}

QCoro::Task<> AddonRegistry::configureAddon(QString id, QVariantMap values)
{
    const std::shared_ptr<Addon> addon = require(id);
    co_await addon->configure(std::move(values));
    Q_EMIT changed();
}

bool AddonRegistry::restoreAddonState(const QString& id, AddonState state)
{
    const std::shared_ptr<Addon> addon = getAddon(id);
    // An unknown id gives false here instead of the exception the other operations raise.
    if (!addon || !addon->restoreState(state))
        return false;
    Q_EMIT changed();
    return true;
}

}  // namespace zarn
