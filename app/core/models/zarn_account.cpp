/*
 * Converts one stored account between JSON and its struct form and makes altered copies of it.
 * fromMap takes checked members out of the map and hands the date text to parseTimestamp, while
 * toJson goes through toMap. Wrong types are reported as JsonFormatException, whereas missing or
 * null members get a default.
 */
#include "zarn_account.h"

#include "json_format_exception.h"

#include <QRegularExpression>

namespace zarn {

namespace {

// A missing or null member gives empty text, so callers cannot tell it from a stored empty text.
QString textMember(const Json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw JsonFormatException(QStringLiteral("Account field \"%1\" is not text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QDateTime ZarnAccount::parseTimestamp(const QString& text)
{
    // Fractions finer than milliseconds (microseconds are common) are cut to milliseconds.
    static const QRegularExpression fraction(QStringLiteral(R"(^(.*T\d\d:\d\d:\d\d\.\d{3})\d+(.*)$)"));
    QString normalized = text.trimmed();
    // The pattern needs at least four fraction digits: T10:20:30.123456Z splits into T10:20:30.123
    // and Z, dropping 456, while exactly three digits do not match and stay as they are.
    const auto match = fraction.match(normalized);
    if (match.hasMatch())
        normalized = match.captured(1) + match.captured(2);
    QDateTime parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw JsonFormatException(QStringLiteral("Invalid ISO-8601 date and time: ") + text);
    return parsed;
}

ZarnAccount ZarnAccount::fromMap(const Json& map)
{
    if (!map.is_object())
        throw JsonFormatException(QStringLiteral("An account is not a JSON object"));
    ZarnAccount account;
    account.id = textMember(map, "id");
    account.name = textMember(map, "name");
    account.apiKey = textMember(map, "apiKey");
    const auto created = map.find("createdAt");
    if (created == map.end() || created->is_null()) {
        account.createdAt = QDateTime::currentDateTime();
    } else {
        if (!created->is_string())
            throw JsonFormatException(QStringLiteral("Account field \"createdAt\" is not text"));
        account.createdAt = parseTimestamp(QString::fromStdString(created->get<std::string>()));
    }
    return account;
}

Json ZarnAccount::toMap() const
{
    Json map = Json::object();
    map["id"] = id.toStdString();
    map["name"] = name.toStdString();
    map["apiKey"] = apiKey.toStdString();
    // createdAt must be valid: an invalid QDateTime becomes empty text, which parseTimestamp
    // rejects on the next read.
    map["createdAt"] = createdAt.toString(Qt::ISODateWithMs).toStdString();
    return map;
}

QString ZarnAccount::toJson() const { return QString::fromStdString(toMap().dump()); }

// An omitted argument keeps the current value, while an engaged empty text replaces it. The
// initializer order must follow the field order of ZarnAccount.
ZarnAccount ZarnAccount::copyWith(std::optional<QString> newId, std::optional<QString> newName,
                                  std::optional<QString> newApiKey, std::optional<QDateTime> newCreatedAt) const
{
    return ZarnAccount{newId.value_or(id), newName.value_or(name), newApiKey.value_or(apiKey),
                       newCreatedAt.value_or(createdAt)};
}

}  // namespace zarn
