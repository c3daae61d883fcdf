#pragma once

#include "features/onboarding/domain/sign_in_link.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

namespace zarn {

class DeepLinkSource;
class LoggerService;
class UrlLauncher;

// The browser sign-in of the backend key for the whole process: opens the portal with a one-time
// state, and passes on the links that come back. The start link is handed out once.
class SignInService : public QObject {
    Q_OBJECT
public:
    SignInService(DeepLinkSource* links, std::shared_ptr<UrlLauncher> launcher, QString portalBase, LoggerService* logger,
                  QObject* parent = nullptr);

    // Opens the sign-in page; the address when the system could not open it (with a bare callback
    // address: the state stays out of logs and notices), none when it was handed to the browser.
    std::optional<QString> startSignIn();
    // Opens the portal's key page when the system can; nothing otherwise.
    void openKeyPage();
    // The link the program was started with, the first time only.
    std::optional<QUrl> takeInitialLink();
    // What a link brings: the key of a sign-in started here, a key for the person to confirm, or
    // nothing (with a log line that never holds the key).
    SignInCallback accept(const QUrl& link);
    // The person took a key that came without this sign-in's state: the sign-in is over.
    void finishSignIn() { m_states.finish(); }

    QString portalBase() const { return m_portalBase; }
    // Opens an outside page when the system can; false otherwise.
    bool openExternal(const QUrl& address);

Q_SIGNALS:
    void linkReceived(const QUrl& link);

private:
    QPointer<DeepLinkSource> m_links;
    std::shared_ptr<UrlLauncher> m_launcher;
    QString m_portalBase;
    LoggerService* m_logger;
    SignInStates m_states;
    bool m_initialTaken = false;
};

}  // namespace zarn
