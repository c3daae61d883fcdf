#pragma once

#include "core/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace zarn {

// The configuration document made from the shipped servers' default configurations.
struct BundledImport {
    // The document, laid out with two-space indentation.
    QString text;
    // A literal backend key met in an "X-API-KEY" header: it must be stored as the value of the input
    // "zarn_api_key" before the text is loaded, since the text only names that input.
    std::optional<QString> keyValue;
    // Number of configurations received (a repeated id counts, though it replaces the earlier entry).
    int entryCount = 0;
};

// One "servers" member per configuration id, in list order (a later entry with a used id replaces
// the earlier one in its place), each entry laid out as BundledMcpService::documentEntry does; an
// "X-API-KEY" header becomes "${input:zarn_api_key}" and the document then declares that input.
BundledImport buildBundledImport(const std::vector<Json>& configs);

}  // namespace zarn
