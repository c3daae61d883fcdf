#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace zarn {

class SecureStorageService;
class StorageService;

// Where each add-on's state, configuration and last error are kept: the preferences store, under
// "addons_" + a prefix + the add-on id, and the installed ids under one list. The values of the
// configuration's secure fields never enter the preferences: they sit in the secure store, one JSON
// object per add-on under "addon_secrets_" + id, a name no MCP input ("mcp_input_...") or API key uses.
//
// Writes throw the stores' exceptions (StorageException, SecureStorageException).
class AddonLocalDataSource {
public:
    static constexpr const char* kInstalledIdsKey = "addons_addons_installed_ids";
    static constexpr const char* kSecureKeyPrefix = "addon_secrets_";

    AddonLocalDataSource(StorageService& storage, SecureStorageService& secureStorage);

    static QString stateKey(const QString& id);
    static QString configKey(const QString& id);
    static QString errorKey(const QString& id);
    static QString secureKey(const QString& id);

    QCoro::Task<> setState(QString id, QString stateName);
    // The configuration without its secure fields as compact JSON text; those fields' values go to
    // the secure store. An empty configuration removes the secure entry; a configuration that holds
    // the secure fields only with empty values removes it too; one without them leaves it.
    QCoro::Task<> setConfig(QString id, QVariantMap configuration, QStringList secureKeys);
    QCoro::Task<> setError(QString id, QString text);
    QCoro::Task<> clearError(QString id);

    // The stored list; empty when there is none.
    QStringList getInstalledIds() const;
    QCoro::Task<> setInstalledIds(QStringList ids);
    QCoro::Task<> addInstalledId(QString id);
    QCoro::Task<> removeInstalledId(QString id);

    // What an earlier run kept: the state name, the configuration (secure values merged back in).
    std::optional<QString> getState(const QString& id) const;
    QCoro::Task<QVariantMap> getConfig(QString id);

private:
    StorageService& m_storage;
    SecureStorageService& m_secureStorage;
};

}  // namespace zarn
