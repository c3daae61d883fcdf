#pragma once

#include <QUrl>
#include <memory>

namespace zarn {

// Opens addresses in the user's external applications (the browser for web pages, the mail program
// for mailto). The Windows build opens through the shell; Linux through the desktop's handlers.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether some application on this machine handles the address.
    virtual bool canLaunch(const QUrl& url) const = 0;
    // Hands the address over; false when the platform refused it.
    virtual bool launch(const QUrl& url) = 0;
};

class DesktopUrlLauncher : public UrlLauncher {
public:
    bool canLaunch(const QUrl& url) const override;
    bool launch(const QUrl& url) override;
};

}  // namespace zarn
