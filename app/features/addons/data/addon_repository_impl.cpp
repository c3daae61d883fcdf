/*
 * Turns the data source's throwing coroutines into results: each operation runs its steps in a try
 * block, and an exception ends it with a failure that carries the exception's text. The steps are
 * separate writes without a rollback, so those done before a failure stay in the stores. Their
 * order therefore decides what a later loadAddon sees.
 */
#include "addon_repository_impl.h"

#include "core/errors/exceptions.h"
#include "core/services/addon/base_addon_service.h"

namespace zarn {

namespace {

AddonFailure failureOf(std::exception_ptr error) { return AddonFailure(exceptionText(error)); }

}  // namespace

// Follows the order of the manifest's fields; setConfig uses the list to tell secrets from plain
// values.
QStringList secureFieldKeys(const AddonManifest& manifest)
{
    QStringList keys;
    for (const AddonConfigField& field : manifest.configFields)
        if (field.type == QLatin1String("secure_string"))
            keys << field.key;
    return keys;
}

AddonRepositoryImpl::AddonRepositoryImpl(AddonLocalDataSource& dataSource) : m_dataSource(dataSource) {}

QCoro::Task<VoidResult> AddonRepositoryImpl::saveAddon(std::shared_ptr<Addon> addon)
{
    try {
        const QString id = addon->manifest().id;
        // The id goes on the list first, because loadAddon ignores whatever is stored for an id
        // that is not on it.
        co_await m_dataSource.addInstalledId(id);
        const QString state = addonStateName(addon->state());
        co_await m_dataSource.setState(id, state);
        const QVariantMap configuration = addon->configuration();
        const QStringList secureKeys = secureFieldKeys(addon->manifest());
        co_await m_dataSource.setConfig(id, configuration, secureKeys);
        // Without a last error nothing is written, and an error text stored earlier stays.
        if (addon->lastError()) {
            const QString error = *addon->lastError();
            co_await m_dataSource.setError(id, error);
        }
    } catch (...) {
        co_return failureOf(std::current_exception());
    }
    co_return Unit{};
}

QCoro::Task<VoidResult> AddonRepositoryImpl::updateAddonState(QString id, AddonState state)
{
    try {
        const QString name = addonStateName(state);
        co_await m_dataSource.setState(id, name);
    } catch (...) {
        co_return failureOf(std::current_exception());
    }
    co_return Unit{};
}

QCoro::Task<VoidResult> AddonRepositoryImpl::updateAddonConfig(QString id, QVariantMap configuration, QStringList secureKeys)
{
    try {
        co_await m_dataSource.setConfig(id, std::move(configuration), std::move(secureKeys));
    } catch (...) {
        co_return failureOf(std::current_exception());
    }
    co_return Unit{};
}

QCoro::Task<VoidResult> AddonRepositoryImpl::deleteAddon(QString id)
{
    try {
        // Leaving the list comes first: if a later step fails, loadAddon already reports the
        // add-on as not stored.
        co_await m_dataSource.removeInstalledId(id);
        co_await m_dataSource.clearError(id);
        // The empty map alone makes setConfig remove the secure entry, so no secure keys have to
        // be known here.
        const QVariantMap empty;
        const QStringList noKeys;
        co_await m_dataSource.setConfig(id, empty, noKeys);
        const QString state = addonStateName(AddonState::notInstalled);
        co_await m_dataSource.setState(id, state);
    } catch (...) {
        co_return failureOf(std::current_exception());
    }
    co_return Unit{};
}

QCoro::Task<Result<std::optional<StoredAddon>>> AddonRepositoryImpl::loadAddon(QString id)
{
    std::optional<StoredAddon> stored;
    try {
        // An id that is not listed is no failure: the result is a success that holds none.
        if (m_dataSource.getInstalledIds().contains(id)) {
            StoredAddon addon;
            // Only resting states and "enabled" are ever written; anything else counts as installed.
            const std::optional<AddonState> state = addonStateFromName(m_dataSource.getState(id).value_or(QString()));
            if (state == AddonState::disabled || state == AddonState::enabled)
                addon.state = *state;
            addon.configuration = co_await m_dataSource.getConfig(id);
            stored = std::move(addon);
        }
    } catch (...) {
        co_return failureOf(std::current_exception());
    }
    co_return stored;
}

}  // namespace zarn
