/*
 * Builds the portal addresses as plain strings and keeps the table of issued sign-in states that
 * judges a returning link. A sign-in takes a state from issue(), puts it into signInAddress(), and
 * later hands the portal's link to accept(). The table maps each state to its issue time on one
 * clock, so age is always a difference of two readings.
 */
#include "features/onboarding/domain/sign_in_link.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <algorithm>

namespace zarn {

namespace sign_in {

QString formEncode(const QString& text)
{
    static const char* kHex = "0123456789ABCDEF";
    QString encoded;
    const QByteArray bytes = text.toUtf8();
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index kHex out of range below.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '*'
            || byte == '-' || byte == '.' || byte == '_') {
            encoded.append(QLatin1Char(c));
        } else if (byte == ' ') {
            encoded.append(QLatin1Char('+'));
        } else {
            encoded.append(QLatin1Char('%'));
            encoded.append(QLatin1Char(kHex[byte >> 4]));
            encoded.append(QLatin1Char(kHex[byte & 0xF]));
        }
    }
    return encoded;
}

QString callbackAddress(const QString& state)
{
    // The state is encoded here and the whole address again in signInAddress: state "ab" ends up
    // there as "zarn-app%3A%2Fauth-callback%3Fstate%3Dab", so its "?" and "=" don't split the
    // outer query.
    return state.isEmpty() ? kCallbackAddress : kCallbackAddress + QStringLiteral("?state=") + formEncode(state);
}

QString signInAddress(const QString& portalBase, const QString& state)
{
    QString base = portalBase;
    // kSignInPath starts with a slash, so trailing ones go first to avoid a double slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + kSignInPath + QStringLiteral("?callback_url=") + formEncode(callbackAddress(state))
        + QStringLiteral("&app_name=") + formEncode(kAppName);
}

QString keyPageAddress(const QString& portalBase)
{
    QString base = portalBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + kKeyPagePath;
}

QString callbackParameter(const QUrl& link, const QString& name)
{
    // The separators are replaced while the query is still encoded, so a "%3F" or "%26" inside a
    // value survives: "state=ab?key=k1" becomes "state=ab&key=k1", and decoding comes last.
    QString query = link.query(QUrl::FullyEncoded);
    query.replace(QLatin1Char('?'), QLatin1Char('&'));
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace sign_in

namespace {

qint64 monotonicNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

bool hasCallbackForm(const QUrl& link)
{
    return link.isValid() && link.scheme().compare(QStringLiteral("zarn-app"), Qt::CaseInsensitive) == 0
        && link.host().isEmpty() && link.path() == QStringLiteral("/auth-callback");
}

}  // namespace

SignInStates::SignInStates(Clock clock) : m_clock(clock ? std::move(clock) : Clock(monotonicNow)) {}

void SignInStates::dropExpired()
{
    const qint64 now = m_clock();
    // A state aged exactly kLifetimeMs stays, the same limit as in pending().
    for (auto it = m_issued.begin(); it != m_issued.end();)
        it = now - it.value() > kLifetimeMs ? m_issued.erase(it) : std::next(it);
}

QString SignInStates::issue()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString state;
    // Zero padding gives each word eight digits, 0x1f becoming "0000001f", so the length is fixed.
    for (const quint32 word : words)
        state += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    dropExpired();
    m_issued.insert(state, m_clock());
    return state;
}

bool SignInStates::pending() const
{
    const qint64 now = m_clock();
    return std::any_of(m_issued.cbegin(), m_issued.cend(), [now](qint64 issued) { return now - issued <= kLifetimeMs; });
}

SignInCallback SignInStates::accept(const QUrl& link)
{
    using Verdict = SignInCallback::Verdict;
    if (!hasCallbackForm(link))
        return {Verdict::Refused, {}, QStringLiteral("not a sign-in callback")};
    // The key is checked before the state is touched, so a link without a key doesn't spend a
    // waiting state.
    QString key = sign_in::callbackParameter(link, QStringLiteral("key"));
    if (key.isEmpty())
        return {Verdict::Refused, {}, QStringLiteral("no key")};
    const QString state = sign_in::callbackParameter(link, QStringLiteral("state"));
    dropExpired();
    // remove() looks up and spends in one step; the same link arriving twice is not accepted
    // again.
    if (!state.isEmpty() && m_issued.remove(state) > 0)
        return {Verdict::Accepted, std::move(key), {}};
    const QString reason = state.isEmpty() ? QStringLiteral("no sign-in state") : QStringLiteral("unknown, spent or expired sign-in state");
    // Expired states were dropped above, so an empty table means that no sign-in waits. Otherwise
    // the key goes back unconfirmed and the waiting states stay.
    if (m_issued.isEmpty())
        return {Verdict::Refused, {}, reason + QStringLiteral(", and no sign-in was started here in the last 10 minutes")};
    return {Verdict::Unconfirmed, std::move(key), reason};
}

}  // namespace zarn
