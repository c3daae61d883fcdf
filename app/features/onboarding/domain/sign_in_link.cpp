#include "features/onboarding/domain/sign_in_link.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace zarn {

namespace sign_in {

QString formEncode(const QString& text)
{
    static const char* kHex = "0123456789ABCDEF";
    QString encoded;
    const QByteArray bytes = text.toUtf8();
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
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

QString signInAddress(const QString& portalBase, const QString& state)
{
    QString base = portalBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + kSignInPath + QStringLiteral("?callback_url=") + formEncode(kCallbackAddress)
        + QStringLiteral("&app_name=") + formEncode(kAppName) + QStringLiteral("&state=") + formEncode(state);
}

QString keyPageAddress(const QString& portalBase)
{
    QString base = portalBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + kKeyPagePath;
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

QString queryValue(const QUrl& link, const QString& name)
{
    return QUrlQuery(link).queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

SignInStates::SignInStates(Clock clock) : m_clock(clock ? std::move(clock) : Clock(monotonicNow)) {}

QString SignInStates::issue()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString state;
    for (const quint32 word : words)
        state += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    const qint64 now = m_clock();
    // Spent or expired states are of no more use.
    for (auto it = m_issued.begin(); it != m_issued.end();)
        it = now - it.value() > kLifetimeMs ? m_issued.erase(it) : std::next(it);
    m_issued.insert(state, now);
    return state;
}

std::optional<QString> SignInStates::accept(const QUrl& link)
{
    if (!hasCallbackForm(link))
        return std::nullopt;
    const QString key = queryValue(link, QStringLiteral("key"));
    const QString state = queryValue(link, QStringLiteral("state"));
    if (key.isEmpty() || state.isEmpty())
        return std::nullopt;
    const auto issued = m_issued.constFind(state);
    if (issued == m_issued.cend())
        return std::nullopt;
    const bool fresh = m_clock() - issued.value() <= kLifetimeMs;
    m_issued.erase(issued);
    if (!fresh)
        return std::nullopt;
    return key;
}

QString SignInStates::refusalReason(const QUrl& link)
{
    if (!hasCallbackForm(link))
        return QStringLiteral("not a sign-in callback");
    if (queryValue(link, QStringLiteral("key")).isEmpty())
        return QStringLiteral("no key");
    if (queryValue(link, QStringLiteral("state")).isEmpty())
        return QStringLiteral("no sign-in state");
    return QStringLiteral("unknown, spent or expired sign-in state");
}

}  // namespace zarn
