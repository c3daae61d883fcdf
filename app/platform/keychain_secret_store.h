#pragma once

#include "secret_store.h"

namespace zarn {

// The secret store over QtKeychain: the Secret Service on Linux (gnome-keyring, KWallet), the
// Credential Store on Windows. Its plaintext fallback is never enabled: without a real encrypted
// store every operation fails with SecretStoreError.
class KeychainSecretStore : public SecretStore {
public:
    // Entries are filed under this service name in the keychain.
    explicit KeychainSecretStore(QString serviceName = QStringLiteral("ZARN"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Loads the library through which QtKeychain reaches the Secret Service on Linux (QtKeychain
    // loads it itself at the first operation, on the interface thread). Safe from any thread; does
    // nothing elsewhere.
    static void preloadBackend();

private:
    QString m_serviceName;
};

}  // namespace zarn
