#pragma once

#include "secret_store.h"

#include <QProcessEnvironment>
#include <memory>

namespace zarn {

// The user's encrypted store as this system gives it. On Linux outside KDE: the Secret Service
// through zarn_secret_helper beside the program (SecretHelperStore), when it is there. Elsewhere, or
// without the helper: QtKeychain in this process (KWallet on KDE, as QtKeychain chooses there; the
// Credential Store on Windows).
std::unique_ptr<SecretStore> createSystemSecretStore(const QString& serviceName = QStringLiteral("ZARN"));

// Whether the desktop is KDE's, where QtKeychain keeps entries in KWallet rather than on the Secret
// Service. Read from the environment the desktop sets.
bool isKdeDesktop(const QProcessEnvironment& environment);

}  // namespace zarn
