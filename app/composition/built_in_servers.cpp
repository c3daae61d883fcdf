/*
 * Fills the MCP server table with four entries, each pairing a server id with a start function.
 * Only the functions' addresses are passed, so no server starts here; start-up calls this just
 * before it initialises MultiMcpService.
 */
#include "built_in_servers.h"

#include "core/mcp/mcp_server_registry.h"
#include "features/mcp_servers/local_system/local_system_server.h"
#include "features/mcp_servers/thinking/thinking_server.h"
#include "features/mcp_servers/time/time_server.h"
#include "features/mcp_servers/zarn_local/zarn_local_server.h"

namespace zarn {

void registerBuiltInServers()
{
    // New built-in servers join here, in the order the settings list them.
    mcp::McpServerRegistry::add(QStringLiteral("zarn-local"), &startZarnLocalServer);
    mcp::McpServerRegistry::add(QStringLiteral("zarn-local-system"), &startLocalSystemServer);
    mcp::McpServerRegistry::add(QStringLiteral("zarn-thinking"), &startThinkingServer);
    mcp::McpServerRegistry::add(QStringLiteral("zarn-time"), &startTimeServer);
}

}  // namespace zarn
