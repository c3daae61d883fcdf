/*
 * Turns PowerShell's JSON output into a uniform list of objects and writes such lists back as
 * text.
 */
#include "mcp_utils.h"

namespace zarn::mcp {

std::vector<Json> McpUtils::normalizePsJson(QStringView text)
{
    std::vector<Json> objects;
    const QByteArray bytes = text.trimmed().toUtf8();
    if (bytes.isEmpty())
        return objects;
    // With exceptions off, malformed text gives a discarded value, which is neither object nor
    // array and so adds nothing.
    const Json value = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (value.is_object()) {
        objects.push_back(value);
    } else if (value.is_array()) {
        for (const Json& element : value)
            if (element.is_object())
                objects.push_back(element);
    }
    return objects;
}

// Two objects {"a":1} and {"b":2} give [{"a":1},{"b":2}].
QString McpUtils::compactJson(const std::vector<Json>& objects)
{
    Json list = Json::array();
    for (const Json& object : objects)
        list.push_back(object);
    return fromStd(list.dump());
}

}  // namespace zarn::mcp
