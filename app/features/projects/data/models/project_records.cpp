/*
 * Adapts backend objects to the records by editing a copy of the JSON, filling gaps and turning
 * ids into text, and then passing it to fromJson(). The caller's object stays unchanged.
 */
#include "project_records.h"

namespace zarn {

namespace {

// A key holding null counts as missing, just like an absent one.
bool isSet(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

}  // namespace

ProjectDto ProjectDto::fromBackendJson(const Json& json)
{
    Json copy = wire::requireObject(json, kTypeName);

    const auto id = json.find("id");
    if (id == json.end() || id->is_null())
        copy["id"] = "unknown";
    else if (!id->is_string())
        copy["id"] = wire::textForm(*id).toStdString();

    const std::optional<QString> title = wire::optionalText(json, kTypeName, "title");
    if (!title || title->trimmed().isEmpty())
        copy["title"] = "Untitled";

    // When set, orgId wins even over an organizationId that is already there.
    if (isSet(json, "orgId"))
        copy["organizationId"] = wire::textForm(json.at("orgId")).toStdString();

    if (isSet(json, "typeId") && !isSet(json, "projectTypeId"))
        copy["projectTypeId"] = json.at("typeId");

    // Looks at the copy, not the input, so a value just taken from typeId is kept.
    if (!isSet(copy, "projectTypeId"))
        copy["projectTypeId"] = "";

    return fromJson(copy);
}

ProjectMemberDto ProjectMemberDto::fromBackendJson(const Json& json)
{
    Json copy = wire::requireObject(json, kTypeName);
    const auto textOr = [&](const char* key, const char* fallback) {
        copy[key] = isSet(json, key) ? wire::textForm(json.at(key)).toStdString() : std::string(fallback);
    };
    textOr("id", "unknown");
    textOr("projectId", "");
    textOr("userId", "");
    return fromJson(copy);
}

}  // namespace zarn
