#pragma once

namespace zarn {

// Fills the built-in MCP server table (mcp::McpServerRegistry) with the servers of
// features/mcp_servers, in this order: "zarn-thinking". Idempotent; runs before the first connection.
void registerBuiltInServers();

}  // namespace zarn
