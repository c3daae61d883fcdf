#pragma once

#include "core/mcp/mcp_server_base.h"
#include "file_manager.h"
#include "network_manager.h"
#include "printer_manager.h"
#include "security_manager.h"
#include "system_manager.h"

#include <QMap>
#include <memory>

namespace zarn {

// What the local assistant server takes from the platform; tests hand in fakes.
struct ZarnLocalPlatform {
    std::shared_ptr<const SystemInfo> systemInfo;
    CommandInterpreter interpreter = CommandInterpreter::forThisPlatform();
    // Called once per server: every child of a connection is run by its own runner.
    ProcessRunnerFactory runnerFactory;
    // The public name whose resolution tells that the internet is reachable.
    QString internetCheckHost = QString::fromLatin1(kDefaultInternetCheckHost);

    static constexpr const char* kDefaultInternetCheckHost = "example.com";

    // This machine: LinuxSystemInfo, LinuxProcessRunner and the check host of the settings.
    static ZarnLocalPlatform forThisMachine();
};

// The built-in "zarn-local" server: twenty tools and four prompts over the machine (system facts,
// folders and files, printers, network, security, processes, the event log, the clipboard, HTTP,
// commands), done by its machine managers. The printer and security tools answer a failure with
// an "Error: ..." result and the error flag; the others report trouble in their text, and a missing
// or mistyped argument fails the call. Children started by its handlers end with it.
class ZarnLocalServer : public mcp::McpServerBase {
    Q_OBJECT
public:
    ZarnLocalServer(QMap<QString, QString> environment, ZarnLocalPlatform platform, QObject* parent = nullptr);
    ~ZarnLocalServer() override;

    // The tools, each with the call's argument map.
    QCoro::Task<mcp::McpCallToolResult> getSystemInfo(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> listDirectory(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> readFileSnippet(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> searchFiles(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> listPrinters(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> getPrintQueue(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> checkInternet(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> listProcesses(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> checkFirewall(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> checkAntivirus(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> checkPendingUpdates(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> killProcess(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> flushDns(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> listNetworkInterfaces(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> clearPrintQueue(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> getOsLogs(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> getClipboard(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> fetchUrl(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> executeCommand(Json arguments);
    QCoro::Task<mcp::McpCallToolResult> writeFile(Json arguments);

    // The prompts.
    QCoro::Task<mcp::McpGetPromptResult> printerDiagnose(Json arguments);
    QCoro::Task<mcp::McpGetPromptResult> systemTuneup(Json arguments);
    QCoro::Task<mcp::McpGetPromptResult> securityAudit(Json arguments);
    QCoro::Task<mcp::McpGetPromptResult> networkFix(Json arguments);

    // Lines read_file_snippet reads and entries get_os_logs asks for when the call names none.
    static constexpr int kDefaultLines = 50;
    static constexpr int kDefaultLogEntries = 50;

protected:
    void setupCapabilities(mcp::McpServer& server) override;

private:
    void setupTools(mcp::McpServer& server);
    void setupPrompts(mcp::McpServer& server);

    QMap<QString, QString> m_environment;
    ZarnLocalPlatform m_platform;
    // Before the managers, which run their children through it.
    std::unique_ptr<ProcessRunner> m_runner;
    std::unique_ptr<PrinterManager> m_printers;
    SystemManager m_system;
    FileManager m_files;
    NetworkManager m_network;
    std::unique_ptr<SecurityManager> m_security;
};

// Entry point of the worker for "zarn-local".
QCoro::Task<> startZarnLocalServer(mcp::IsolateStartupArgs args);

}  // namespace zarn
