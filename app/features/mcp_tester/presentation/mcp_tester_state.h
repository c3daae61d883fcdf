#pragma once

#include "core/json.h"
#include "core/mcp/mcp_types.h"

#include <QDateTime>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace zarn {

// What the tester shows, replaced whole on every change.
struct McpTesterState {
    bool isConnecting = false;
    bool isConnected = false;
    bool isExecuting = false;
    std::optional<QString> error;
    std::optional<mcp::McpServerInfo> serverInfo;
    std::vector<mcp::McpTool> tools;
    std::vector<mcp::McpResource> resources;
    std::vector<mcp::McpPrompt> prompts;
    // Oldest first.
    QStringList logs;
    std::optional<mcp::McpTool> selectedTool;
    // {"content": [items]} of the last tool run that returned any.
    std::optional<Json> toolResult;
    std::optional<QDateTime> lastExecutionTime;
    std::optional<std::chrono::microseconds> lastConnectionDuration;

    bool operator==(const McpTesterState& other) const;
    bool operator!=(const McpTesterState& other) const { return !(*this == other); }
};

}  // namespace zarn
