#pragma once

#include "core/json.h"
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/mcp_types.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace zarn {

enum class TransportType { Sse, Http };
// "sse" or "http", as the log shows it.
QString transportText(TransportType transport);

struct TestConnectionConfig {
    QString url;
    TransportType transport = TransportType::Sse;
    // Sent with every request of the connection; never logged.
    HttpHeaders headers;
};

struct TestConnectionResult {
    bool success = false;
    std::optional<mcp::McpServerInfo> serverInfo;
    std::vector<mcp::McpTool> tools;
    std::vector<mcp::McpResource> resources;
    std::vector<mcp::McpPrompt> prompts;
    std::optional<QString> error;
    std::chrono::microseconds duration{0};
};

// The tester's one server connection, apart from the configured servers.
class McpTestRepository {
public:
    virtual ~McpTestRepository() = default;
    // Never fails: an unsuccessful result carries the error.
    virtual QCoro::Task<TestConnectionResult> testConnection(TestConnectionConfig config) = 0;
    // Fails with the client's error, or "Not connected to server" without a connection.
    virtual QCoro::Task<mcp::McpCallToolResult> executeTool(QString toolName, Json arguments) = 0;
    // Closes the connection when there is one.
    virtual QCoro::Task<> disconnect() = 0;
    virtual bool isConnected() const = 0;
};

// Opens a transient MCP client with the chosen transport and headers: handshake, then the tool,
// resource and prompt lists. Tools run on that client until it is disconnected or replaced.
class McpTestRepositoryImpl : public McpTestRepository {
public:
    // `timeoutMs` bounds opening the connection and each request.
    explicit McpTestRepositoryImpl(LoggerService& logger, int timeoutMs = 15000);
    ~McpTestRepositoryImpl() override;

    QCoro::Task<TestConnectionResult> testConnection(TestConnectionConfig config) override;
    QCoro::Task<mcp::McpCallToolResult> executeTool(QString toolName, Json arguments) override;
    QCoro::Task<> disconnect() override;
    bool isConnected() const override;

private:
    QCoro::Task<> closeClient(std::shared_ptr<mcp::McpClient> client);

    LoggerService& m_logger;
    mcp::McpClientSettings m_clientSettings;
    int m_timeoutMs;
    std::shared_ptr<mcp::McpClient> m_client;
    // Bumped by every test and disconnect: a test that finishes after a newer call closes its client.
    quint64 m_generation = 0;
};

}  // namespace zarn
