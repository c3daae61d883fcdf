/*
 * Reads typed values out of parsed JSON and turns a wrong shape into a JsonTypeError whose text
 * names the key and the type found. The keyed readers look the key up once with find, which gives
 * end() for a missing key, and check the type before they convert, so the library's own type
 * exception does not arise there.
 */
#include "json_reader.h"

namespace zarn::json_reader {

namespace {

QString typeName(const Json& value) { return QString::fromUtf8(value.type_name()); }

}  // namespace

const Json& requireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        throw JsonTypeError(QStringLiteral("%1 must be an object, got %2").arg(QLatin1String(what), typeName(value)));
    return value;
}

QString requireString(const Json& object, const char* key)
{
    // A stored null is found here and fails the string check below, so it counts as a wrong type,
    // not as a missing key.
    const auto it = object.find(key);
    if (it == object.end())
        throw JsonTypeError(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    if (!it->is_string())
        throw JsonTypeError(QStringLiteral("\"%1\" must be a string, got %2").arg(QLatin1String(key), typeName(*it)));
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalString(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw JsonTypeError(QStringLiteral("\"%1\" must be a string or null, got %2").arg(QLatin1String(key), typeName(*it)));
    return QString::fromStdString(it->get<std::string>());
}

bool optionalBool(const Json& object, const char* key, bool fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        throw JsonTypeError(QStringLiteral("\"%1\" must be a boolean, got %2").arg(QLatin1String(key), typeName(*it)));
    return it->get<bool>();
}

}  // namespace zarn::json_reader
