/*
 * Turns tester events into log text and judges the text a person types into the tester's forms. A
 * message gets its tag from tagged() and its time stamp from logLine(); when the line is shown,
 * lineTone() and isRuleLine() find those marks again by searching the finished text. Writer and
 * reader therefore share the same signs, and a changed sign must change in both. The functions
 * keep no state between calls.
 */
#include "mcp_tester_log.h"

#include <QUrl>
#include <chrono>

namespace zarn::mcp_tester {

namespace {
// The sign is two code points, the second choosing the emoji form; lineTone() looks for both
// together.
const QString kInfoSign = QStringLiteral("\u2139\uFE0F");
const QString kWarningSign = QStringLiteral("\u26A0\uFE0F");
const QString kRule = QString(41, QChar(0x2501));
}  // namespace

QString timestamp(qint64 microsecondsSinceEpoch)
{
    // The value is split because QDateTime keeps milliseconds: 1500007 gives 1500 and 7, and the
    // text ends in ".500007". The padding to three digits keeps that 7 from reading as 700.
    const qint64 millis = microsecondsSinceEpoch / 1000;
    const int micros = int(microsecondsSinceEpoch % 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QString timestampNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return timestamp(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

QString logLine(const QString& message) { return timestampNow() + QStringLiteral(": ") + message; }

QString tagged(LogKind kind, const QString& text)
{
    switch (kind) {
    case LogKind::Info:
        return kInfoSign + QStringLiteral("  ") + text;
    case LogKind::Success:
        return QStringLiteral("✅ ") + text;
    case LogKind::Error:
        return QStringLiteral("❌ ") + text;
    case LogKind::Debug:
        return QStringLiteral("🔍 ") + text;
    }
    // Reached only by a value outside the enumerators; the text then stays untagged.
    return text;
}

QString sectionRule() { return kRule; }

QStringList sectionMessages(const QString& title)
{
    return {QString(), kRule, QStringLiteral("📊 ") + title, kRule};
}

// Calls itself for nested values: {"a": [1, "x"]} becomes {a: [1, x]}. Without quotes the text "1"
// and the number 1 look alike, so the output is for reading and cannot be parsed back.
QString renderArguments(const Json& value)
{
    if (value.is_object()) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts << fromStd(it.key()) + QStringLiteral(": ") + renderArguments(it.value());
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList parts;
        for (const Json& item : value)
            parts << renderArguments(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return fromStd(value.dump());
}

// Searches the whole line, as the time stamp stands before the tag. The order of the tests decides
// when a line holds several marks.
QString lineTone(const QString& line)
{
    if (line.contains(QStringLiteral("✅")))
        return QStringLiteral("success");
    if (line.contains(QStringLiteral("❌")))
        return QStringLiteral("error");
    if (line.contains(kInfoSign))
        return QStringLiteral("info");
    if (line.contains(QStringLiteral("🔍")))
        return QStringLiteral("debug");
    if (line.contains(kWarningSign))
        return QStringLiteral("warning");
    if (isRuleLine(line))
        return QStringLiteral("rule");
    return QStringLiteral("plain");
}

// Three rule characters in a row are enough, since a logged rule follows its time stamp and never
// equals kRule.
bool isRuleLine(const QString& line) { return line.contains(QString(3, QChar(0x2501))); }

QString checkServerUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("URL is required");
    // Strict mode refuses malformed text instead of repairing it. "localhost:8080" parses with
    // "localhost" as its scheme, so it passes here and is refused by the scheme test below.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return QStringLiteral("Invalid URL format");
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("Only HTTP/HTTPS URLs are supported");
    // An http address without a host ("http:/mcp") cannot be reached.
    if (url.host().isEmpty())
        return QStringLiteral("Invalid URL format");
    return {};
}

QString explainConnectionFailure(const QString& failure)
{
    struct Known {
        const char* mark;
        const char* words;
    };
    static const Known known[] = {
        {"ConnectionRefusedError", "Nothing answers at this address (the connection was refused)"},
        {"HostNotFoundError", "The server's host name was not found"},
        {"SslHandshakeFailedError", "The secure connection to the server failed"},
        {"RemoteHostClosedError", "The server closed the connection"},
    };
    // The match is case-sensitive, and the first mark found wins; a failure without a known mark
    // comes back unchanged.
    for (const Known& entry : known)
        if (failure.contains(QLatin1String(entry.mark)))
            return QLatin1String(entry.words) + QStringLiteral(" - ") + failure;
    return failure;
}

bool isJsonValue(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    // Checks without throwing, so callers can use this before Json::parse, which throws on bad
    // text.
    return Json::accept(text.toStdString());
}

}  // namespace zarn::mcp_tester
