#pragma once

#include "core/json.h"

#include <QStringView>
#include <vector>

namespace zarn::mcp {

// Helpers shared by the built-in servers.
class McpUtils {
public:
    // PowerShell's ConvertTo-Json prints one match as an object, several as an array and none as
    // nothing. Gives every form as a list of objects: blank, malformed or scalar text gives none, an
    // object gives itself, an array gives its object elements in order (anything else in it is
    // dropped). Never throws.
    static std::vector<Json> normalizePsJson(QStringView text);
    // The list as compact JSON text ("[]" when empty).
    static QString compactJson(const std::vector<Json>& objects);
};

}  // namespace zarn::mcp
