#pragma once

#include "../json.h"
#include "../mcp/mcp_types.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace zarn {

class McpConnectionManager;

// The tools, resources and prompts of every connected server, in connection order, and the calls:
// the tool list holds each name once, from the first connected server whose own list offers it (its
// `serverId`), and `callTool` goes there; prompts and
// resources are asked of one named server. Rebuilt only when a connection comes, goes or is refreshed.
class McpCatalogue : public QObject {
    Q_OBJECT
public:
    explicit McpCatalogue(McpConnectionManager& connections, QObject* parent = nullptr);

    const std::vector<mcp::McpTool>& allTools() const { return m_allTools; }
    const std::vector<mcp::McpResource>& allResources() const { return m_allResources; }
    const std::vector<mcp::McpPrompt>& allPrompts() const { return m_allPrompts; }

    // Rebuilds the three lists from the connections and announces them, also when nothing changed.
    void rebuild();
    QCoro::Task<std::vector<mcp::McpTool>> getTools(bool forceRefresh);
    QCoro::Task<std::vector<mcp::McpTool>> getServerTools(QString id);
    QCoro::Task<mcp::McpCallToolResult> callTool(QString name, Json arguments);
    QCoro::Task<mcp::McpCallToolResult> callToolOnServer(QString id, QString name, Json arguments);
    QCoro::Task<mcp::McpGetPromptResult> getPromptFromServer(QString id, QString name, std::optional<Json> arguments);
    QCoro::Task<mcp::McpReadResourceResult> readResourceFromServer(QString id, QString uri);

Q_SIGNALS:
    // At every rebuild, in this order.
    void toolsChanged(const std::vector<zarn::mcp::McpTool>& tools);
    void resourcesChanged(const std::vector<zarn::mcp::McpResource>& resources);
    void promptsChanged(const std::vector<zarn::mcp::McpPrompt>& prompts);

private:
    McpConnectionManager& m_connections;
    std::vector<mcp::McpTool> m_allTools;
    std::vector<mcp::McpResource> m_allResources;
    std::vector<mcp::McpPrompt> m_allPrompts;
};

}  // namespace zarn

Q_DECLARE_METATYPE(std::vector<zarn::mcp::McpTool>)
Q_DECLARE_METATYPE(std::vector<zarn::mcp::McpResource>)
Q_DECLARE_METATYPE(std::vector<zarn::mcp::McpPrompt>)
