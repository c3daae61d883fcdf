#pragma once

#include "isolate_transport.h"

#include <QStringList>
#include <optional>

namespace zarn::mcp {

// The table from a built-in server's command name to the entry point its worker runs. Core knows no
// server: the composition root fills the table at start (registerBuiltInServers). Names match
// exactly, letter case included.
class McpServerRegistry {
public:
    // Adds a server at the end of the table; a name already there keeps its first entry point.
    static void add(const QString& command, McpEntryPoint entryPoint);
    static std::optional<McpEntryPoint> getEntryPoint(const QString& command);
    static bool hasEntryPoint(const QString& command);
    // The registered command names, in table order.
    static QStringList commands();
};

}  // namespace zarn::mcp
