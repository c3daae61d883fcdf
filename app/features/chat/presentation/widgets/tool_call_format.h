#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

namespace zarn {

// What a tool-call card shows, apart from drawing it.
class ToolCallFormat {
public:
    // The status icon, the first that holds: running, failed, finished, not started yet.
    enum class Status { Executing, Error, Done, Pending };
    static Status status(bool isExecuting, const std::optional<QString>& error, const std::optional<QString>& result);

    // The arguments as JSON with two spaces per level, keys in their own order; when they cannot be
    // encoded (text that is not valid UTF-8), their plain text form instead.
    static QString prettyArguments(const Json& arguments);
    // The plain text form of a value: {key: value, list: [1, 2]}, texts without quotes.
    static QString plainText(const Json& value);
};

}  // namespace zarn
