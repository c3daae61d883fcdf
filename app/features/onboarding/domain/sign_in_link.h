#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace zarn {

// The browser sign-in of the backend key: the address that opens the portal, and the check of the
// link the portal sends back. The portal knows only `callback_url` and `app_name`, so the one-time
// state travels inside the callback address ("zarn-app:/auth-callback?state=…"), to which the portal
// appends the key with "&" or "?".
namespace sign_in {

inline const QString kCallbackAddress = QStringLiteral("zarn-app:/auth-callback");
inline const QString kAppName = QStringLiteral("ZARN Desktop App");
inline const QString kSignInPath = QStringLiteral("/fr/connect-device");
inline const QString kKeyPagePath = QStringLiteral("/fr/app/settings/apikeys");

// Form encoding (application/x-www-form-urlencoded): letters, digits and "*-._" stay, a blank
// becomes "+", every other byte of the UTF-8 form "%XX".
QString formEncode(const QString& text);

// The callback address handed to the portal: with the state in its query, or bare without one.
QString callbackAddress(const QString& state);

// The portal's base address + the sign-in path with callback_url (carrying the state) and app_name,
// in that order.
QString signInAddress(const QString& portalBase, const QString& state);

// The portal's page where keys are made.
QString keyPageAddress(const QString& portalBase);

// A parameter of a callback link, percent-decoded; its query's parameters may be separated by "&" or
// "?" (a portal that appends "?key=…" to an address that already has a query). Empty when absent.
QString callbackParameter(const QUrl& link, const QString& name);

}  // namespace sign_in

// What became of a callback link.
struct SignInCallback {
    enum class Verdict {
        Accepted,     // it carries the state of a sign-in started here: the key is taken
        Unconfirmed,  // a key without that state while a sign-in started here waits: the person decides
        Refused,      // anything else
    };
    Verdict verdict = Verdict::Refused;
    QString key;     // the key, unless refused
    QString reason;  // why it was refused or not confirmed, for the log (never holds the key)
};

// One-time sign-in states: a callback is taken only with a state this program issued, once, and
// within the time limit, so no other program or web page can slip a key into the field unasked. A
// key that comes back without the state while a sign-in is pending (a portal that rewrote the
// callback address) is handed to the person to confirm.
class SignInStates {
public:
    static constexpr qint64 kLifetimeMs = 10 * 60 * 1000;
    using Clock = std::function<qint64()>;  // milliseconds, monotonic

    explicit SignInStates(Clock clock = {});

    // A fresh random state (32 hexadecimal characters), valid for kLifetimeMs.
    QString issue();

    // An accepted callback spends its state.
    SignInCallback accept(const QUrl& link);

    // Whether a sign-in started here within kLifetimeMs is still waiting for its callback.
    bool pending() const;
    // The sign-ins started so far are over (the person took a key): their states are spent.
    void finish() { m_issued.clear(); }
    // A sign-in that never reached the browser waits for nothing.
    void withdraw(const QString& state) { m_issued.remove(state); }

private:
    void dropExpired();

    Clock m_clock;
    QHash<QString, qint64> m_issued;  // state → issue time
};

}  // namespace zarn
