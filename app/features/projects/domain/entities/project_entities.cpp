/*
 * Turns a Credential into a JSON object whose ten keys are always present, because absent
 * optionals become explicit nulls instead of being left out.
 */
#include "project_entities.h"

namespace zarn {

namespace {

Json textOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

Json dateOrNull(const std::optional<QDateTime>& value)
{
    // ISODateWithMs keeps the milliseconds, which plain ISODate would drop from the text.
    return value ? Json(value->toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
}

}  // namespace

Json Credential::toJson() const
{
    Json out = Json::object();
    out["id"] = id.toStdString();
    out["projectId"] = projectId.toStdString();
    out["name"] = name.toStdString();
    out["type"] = type.toStdString();
    out["username"] = textOrNull(username);
    out["password"] = textOrNull(password);
    out["url"] = textOrNull(url);
    out["notes"] = textOrNull(notes);
    out["createdAt"] = dateOrNull(createdAt);
    out["updatedAt"] = dateOrNull(updatedAt);
    return out;
}

}  // namespace zarn
