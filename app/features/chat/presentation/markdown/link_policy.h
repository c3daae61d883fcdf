#pragma once

#include <QString>
#include <QUrl>

namespace zarn {

// Which tapped link targets may be opened. Links in model and MCP text are outside input: only web
// pages (http, https) and e-mail (mailto) open, and only after the user confirms. Every other scheme
// is refused, local files and the application's own "zarn-app:" deep links included.
class LinkPolicy {
public:
    enum class Verdict {
        Empty,    // nothing to open: the tap does nothing
        Allowed,  // ask for confirmation, then open `url`
        Refused,  // a scheme that is never opened from message text
        Invalid,  // not a valid address
    };

    struct Decision {
        Verdict verdict = Verdict::Empty;
        QUrl url;
        QString reason;  // for Refused and Invalid: why, for the message bar
        bool allowed() const { return verdict == Verdict::Allowed; }
    };

    static Decision check(const QString& target);
};

}  // namespace zarn
