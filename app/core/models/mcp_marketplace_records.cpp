/*
 * Converts marketplace records between JSON and structs and renders them as one-line text. Each
 * fromJson first checks that it got an object, then pulls members through small typed readers that
 * throw RecordFormatException at the first missing or mistyped one, so a caller gets a complete
 * record or none. Nested records call one another: package details read a package and a manifest,
 * and a manifest reads its runtime and optional configuration. The toJson methods write absent
 * optional values as null, which the readers take as absent again.
 */
#include "mcp_marketplace_records.h"

#include <cmath>
#include <limits>

namespace zarn {

namespace {

// Being [[noreturn]], it lets the readers below dereference a pointer straight after their null
// check without an else branch.
[[noreturn]] void fail(const QString& message) { throw RecordFormatException(message); }

// Has to run before the member lookups: on a non-object they find nothing, and the error would
// blame a missing key instead of the wrong shape.
const Json& requireObject(const Json& json, const char* record)
{
    if (!json.is_object())
        fail(QStringLiteral("%1 must be a JSON object").arg(QLatin1String(record)));
    return json;
}

// Null counts as missing.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Checks presence and type but not content, so an empty text is accepted.
QString requiredText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        fail(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    if (!value->is_string())
        fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return fromStd(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return fromStd(value->get<std::string>());
}

// A missing flag reads as false; 1 or "true" in its place is an error, not a conversion.
bool flag(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        fail(QStringLiteral("\"%1\" must be a boolean").arg(QLatin1String(key)));
    return value->get<bool>();
}

// Any JSON number, its integer part.
qint64 integerPart(const Json& value, const char* key)
{
    // Covers signed and unsigned integers. An unsigned value above the qint64 maximum is capped
    // there, because converting it would give a negative number: 18446744073709551615 becomes
    // 9223372036854775807.
    if (value.is_number_integer())
        return value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : value.get<qint64>();
    if (!value.is_number_float())
        fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    // Drops the fraction towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    const double number = std::trunc(value.get<double>());
    // Casting a double that does not fit into qint64 is undefined behaviour. The limits lie a
    // little inside the real range of about 9.223e18, which keeps clear of rounding at the edge.
    if (!std::isfinite(number) || number >= 9.2e18 || number <= -9.2e18)
        fail(QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
    return static_cast<qint64>(number);
}

// An absent number becomes 0 and can't be told from a written 0 afterwards; a present one of the
// wrong type still fails.
qint64 optionalInteger(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    return value ? integerPart(*value, key) : 0;
}

qint64 requiredInteger(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        fail(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    return integerPart(*value, key);
}

// Accepts integers too, so a written 4 is read as 4.0.
double real(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        return 0.0;
    if (!value->is_number())
        fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return value->get<double>();
}

// An absent list is an empty list, but one item that is not a text rejects the whole record;
// nothing is skipped or converted.
QStringList textList(const Json& object, const char* key)
{
    QStringList out;
    const Json* value = member(object, key);
    if (!value)
        return out;
    if (!value->is_array())
        fail(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    for (const Json& item : *value) {
        if (!item.is_string())
            fail(QStringLiteral("Every item of \"%1\" must be a text").arg(QLatin1String(key)));
        out << fromStd(item.get<std::string>());
    }
    return out;
}

// Returns a reference into the parent object, so it is valid only while that object lives
// unchanged.
const Json& requiredObject(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value)
        fail(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    if (!value->is_object())
        fail(QStringLiteral("\"%1\" must be a JSON object").arg(QLatin1String(key)));
    return *value;
}

// Writes null instead of leaving the key out, so the written record has the same keys whether or
// not the value is set.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(toStd(*text)) : Json(nullptr); }

// Starts from an explicit array so that an empty list is written as [] and not as null.
Json textArray(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& item : list)
        out.push_back(toStd(item));
    return out;
}

QString show(const QString& text) { return text; }
// An unset value and the text "null" look the same here, which is acceptable only because this
// output is not read back by the code below.
QString show(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
// Don't pass a string literal to show(): a pointer converts to bool before it converts to QString,
// so this overload would be chosen and print "true".
QString show(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// Items are joined without quoting, so the single item "a, b" prints like the two items "a" and
// "b".
QString show(const QStringList& list) { return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']'); }

// Joins name and value pairs in the given order: record "R" with a = 1 and b = 2 gives "R(a: 1, b:
// 2)". Values must already be texts, which is what the show() overloads provide.
QString fields(const char* record, std::initializer_list<std::pair<const char*, QString>> items)
{
    QStringList parts;
    for (const auto& [name, value] : items)
        parts << QLatin1String(name) + QStringLiteral(": ") + value;
    return QLatin1String(record) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace

// Key, label and type must be present; the rest fall back to false, unset or an empty list. The
// type is taken as any text, without a check against known names.
McpEnvVar McpEnvVar::fromJson(const Json& json)
{
    requireObject(json, "McpEnvVar");
    McpEnvVar v;
    v.key = requiredText(json, "key");
    v.label = requiredText(json, "label");
    v.type = requiredText(json, "type");
    v.required = flag(json, "required");
    v.secure = flag(json, "secure");
    v.description = optionalText(json, "description");
    // The JSON key is "default", a reserved word in C++, so the member has a different name.
    // toJson has to use the same key.
    v.defaultValue = optionalText(json, "default");
    v.options = textList(json, "options");
    return v;
}

Json McpEnvVar::toJson() const
{
    Json out = Json::object();
    out["key"] = toStd(key);
    out["label"] = toStd(label);
    out["type"] = toStd(type);
    out["required"] = required;
    out["secure"] = secure;
    out["description"] = textOrNull(description);
    out["default"] = textOrNull(defaultValue);
    out["options"] = textArray(options);
    return out;
}

// Prints member names, so the default appears as "defaultValue" and not under its JSON key.
QString McpEnvVar::toString() const
{
    return fields("McpEnvVar", {{"key", show(key)},
                                {"label", show(label)},
                                {"type", show(type)},
                                {"required", show(required)},
                                {"secure", show(secure)},
                                {"description", show(description)},
                                {"defaultValue", show(defaultValue)},
                                {"options", show(options)}});
}

McpConfigSchema McpConfigSchema::fromJson(const Json& json)
{
    requireObject(json, "McpConfigSchema");
    McpConfigSchema schema;
    const Json* env = member(json, "env");
    // Without "env", or with null, the schema is valid and empty. Writing it gives "env": [], so
    // the absence is not preserved.
    if (!env)
        return schema;
    if (!env->is_array())
        fail(QStringLiteral("\"env\" must be a list"));
    // An error in one variable propagates from its reader and rejects the whole schema. The order
    // of the document is kept.
    for (const Json& item : *env)
        schema.env.push_back(McpEnvVar::fromJson(item));
    return schema;
}

Json McpConfigSchema::toJson() const
{
    Json list = Json::array();
    for (const McpEnvVar& variable : env)
        list.push_back(variable.toJson());
    Json out = Json::object();
    out["env"] = std::move(list);
    return out;
}

QString McpConfigSchema::toString() const
{
    // Renders the variables first, so the list form of show() can put them in brackets:
    // "McpConfigSchema(env: [McpEnvVar(...), McpEnvVar(...)])".
    QStringList items;
    for (const McpEnvVar& variable : env)
        items << variable.toString();
    return fields("McpConfigSchema", {{"env", show(items)}});
}

// Type and entry are mandatory, while absent arguments mean an empty list. Neither text is
// interpreted here.
McpRuntimeConfig McpRuntimeConfig::fromJson(const Json& json)
{
    requireObject(json, "McpRuntimeConfig");
    McpRuntimeConfig runtime;
    runtime.type = requiredText(json, "type");
    runtime.entry = requiredText(json, "entry");
    runtime.args = textList(json, "args");
    return runtime;
}

Json McpRuntimeConfig::toJson() const
{
    Json out = Json::object();
    out["type"] = toStd(type);
    out["entry"] = toStd(entry);
    out["args"] = textArray(args);
    return out;
}

QString McpRuntimeConfig::toString() const
{
    return fields("McpRuntimeConfig", {{"type", show(type)}, {"entry", show(entry)}, {"args", show(args)}});
}

// Homepage, license and config may be absent; a missing or null value in one of the other members
// throws. Members are read in this order, so with several faults the first one listed here is
// reported.
McpManifest McpManifest::fromJson(const Json& json)
{
    requireObject(json, "McpManifest");
    McpManifest m;
    m.id = requiredText(json, "id");
    m.version = requiredText(json, "version");
    m.name = requiredText(json, "name");
    m.description = requiredText(json, "description");
    m.author = requiredText(json, "author");
    m.homepage = optionalText(json, "homepage");
    m.license = optionalText(json, "license");
    m.minZarnVersion = requiredText(json, "minZarnVersion");
    // requiredObject names the key "runtime" in its error when the member is missing or not an
    // object. The runtime reader's own object check would name just the record type.
    m.runtime = McpRuntimeConfig::fromJson(requiredObject(json, "runtime"));
    // An absent or null config stays unset, while an empty object gives a set but empty schema.
    // toJson keeps the two apart as null and {"env": []}.
    if (const Json* config = member(json, "config"))
        m.config = McpConfigSchema::fromJson(*config);
    return m;
}

Json McpManifest::toJson() const
{
    Json out = Json::object();
    out["id"] = toStd(id);
    out["version"] = toStd(version);
    out["name"] = toStd(name);
    out["description"] = toStd(description);
    out["author"] = toStd(author);
    out["homepage"] = textOrNull(homepage);
    out["license"] = textOrNull(license);
    out["minZarnVersion"] = toStd(minZarnVersion);
    out["runtime"] = runtime.toJson();
    out["config"] = config ? config->toJson() : Json(nullptr);
    return out;
}

QString McpManifest::toString() const
{
    // Nested records supply their own text, so the runtime and config appear in full inside the
    // manifest's parentheses.
    return fields("McpManifest", {{"id", show(id)},
                                  {"version", show(version)},
                                  {"name", show(name)},
                                  {"description", show(description)},
                                  {"author", show(author)},
                                  {"homepage", show(homepage)},
                                  {"license", show(license)},
                                  {"minZarnVersion", show(minZarnVersion)},
                                  {"runtime", runtime.toString()},
                                  {"config", config ? config->toString() : QStringLiteral("null")}});
}

// Missing statistics read as a count of 0 and a rating of 0.0, and a missing isVerified as false.
// Neither number is checked against a range beyond what its type can hold.
MarketplacePackage MarketplacePackage::fromJson(const Json& json)
{
    requireObject(json, "MarketplacePackage");
    MarketplacePackage p;
    p.id = requiredText(json, "id");
    p.name = requiredText(json, "name");
    p.description = requiredText(json, "description");
    p.version = requiredText(json, "version");
    p.author = requiredText(json, "author");
    p.iconUrl = optionalText(json, "iconUrl");
    p.isVerified = flag(json, "isVerified");
    p.downloadCount = optionalInteger(json, "downloadCount");
    p.rating = real(json, "rating");
    return p;
}

Json MarketplacePackage::toJson() const
{
    Json out = Json::object();
    out["id"] = toStd(id);
    out["name"] = toStd(name);
    out["description"] = toStd(description);
    out["version"] = toStd(version);
    out["author"] = toStd(author);
    out["iconUrl"] = textOrNull(iconUrl);
    out["isVerified"] = isVerified;
    out["downloadCount"] = downloadCount;
    out["rating"] = rating;  // a JSON real: 4 is written 4.0
    return out;
}

QString MarketplacePackage::toString() const
{
    // Seventeen significant digits identify a double exactly, at the price of showing its binary
    // rounding: 4.5 prints as "4.5", but 4.7 prints as "4.7000000000000002".
    return fields("MarketplacePackage", {{"id", show(id)},
                                         {"name", show(name)},
                                         {"description", show(description)},
                                         {"version", show(version)},
                                         {"author", show(author)},
                                         {"iconUrl", show(iconUrl)},
                                         {"isVerified", show(isVerified)},
                                         {"downloadCount", QString::number(downloadCount)},
                                         {"rating", QString::number(rating, 'g', 17)}});
}

MarketplacePackageDetails MarketplacePackageDetails::fromJson(const Json& json)
{
    requireObject(json, "MarketplacePackageDetails");
    MarketplacePackageDetails d;
    // The package fields lie on the same level as the readme and the download data, so the package
    // reader gets the same object and ignores the keys it does not know. Its errors therefore come
    // before those of the details.
    d.package = MarketplacePackage::fromJson(json);
    d.readme = requiredText(json, "readme");
    d.manifest = McpManifest::fromJson(requiredObject(json, "manifest"));
    d.downloadUrl = requiredText(json, "downloadUrl");
    // Must be present, unlike the download count: a missing size throws and does not become 0.
    d.size = requiredInteger(json, "size");
    const QString updated = requiredText(json, "updatedAt");
    // Qt reports unreadable text through an invalid QDateTime and not through an exception, hence
    // the check that follows. The fraction of a second may be left out. Text without a zone or
    // offset is taken as local time.
    d.updatedAt = QDateTime::fromString(updated, Qt::ISODateWithMs);
    if (!d.updatedAt.isValid())
        fail(QStringLiteral("\"updatedAt\" is not an ISO-8601 date: ") + updated);
    return d;
}

Json MarketplacePackageDetails::toJson() const
{
    // Starts from the package's own object and adds to it, which gives the flat layout that
    // fromJson expects; a nested "package" object could not be read back.
    Json out = package.toJson();
    out["readme"] = toStd(readme);
    out["manifest"] = manifest.toJson();
    out["downloadUrl"] = toStd(downloadUrl);
    out["size"] = size;
    // Milliseconds are written even when zero, so a time read as 10:00:00Z comes back as
    // 10:00:00.000Z: the same moment, but not the same text.
    out["updatedAt"] = toStd(updatedAt.toString(Qt::ISODateWithMs));
    return out;
}

QString MarketplacePackageDetails::toString() const
{
    // The package fields are listed one by one to match the flat JSON layout, not taken from
    // package.toString(). A field added to MarketplacePackage has to be added here too if it
    // should show.
    return fields("MarketplacePackageDetails", {{"id", show(package.id)},
                                                {"name", show(package.name)},
                                                {"description", show(package.description)},
                                                {"version", show(package.version)},
                                                {"author", show(package.author)},
                                                {"iconUrl", show(package.iconUrl)},
                                                {"isVerified", show(package.isVerified)},
                                                {"downloadCount", QString::number(package.downloadCount)},
                                                {"rating", QString::number(package.rating, 'g', 17)},
                                                {"readme", show(readme)},
                                                {"manifest", manifest.toString()},
                                                {"downloadUrl", show(downloadUrl)},
                                                {"size", QString::number(size)},
                                                {"updatedAt", updatedAt.toString(Qt::ISODateWithMs)}});
}

QString McpServerDefinition::toString() const
{
    // The manifest is tested before use because it may be unset, and "null" is then printed in the
    // same form show() uses for unset texts.
    return fields("McpServerDefinition", {{"id", show(id)},
                                          {"name", show(name)},
                                          {"description", show(description)},
                                          {"isBundled", show(isBundled)},
                                          {"isInstalled", show(isInstalled)},
                                          {"iconPath", show(iconPath)},
                                          {"manifest", manifest ? manifest->toString() : QStringLiteral("null")},
                                          {"needsConfiguration", show(needsConfiguration)}});
}

}  // namespace zarn
