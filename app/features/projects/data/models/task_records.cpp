/*
 * Patches a copy of a backend task object into the shape the strict fromJson accepts, then hands
 * that copy over.
 */
#include "task_records.h"

namespace zarn {

TaskDto TaskDto::fromBackendJson(const Json& json)
{
    Json copy = wire::requireObject(json, kTypeName);
    // Looks at the untouched input, not the copy, and treats a null value like a missing key.
    const auto isSet = [&](const char* key) {
        const auto it = json.find(key);
        return it != json.end() && !it->is_null();
    };

    copy["id"] = isSet("id") ? wire::textForm(json.at("id")).toStdString() : std::string("unknown");
    copy["projectId"] = isSet("projectId") ? wire::textForm(json.at("projectId")).toStdString() : std::string();

    const auto assigned = json.find("assignedUserIds");
    // Otherwise any "assigneeId" already in the object stays.
    if (assigned != json.end() && assigned->is_array() && !assigned->empty()) {
        // A null first entry means nobody is assigned.
        const Json& first = assigned->front();
        copy["assigneeId"] = first.is_null() ? Json(nullptr) : Json(wire::textForm(first).toStdString());
    }

    const std::optional<QString> title = wire::optionalText(json, kTypeName, "title");
    if (!title || title->trimmed().isEmpty())
        copy["title"] = "Untitled Task";

    // At most four top-level keys were rewritten; nested tasks go on exactly as received.
    return fromJson(copy);
}

}  // namespace zarn
