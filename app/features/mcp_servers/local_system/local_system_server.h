#pragma once

#include "core/mcp/mcp_server_base.h"
#include "platform/command_interpreter.h"
#include "platform/process_runner.h"
#include "platform/system_info.h"

#include <QMap>
#include <memory>

namespace zarn {

// What the local system server takes from the platform; tests hand in fakes.
struct LocalSystemPlatform {
    std::shared_ptr<const SystemInfo> systemInfo;
    CommandInterpreter interpreter = CommandInterpreter::forThisPlatform();
    // Called once per server: every child of a connection is run by its own runner.
    ProcessRunnerFactory runnerFactory;

    // This machine: LinuxSystemInfo and LinuxProcessRunner.
    static LocalSystemPlatform forThisMachine();
};

// The built-in "zarn-local-system" server: platform facts, folders and files, HTTP fetching,
// commands, the process list, memory facts and ping, as ten tools and two prompts. A handler's
// failure comes back as a result with the error flag set, except for arguments of the wrong type
// that the server library answers as a JSON-RPC error. Children started by its handlers end with it.
class LocalSystemServer : public mcp::McpServerBase {
    Q_OBJECT
public:
    LocalSystemServer(QMap<QString, QString> environment, LocalSystemPlatform platform, QObject* parent = nullptr);
    ~LocalSystemServer() override;

    // The tools, each with the call's argument map.
    QCoro::Task<mcp::McpCallToolResult> getPlatformInfo(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> listDirectory(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> fetchUrl(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> executeCommand(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> readFile(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> writeFile(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> searchFiles(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> listProcesses(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> getSystemResources(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> netPing(Json arguments);

    // The most paths a search returns.
    static constexpr int kSearchLimit = 50;
    // How long fetch_url waits for a stalled transfer.
    static constexpr int kFetchTimeoutMs = 60000;

    // Host name or IP address syntax, never an option of ping.
    static bool isPingableHost(const QString& host);
    // The text of strict UTF-8 bytes; throws with the offset of the first malformed byte.
    static QString decodeUtf8Strictly(const QByteArray& bytes);

protected:
    void setupCapabilities(mcp::McpServer& server) override;

private:
    void setupPrompts(mcp::McpServer& server);

    QMap<QString, QString> m_environment;
    LocalSystemPlatform m_platform;
    std::unique_ptr<ProcessRunner> m_runner;
};

// Entry point of the worker for "zarn-local-system".
QCoro::Task<> startLocalSystemServer(mcp::IsolateStartupArgs args);

}  // namespace zarn
