#pragma once

#include "../json.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace zarn {

// A stored JSON value did not have the shape its reader requires (a required key missing, a value of
// another JSON type). Readers of whole documents turn it into a load failure.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

namespace json_reader {

// Strict readers: each names the type it expects and throws JsonTypeError otherwise.
const Json& requireObject(const Json& value, const char* what);
QString requireString(const Json& object, const char* key);
// A string, or none when the key is absent or null.
std::optional<QString> optionalString(const Json& object, const char* key);
// A bool; absent or null reads as the fallback.
bool optionalBool(const Json& object, const char* key, bool fallback = false);
// Written when the value is missing: JSON null.
inline Json stringOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

}  // namespace json_reader
}  // namespace zarn
