#include "mcp_server_registry.h"

#include "features/mcp_servers/local_system/local_system_server.h"
#include "features/mcp_servers/thinking/thinking_server.h"
#include "features/mcp_servers/time/time_server.h"

#include <utility>
#include <vector>

namespace zarn::mcp {

namespace {

// Entries in table order. "zarn-local" joins, first, when its server exists.
const std::vector<std::pair<QString, McpEntryPoint>>& table()
{
    static const std::vector<std::pair<QString, McpEntryPoint>> entries{
        {QStringLiteral("zarn-local-system"), &startLocalSystemServer},
        {QStringLiteral("zarn-thinking"), &startThinkingServer},
        {QStringLiteral("zarn-time"), &startTimeServer},
    };
    return entries;
}

}  // namespace

std::optional<McpEntryPoint> McpServerRegistry::getEntryPoint(const QString& command)
{
    for (const auto& [name, entryPoint] : table())
        if (name == command)
            return entryPoint;
    return std::nullopt;
}

bool McpServerRegistry::hasEntryPoint(const QString& command) { return getEntryPoint(command).has_value(); }

QStringList McpServerRegistry::commands()
{
    QStringList names;
    for (const auto& entry : table())
        names << entry.first;
    return names;
}

}  // namespace zarn::mcp
