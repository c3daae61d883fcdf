#pragma once

#include "../json.h"

#include <QDateTime>
#include <QString>

namespace zarn {

// One stored backend account. Kept in the secure store as part of the "zarn_accounts" array.
struct ZarnAccount {
    QString id;
    QString name;
    QString apiKey;
    QDateTime createdAt;

    // Reads {"id", "name", "apiKey", "createdAt"}: absent texts read as empty text, an absent
    // "createdAt" as the current local time. Throws JsonFormatException when the value is not an
    // object, a text key holds another type, or "createdAt" is not ISO-8601 date-time text.
    static ZarnAccount fromMap(const Json& map);
    // The object with "id", "name", "apiKey", "createdAt" in this order; "createdAt" as ISO-8601
    // text with milliseconds.
    Json toMap() const;
    // The compact JSON text of toMap().
    QString toJson() const;

    static QDateTime parseTimestamp(const QString& text);

    ZarnAccount copyWith(std::optional<QString> id = {}, std::optional<QString> name = {},
                         std::optional<QString> apiKey = {}, std::optional<QDateTime> createdAt = {}) const;

    bool operator==(const ZarnAccount& other) const
    {
        return id == other.id && name == other.name && apiKey == other.apiKey && createdAt == other.createdAt;
    }
};

}  // namespace zarn
