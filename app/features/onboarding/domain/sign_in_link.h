#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace zarn {

// The browser sign-in of the backend key: the address that opens the portal, and the check of the
// link the portal sends back ("zarn-app:/auth-callback?key=…&state=…").
namespace sign_in {

inline const QString kCallbackAddress = QStringLiteral("zarn-app:/auth-callback");
inline const QString kAppName = QStringLiteral("ZARN Desktop App");
inline const QString kSignInPath = QStringLiteral("/fr/connect-device");
inline const QString kKeyPagePath = QStringLiteral("/fr/app/settings/apikeys");

// Form encoding (application/x-www-form-urlencoded): letters, digits and "*-._" stay, a blank
// becomes "+", every other byte of the UTF-8 form "%XX".
QString formEncode(const QString& text);

// The portal's base address + the sign-in path with callback_url, app_name and state, in that order.
QString signInAddress(const QString& portalBase, const QString& state);

// The portal's page where keys are made.
QString keyPageAddress(const QString& portalBase);

}  // namespace sign_in

// One-time sign-in states: a callback is taken only with a state this program issued, once, and
// within the time limit, so no other program or web page can slip a key into the field.
class SignInStates {
public:
    static constexpr qint64 kLifetimeMs = 10 * 60 * 1000;
    using Clock = std::function<qint64()>;  // milliseconds, monotonic

    explicit SignInStates(Clock clock = {});

    // A fresh random state (32 hexadecimal characters), valid for kLifetimeMs.
    QString issue();

    // The key of a valid callback (and the state is spent); none for anything else.
    std::optional<QString> accept(const QUrl& link);

    // Why `accept` refused a link, for the log (never holds the key).
    static QString refusalReason(const QUrl& link);

private:
    Clock m_clock;
    QHash<QString, qint64> m_issued;  // state → issue time
};

}  // namespace zarn
