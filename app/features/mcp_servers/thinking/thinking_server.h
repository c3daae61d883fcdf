#pragma once

#include "core/mcp/mcp_server_base.h"

#include <utility>
#include <vector>

namespace zarn {

// The built-in "zarn-thinking" server: one tool, "sequentialthinking", that records numbered
// thoughts (with revisions and branches) and answers where the thinking stands. Its history lives
// as long as its worker.
class ThinkingServer : public mcp::McpServerBase {
    Q_OBJECT
public:
    explicit ThinkingServer(QObject* parent = nullptr);

    static QString toolDescription();
    static Json inputSchema();

    // One call of the tool: the compact JSON answer as a single text item, and the error flag.
    mcp::McpCallToolResult processThought(const Json& arguments);

    const std::vector<Json>& thoughtHistory() const { return m_history; }
    const std::vector<std::pair<QString, std::vector<Json>>>& branches() const { return m_branches; }

protected:
    void setupCapabilities(mcp::McpServer& server) override;

private:
    std::vector<Json> m_history;
    // Branch id to its records, in order of first use.
    std::vector<std::pair<QString, std::vector<Json>>> m_branches;
};

// Entry point of the worker for "zarn-thinking".
QCoro::Task<> startThinkingServer(mcp::IsolateStartupArgs args);

}  // namespace zarn
