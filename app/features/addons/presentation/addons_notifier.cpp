/*
 * Runs add-on lifecycle operations and publishes their progress as one state value that is swapped
 * whole. The public operations funnel into run(), which raises the loading flag, awaits the
 * registry, stores the result through the repository and then publishes the registry's list again.
 * refresh() is a second way into publish(): registry changes and the add-ons' own state signals
 * trigger it, also in the middle of an operation. Both paths begin with a copy of m_state, so each
 * keeps the fields it does not set.
 */
#include "addons_notifier.h"

#include "core/logging/logger_service.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "features/addons/data/addon_repository.h"
#include "features/addons/data/built_in_addons.h"

#include <QCoreApplication>
#include <QPointer>

namespace zarn {

AddonsNotifier::AddonsNotifier(AddonRegistry& registry, std::function<AddonRepository&()> repository, LoggerService& logger,
                               QObject* parent)
    : QObject(parent), m_registry(registry), m_repository(std::move(repository)), m_logger(logger), m_addons(this)
{
    connect(&m_registry, &AddonRegistry::changed, this, &AddonsNotifier::refresh);
    // Fills the list with the add-ons registered before this object existed; the connection above
    // reports later changes only.
    refresh();
}

AddonsNotifier::~AddonsNotifier() = default;

void AddonsNotifier::publish(AddonsState next)
{
    // Compared before the move overwrites m_state. The signals go out after the state and the
    // model are updated, so a slot that reads isLoading() or error() gets the new values.
    const bool loadingChanged = next.isLoading != m_state.isLoading;
    const bool errorChanged = next.error != m_state.error;
    m_state = std::move(next);
    m_addons.setAddons(m_state.addons);
    if (loadingChanged)
        Q_EMIT isLoadingChanged();
    // The local bool hides the signal of the same name, hence the explicit this->.
    if (errorChanged)
        Q_EMIT this->errorChanged();
}

// Runs many times over the same add-ons: Qt::UniqueConnection refuses a second identical
// connection, so one state change leads to one refresh. It needs a member function as the slot and
// does not work with a lambda.
void AddonsNotifier::refresh()
{
    // A card follows its add-on's state as it changes, failed transitions included (the registry
    // announces successful ones only).
    for (const std::shared_ptr<Addon>& addon : m_registry.getAll())
        connect(addon.get(), &Addon::stateStream, this, &AddonsNotifier::refresh, Qt::UniqueConnection);
    // Keeps isLoading and error, so an event that arrives during an operation does not end its
    // loading display.
    AddonsState next = m_state;
    next.addons = m_registry.getAll();
    publish(std::move(next));
}

void AddonsNotifier::clearError()
{
    if (!m_state.error)
        return;
    AddonsState next = m_state;
    next.error.reset();
    publish(std::move(next));
}

QCoro::Task<> AddonsNotifier::install(QString id) { return run(Operation::install, std::move(id), {}); }
QCoro::Task<> AddonsNotifier::enable(QString id) { return run(Operation::enable, std::move(id), {}); }
QCoro::Task<> AddonsNotifier::disable(QString id) { return run(Operation::disable, std::move(id), {}); }
QCoro::Task<> AddonsNotifier::uninstall(QString id) { return run(Operation::uninstall, std::move(id), {}); }
QCoro::Task<> AddonsNotifier::configure(QString id, QVariantMap configuration)
{
    return run(Operation::configure, std::move(id), std::move(configuration));
}

// The reference has to live only until the call returns: install() takes the id by value, and
// run() keeps its own across suspensions.
void AddonsNotifier::requestInstall(const QString& id) { fireAndForget(install(id)); }
void AddonsNotifier::requestEnable(const QString& id) { fireAndForget(enable(id)); }
void AddonsNotifier::requestDisable(const QString& id) { fireAndForget(disable(id)); }
void AddonsNotifier::requestUninstall(const QString& id) { fireAndForget(uninstall(id)); }

QCoro::Task<> AddonsNotifier::run(Operation operation, QString id, QVariantMap configuration)
{
    // The holder may be destroyed while an await is pending. The pointer then reads null, and it
    // is tested after the awaits before members are touched again.
    QPointer<AddonsNotifier> self(this);
    {
        AddonsState next = m_state;
        next.isLoading = true;
        next.error.reset();
        publish(std::move(next));
    }
    std::optional<QString> failure;
    try {
        switch (operation) {
        case Operation::install:
            co_await m_registry.installAddon(id);
            break;
        case Operation::enable:
            co_await m_registry.enableAddon(id);
            break;
        case Operation::disable:
            co_await m_registry.disableAddon(id);
            break;
        case Operation::uninstall:
            co_await m_registry.uninstallAddon(id);
            break;
        case Operation::configure:
            co_await m_registry.configureAddon(id, configuration);
            break;
        }
    } catch (...) {
        // A failure in the registry does not throw to the awaiting caller: it becomes the state's
        // error text, and the storing step is skipped.
        failure = exceptionText(std::current_exception());
    }
    if (!failure && self) {
        // Stays empty when nothing was there to store, as when the registry has no add-on for the
        // installed id; that does not count as a failure.
        std::optional<VoidResult> stored;
        try {
        // Looked up inside the try, so that a failing lookup is reported like a failed write.
        AddonRepository& repository = m_repository();
        switch (operation) {
        case Operation::install:
            if (const std::shared_ptr<Addon> addon = m_registry.getAddon(id))
                stored = co_await repository.saveAddon(addon);
            break;
        case Operation::enable:
            stored = co_await repository.updateAddonState(id, AddonState::enabled);
            break;
        case Operation::disable:
            stored = co_await repository.updateAddonState(id, AddonState::disabled);
            break;
        case Operation::uninstall:
            stored = co_await repository.deleteAddon(id);
            break;
        case Operation::configure: {
            const std::shared_ptr<Addon> addon = m_registry.getAddon(id);
            const QStringList secureKeys = addon ? secureFieldKeys(addon->manifest()) : QStringList();
            stored = co_await repository.updateAddonConfig(id, configuration, secureKeys);
            break;
        }
        }
        } catch (...) {
            // A thrown error is wrapped so that it takes the same path below as a returned
            // failure.
            stored = VoidResult(AddonFailure(exceptionText(std::current_exception())));
        }
        // The change took effect but will not outlive this run: say so instead of keeping quiet.
        if (stored && stored->isFailure()) {
            failure = QStringLiteral("The add-on settings could not be saved: ") + stored->failure().message();
            if (self)
                m_logger.warning(QStringLiteral("Could not store the add-on ") + id, stored->failure().message());
        }
    }
    if (!self)
        co_return;
    // Copied afresh, because refresh() may have published newer state during the awaits.
    AddonsState next = m_state;
    if (failure)
        next.error = failure;
    // An uninstalled add-on leaves the registry; a shipped one comes back, not installed, so that
    // the list still offers it.
    if (!failure && operation == Operation::uninstall && !m_registry.getAddon(id)) {
        if (std::shared_ptr<Addon> fresh = makeBuiltInAddon(id))
            m_registry.registerAddon(std::move(fresh));
    }
    // Read after the re-registration, so that the fresh instance is in the list.
    next.addons = m_registry.getAll();
    next.isLoading = false;
    publish(std::move(next));
}

AddonsNotifier& addonsProvider()
{
    // Built on the first call, so the services must be registered by then. The application object
    // is the parent and deletes it, which is why this is a pointer and not a static object; do not
    // call this after the application is gone.
    static AddonsNotifier* notifier = new AddonsNotifier(
        serviceLocator().get<AddonRegistry>(), []() -> AddonRepository& { return serviceLocator().get<AddonRepository>(); },
        serviceLocator().get<LoggerService>(), QCoreApplication::instance());
    return *notifier;
}

}  // namespace zarn
