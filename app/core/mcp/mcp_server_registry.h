#pragma once

#include "isolate_transport.h"

#include <QStringList>
#include <optional>

namespace zarn::mcp {

// The fixed table from a built-in server's command name to the entry point its worker runs.
// Names match exactly, letter case included.
class McpServerRegistry {
public:
    static std::optional<McpEntryPoint> getEntryPoint(const QString& command);
    static bool hasEntryPoint(const QString& command);
    // The registered command names, in table order.
    static QStringList commands();
};

}  // namespace zarn::mcp
