/*
 * Runs an add-on's transitions one at a time and records how they end. The public operations pass
 * their steps to guarded, which holds the busy mark while the hooks run, turns an exception into
 * the `error` state with its text, and then passes the exception on. setState announces the steps
 * in between.
 */
#include "base_addon_service.h"

namespace zarn {

BaseAddonService::BaseAddonService(AddonManifest manifest, QObject* parent)
    : Addon(parent), m_manifest(std::move(manifest))
{
    for (const AddonConfigField& field : m_manifest.configFields)
        if (field.defaultValue)
            m_configuration.insert(field.key, *field.defaultValue);
}

void BaseAddonService::setState(AddonState state)
{
    // The state is stored before the signal, so a listener that calls state() reads the new one.
    m_state = state;
    Q_EMIT stateStream(state);
}

QCoro::Task<> BaseAddonService::guarded(std::function<QCoro::Task<>()> steps)
{
    if (m_busy)
        throw AddonStateException(QStringLiteral("Addon is busy with another transition: ") + m_manifest.id);
    m_busy = true;
    std::exception_ptr failure;
    try {
        co_await steps();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The text is stored before the state is announced, so listeners of `error` can read it.
        // The busy mark is still set then, and a transition started directly from such a listener
        // is refused.
        m_lastError = exceptionText(failure);
        setState(AddonState::error);
    }
    m_busy = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> BaseAddonService::install()
{
    // The lambda reads `this` from its closure after suspending; guarded keeps the function by
    // value in its own frame, so the closure lives until the steps end.
    return guarded([this]() -> QCoro::Task<> {
        setState(AddonState::installing);
        co_await onInstall();
        setState(AddonState::installed);
    });
}

QCoro::Task<> BaseAddonService::enable()
{
    return guarded([this]() -> QCoro::Task<> {
        const bool met = co_await validateRequirements();
        // Unmet requirements end the operation without an exception, so a caller must look at
        // state() to learn of it.
        if (!met) {
            m_lastError = QStringLiteral("Requirements validation failed");
            setState(AddonState::error);
            co_return;
        }
        setState(AddonState::enabling);
        co_await onEnable();
        setState(AddonState::enabled);
    });
}

QCoro::Task<> BaseAddonService::disable()
{
    return guarded([this]() -> QCoro::Task<> {
        setState(AddonState::disabling);
        co_await onDisable();
        setState(AddonState::disabled);
    });
}

QCoro::Task<> BaseAddonService::uninstall()
{
    return guarded([this]() -> QCoro::Task<> {
        setState(AddonState::uninstalling);
        co_await onUninstall();
        setState(AddonState::notInstalled);
    });
}

bool BaseAddonService::restoreState(AddonState state)
{
    if (m_busy || m_state != AddonState::notInstalled || (state != AddonState::installed && state != AddonState::disabled))
        return false;
    setState(state);
    return true;
}

QCoro::Task<> BaseAddonService::configure(QVariantMap values)
{
    // The values are merged before anything can fail, so they stay stored even when the add-on is
    // busy or onReconfigure throws. Keys not given keep their values.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_configuration.insert(it.key(), it.value());
    if (m_state == AddonState::enabled)
        co_await guarded([this]() -> QCoro::Task<> { co_await onReconfigure(); });
}

}  // namespace zarn
