/*
 * Chooses the secret store when called, from the build platform, the desktop's environment
 * variables and whether the helper program can be run. The caller owns the result.
 */
#include "system_secret_store.h"

#include "keychain_secret_store.h"
#include "secret_helper_store.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zarn {

bool isKdeDesktop(const QProcessEnvironment& environment)
{
    // Any sign of a KDE session counts: there the in-process QtKeychain is always right.
    const QString desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // The variable is a colon-separated list, such as "ubuntu:GNOME"; each name is compared whole,
    // whereas the session name below needs only to contain a KDE word.
    for (const QString& desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return true;
    const QString session = environment.value(QStringLiteral("DESKTOP_SESSION")).toLower();
    return session.contains(QLatin1String("kde")) || session.contains(QLatin1String("plasma"))
        || !environment.value(QStringLiteral("KDE_FULL_SESSION")).isEmpty();
}

std::unique_ptr<SecretStore> createSystemSecretStore(const QString& serviceName)
{
#if defined(Q_OS_LINUX)
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/zarn_secret_helper");
    // A missing helper is not executable either, so both cases fall through to the in-process
    // store.
    if (!isKdeDesktop(QProcessEnvironment::systemEnvironment()) && QFileInfo(helper).isExecutable())
        return std::make_unique<SecretHelperStore>(helper, serviceName);
#endif
    return std::make_unique<KeychainSecretStore>(serviceName);
}

}  // namespace zarn
