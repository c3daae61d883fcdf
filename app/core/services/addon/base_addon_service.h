#pragma once

#include "../../errors/exceptions.h"
#include "addon_manifest.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zarn {

// A lifecycle operation asked of an add-on in a state that does not allow it (busy, not registered,
// missing configuration). Its text form is "Bad state: " followed by the message.
class AddonStateException : public AppException {
public:
    explicit AddonStateException(QString message) : AppException(std::move(message)) { refreshWhat(); }
    QString toString() const override { return QStringLiteral("Bad state: ") + message(); }
};

// The type under which add-ons are registered.
class Addon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Addon() override = default;

    virtual const AddonManifest& manifest() const = 0;
    virtual AddonState state() const = 0;
    virtual const std::optional<QString>& lastError() const = 0;
    virtual const QVariantMap& configuration() const = 0;

    virtual QCoro::Task<> install() = 0;
    virtual QCoro::Task<> enable() = 0;
    virtual QCoro::Task<> disable() = 0;
    virtual QCoro::Task<> uninstall() = 0;
    virtual QCoro::Task<> configure(QVariantMap values) = 0;
    // Puts an add-on that is not installed back into a resting state kept from an earlier run
    // (`installed` or `disabled`) without running its hooks; false when it is busy, already installed,
    // or the state is not a resting one.
    virtual bool restoreState(AddonState state) = 0;

Q_SIGNALS:
    // Every state change, as it happens.
    void stateStream(zarn::AddonState state);
};

// The lifecycle every add-on shares: each transition runs its hooks under a busy mark (a second
// transition of the same add-on fails at once) and a failing hook leaves the add-on in `error` with
// the failure's text. Derived add-ons supply the hooks.
class BaseAddonService : public Addon {
    Q_OBJECT
public:
    explicit BaseAddonService(AddonManifest manifest, QObject* parent = nullptr);

    const AddonManifest& manifest() const override { return m_manifest; }
    AddonState state() const override { return m_state; }
    const std::optional<QString>& lastError() const override { return m_lastError; }
    const QVariantMap& configuration() const override { return m_configuration; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> install() override;
    QCoro::Task<> enable() override;
    QCoro::Task<> disable() override;
    QCoro::Task<> uninstall() override;
    // Merges values into the configuration; no transition. An enabled add-on applies the new values
    // at once (onReconfigure); a failure there leaves it in `error` with the reason.
    QCoro::Task<> configure(QVariantMap values) override;
    bool restoreState(AddonState state) override;

protected:
    virtual QCoro::Task<bool> validateRequirements() = 0;
    virtual QCoro::Task<> onInstall() = 0;
    virtual QCoro::Task<> onEnable() = 0;
    virtual QCoro::Task<> onDisable() = 0;
    virtual QCoro::Task<> onUninstall() = 0;
    // A configuration changed while enabled: apply it at once (default: nothing to apply).
    virtual QCoro::Task<> onReconfigure() { co_return; }

    void setState(AddonState state);

private:
    QCoro::Task<> guarded(std::function<QCoro::Task<>()> steps);

    const AddonManifest m_manifest;
    QVariantMap m_configuration;
    std::optional<QString> m_lastError;
    AddonState m_state = AddonState::notInstalled;
    bool m_busy = false;
};

// An add-on that integrates a system of its own.
class SystemAddonService : public BaseAddonService {
    Q_OBJECT
public:
    using BaseAddonService::BaseAddonService;
};

// An add-on that contributes an MCP server.
class McpAddonService : public BaseAddonService {
    Q_OBJECT
public:
    using BaseAddonService::BaseAddonService;
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::AddonState)
