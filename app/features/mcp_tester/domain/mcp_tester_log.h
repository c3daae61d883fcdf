#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zarn::mcp_tester {

// The tags of the tester's log lines.
enum class LogKind { Info, Success, Error, Debug };

// The local time of `moment` as 2025-03-01T14:05:09.123, with the microseconds' last three digits
// added when they are not zero.
QString timestamp(qint64 microsecondsSinceEpoch);
// The current time in that form.
QString timestampNow();

// "<time stamp>: <message>".
QString logLine(const QString& message);
// The message with its tag in front.
QString tagged(LogKind kind, const QString& text);
// The four messages of a section: an empty one, a rule, the title, the rule.
QStringList sectionMessages(const QString& title);
QString sectionRule();

// A JSON value the way the log shows arguments: {key: value, key: [a, b]}, no quotes.
QString renderArguments(const Json& value);

// What colours a log line on screen, the first of these that the line holds: "success", "error",
// "info", "debug", "warning", "rule", else "plain".
QString lineTone(const QString& line);
// Section rules and titles' rules are bold.
bool isRuleLine(const QString& line);

// The server address check of the connection form: empty when the text is acceptable, else the
// words to show under the field.
QString checkServerUrl(const QString& text);

// A connection failure in words a person reads: the network's error names become a sentence, with
// the library's text kept after it for detail.
QString explainConnectionFailure(const QString& failure);

// Whether a text is a JSON value of any kind (object, array, text, number, true, false, null).
bool isJsonValue(const QString& text);

}  // namespace zarn::mcp_tester
