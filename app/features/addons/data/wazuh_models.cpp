/*
 * Turns the server's JSON into agents and alerts, and prepares an alert's level and age for
 * display. Both fromJson functions read through member and textOf, which give nothing for a
 * missing key, a null or a parent that is no object. An incomplete item therefore ends up with
 * default values instead of stopping the whole list.
 */
#include "wazuh_models.h"

#include <QRegularExpression>
#include <QStringList>

namespace zarn {

namespace {

// A member of an object, or nothing when the value is no object or lacks it.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    // The pointer leads into the object itself, so it holds only while that object lives
    // unchanged.
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> textOf(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value ? jsonAsText(*value) : std::nullopt;
}

}  // namespace

std::optional<QString> jsonAsText(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return fromStd(value.get<std::string>());
    // Nested values go through this same function: {"a": [1, null]} becomes {a: [1, null]}. A null
    // inside is written out, while a null at the top gives nothing.
    if (value.is_object()) {
        QStringList pairs;
        for (auto it = value.begin(); it != value.end(); ++it)
            pairs << fromStd(it.key()) + QStringLiteral(": ") + jsonAsText(it.value()).value_or(QStringLiteral("null"));
        return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value)
            items << jsonAsText(item).value_or(QStringLiteral("null"));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Numbers and booleans end here: 7 gives "7", true gives "true".
    return fromStd(value.dump());
}

WazuhAgent WazuhAgent::fromJson(const Json& item)
{
    WazuhAgent agent;
    agent.name = textOf(item, "name").value_or(QString());
    agent.status = textOf(item, "status").value_or(QStringLiteral("unknown"));
    agent.ip = textOf(item, "ip");
    agent.os = textOf(item, "os");
    agent.version = textOf(item, "version");
    return agent;
}

WazuhAlert WazuhAlert::fromJson(const Json& item)
{
    WazuhAlert alert;
    alert.timestamp = textOf(item, "timestamp").value_or(QString());
    if (const Json* agent = member(item, "agent"))
        alert.agentName = textOf(*agent, "name").value_or(QStringLiteral("unknown"));
    if (const Json* rule = member(item, "rule")) {
        const Json* level = member(*rule, "level");
        // Only a whole JSON number counts. A level sent as the text "12" gives 0 and is then
        // classed as LOW.
        alert.level = level && level->is_number_integer() ? level->get<int>() : 0;
        alert.description = textOf(*rule, "description").value_or(QString());
        if (const Json* mitre = member(*rule, "mitre"))
            alert.mitreId = textOf(*mitre, "id");
    }
    return alert;
}

AlertLevelClass alertLevelClass(int level)
{
    // Tested from the highest limit down, so the first match decides: 11 fails here and becomes
    // HIGH.
    if (level >= 12)
        return {QStringLiteral("CRITICAL"), QColor(0xF4, 0x43, 0x36)};
    if (level >= 9)
        return {QStringLiteral("HIGH"), QColor(0xFF, 0x98, 0x00)};
    if (level >= 5)
        return {QStringLiteral("MEDIUM"), QColor(0xFF, 0xC1, 0x07)};
    return {QStringLiteral("LOW"), QColor(0x21, 0x96, 0xF3)};
}

QString relativeAlertTime(const QString& timestamp, const QDateTime& now)
{
    QString text = timestamp.trimmed();
    // The server writes offsets without a colon ("+0000").
    static const QRegularExpression compactOffset(QStringLiteral("([+-]\\d\\d)(\\d\\d)$"));
    // 10:00:00.000+0000 ends up as 10:00:00.000+00:00; an offset that already has its colon
    // doesn't match and stays as it is.
    if (text.contains(QLatin1Char('T')))
        text.replace(compactOffset, QStringLiteral("\\1:\\2"));
    QDateTime then = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!then.isValid())
        then = QDateTime::fromString(text, Qt::ISODate);
    if (!then.isValid())
        return timestamp;
    // Units are cut off, not rounded: 59 minutes stay minutes, and 47 hours read as "1d ago". A
    // time ahead of `now` gives zero or a negative number and so reads "Just now".
    const qint64 minutes = then.secsTo(now) / 60;
    if (minutes < 1)
        return QStringLiteral("Just now");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("h ago");
    return QString::number(hours / 24) + QStringLiteral("d ago");
}

}  // namespace zarn
