#include "url_launcher.h"

#include <QDesktopServices>
#include <QStandardPaths>

namespace zarn {

bool DesktopUrlLauncher::canLaunch(const QUrl& url) const
{
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
#if defined(Q_OS_LINUX)
    // The desktop's handlers are reached through xdg-open; without it nothing can open the address.
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
#else
    return true;
#endif
}

bool DesktopUrlLauncher::launch(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

}  // namespace zarn
