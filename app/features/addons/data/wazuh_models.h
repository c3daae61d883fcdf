#pragma once

#include "core/json.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

namespace zarn {

// One item of the security server's agent list.
struct WazuhAgent {
    QString name;
    QString status = QStringLiteral("unknown");
    std::optional<QString> ip;
    std::optional<QString> os;
    std::optional<QString> version;

    bool isActive() const { return status.toLower() == QLatin1String("active"); }
    static WazuhAgent fromJson(const Json& item);
    bool operator==(const WazuhAgent&) const = default;
};

// One item of the security server's alert list.
struct WazuhAlert {
    QString timestamp;
    QString agentName = QStringLiteral("unknown");
    int level = 0;
    QString description;
    std::optional<QString> mitreId;

    static WazuhAlert fromJson(const Json& item);
    bool operator==(const WazuhAlert&) const = default;
};

// The severity class of an alert level: "CRITICAL" (12 and above, red), "HIGH" (9-11, orange),
// "MEDIUM" (5-8, amber), "LOW" (below 5, blue).
struct AlertLevelClass {
    QString label;
    QColor color;
};
AlertLevelClass alertLevelClass(int level);

// A JSON value as the monitor shows it: a text unchanged, a number in decimal, an object as
// "{key: value, ...}", a list as "[a, b]". None for null.
std::optional<QString> jsonAsText(const Json& value);

// "Just now", "5m ago", "3h ago", "2d ago" from the alert's ISO-8601 time to `now`; a time that does
// not parse comes back unchanged.
QString relativeAlertTime(const QString& timestamp, const QDateTime& now);

}  // namespace zarn
