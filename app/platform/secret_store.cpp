#include "secret_store.h"

#include <QStringList>

namespace zarn {

SecretStoreError SecretStoreError::fromDetail(const QString& detail)
{
    // libsecret reports a missing session bus or Secret Service as a plain error with its own text.
    static const QStringList unavailableHints{
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("D-Bus"), QStringLiteral("DBus"),
        QStringLiteral("dbus"), QStringLiteral("session bus"), QStringLiteral("ServiceUnknown"),
        QStringLiteral("autolaunch"), QStringLiteral("Could not connect"),
    };
    for (const QString& hint : unavailableHints)
        if (detail.contains(hint))
            return SecretStoreError(Kind::Unavailable, QStringLiteral("no Secret Service can be reached (%1)").arg(detail));
    // A Secret Service without an unlocked default keyring (it could not ask for the password).
    if (detail.contains(QStringLiteral("/collection/")) || detail.contains(QStringLiteral("prompt")))
        return SecretStoreError(Kind::Unavailable, QStringLiteral("the Secret Service has no unlocked keyring (%1)").arg(detail));
    return SecretStoreError(Kind::Failed, detail.isEmpty() ? QStringLiteral("unknown error") : detail);
}

}  // namespace zarn
