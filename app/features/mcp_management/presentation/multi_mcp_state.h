#pragma once

#include "core/services/multi_mcp_service.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace zarn {

struct ServerTestResult {
    bool success = false;
    QString message;
    std::optional<qint64> latencyMs;  // none when the test failed
};

// The MCP servers screen's picture of the connection service plus what only the screen needs. A
// value: every change makes a new one from the current one (MultiMcpNotifier::update).
struct MultiMcpState {
    ConnectedServerMap connectedServers;
    std::vector<mcp::McpTool> allTools;
    std::vector<mcp::McpResource> allResources;
    std::vector<mcp::McpPrompt> allPrompts;
    std::vector<McpServerConfig> servers;
    std::vector<McpInputConfig> inputs;
    InputValues inputValues;
    bool isLoadingTools = false;
    bool isConfigLoading = false;
    std::optional<QString> error;
    bool hasConfiguration = false;
    QString configurationText;
    std::optional<QString> activeServerId;
    std::optional<QString> connectingServerId;
    std::optional<QString> disconnectingServerId;
    std::optional<QString> testingServerId;
    QHash<QString, ServerTestResult> testResults;

    static MultiMcpState fromService(const MultiMcpService& service)
    {
        MultiMcpState state;
        state.takeMirror(service);
        state.configurationText = service.configurationJson().value_or(QString());
        return state;
    }
    // The values that mirror the service (not the configuration text).
    void takeMirror(const MultiMcpService& service)
    {
        connectedServers = service.connectedServers();
        allTools = service.allTools();
        allResources = service.allResources();
        allPrompts = service.allPrompts();
        servers = service.servers();
        inputs = service.inputs();
        inputValues = service.inputValues();
        hasConfiguration = service.configuration().has_value();
        activeServerId = service.activeServerId();
    }
};

}  // namespace zarn
