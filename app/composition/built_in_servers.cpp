#include "built_in_servers.h"

#include "core/mcp/mcp_server_registry.h"
#include "features/mcp_servers/thinking/thinking_server.h"

namespace zarn {

void registerBuiltInServers()
{
    // New built-in servers join here, in the order the settings list them.
    mcp::McpServerRegistry::add(QStringLiteral("zarn-thinking"), &startThinkingServer);
}

}  // namespace zarn
