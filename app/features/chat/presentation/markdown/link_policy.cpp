/*
 * Sorts a link target into empty, allowed, refused or invalid by parsing it and comparing its
 * scheme with a short list. It opens nothing and keeps no state, so the same target gives the same
 * verdict on each call. Only an allowed decision carries a URL.
 */
#include "link_policy.h"

namespace zarn {

LinkPolicy::Decision LinkPolicy::check(const QString& target)
{
    Decision decision;
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty()) {
        return decision;
    }
    // Strict mode reports malformed input, where QUrl's default mode would try to correct it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) {
        decision.verdict = Verdict::Invalid;
        decision.reason = url.errorString();
        return decision;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // "https:page" parses as a valid URL although it names no host.
        if (url.host().isEmpty()) {
            decision.verdict = Verdict::Invalid;
            decision.reason = QStringLiteral("The address has no host");
            return decision;
        }
    } else if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty()) {
            decision.verdict = Verdict::Invalid;
            decision.reason = QStringLiteral("The address has no recipient");
            return decision;
        }
    } else {
        // A relative target such as "docs/page" has no scheme and ends here too, with its own
        // message.
        decision.verdict = Verdict::Refused;
        decision.reason = scheme.isEmpty() ? QStringLiteral("Only web and e-mail links can be opened")
                                           : QStringLiteral("Links of the scheme \"%1\" are not opened").arg(scheme);
        return decision;
    }
    decision.verdict = Verdict::Allowed;
    decision.url = url;
    return decision;
}

}  // namespace zarn
