#pragma once

#include "../errors/exceptions.h"
#include "../json.h"
#include "../models/mcp_configuration.h"
#include "../../platform/process_runner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zarn {

class LoggerService;
class StorageService;
class SecureStorageService;
class SettingsService;
class MultiMcpService;

// An operation this build does not offer (shipped servers that would run on Node.js).
class UnsupportedOperationException : public AppException {
public:
    explicit UnsupportedOperationException(QString message) : AppException(std::move(message)) { refreshWhat(); }
    QString toString() const override { return QStringLiteral("Unsupported operation: ") + message(); }
};

// The MCP servers that come with the application: the list of shipped servers (from a list file, else
// a built-in default), their files on first start, Node.js on the machine, and the configuration
// entry of each: built-in servers run on workers, the remote ZARN server is reached over streamable
// HTTP with the backend key. The key never enters a configuration text: the remote entry refers to
// the input "zarn_api_key", whose value in the secure store is kept equal to the backend key.
class BundledMcpService {
public:
    static constexpr const char* kInitializedFlag = "bundled_mcp_servers_initialized_v18";
    static constexpr const char* kOlderInitializedFlag = "bundled_mcp_server_initialized";
    static constexpr const char* kListFileName = "bundled_servers_config.json";
    static constexpr const char* kRemoteServerName = "zarn";

    // What the service takes from the machine; tests replace each part.
    struct Platform {
        // Node.js discovery follows the Windows rules ("where node", the usual install folders).
        bool windows = false;
        // Runs "node --version" and "where node".
        ProcessRunnerFactory processRunners;
        // Empty: the application support folder (AppPaths::dataFolder()).
        QString supportFolder;
        // Empty: the folder of the running program.
        QString programFolder;
        // Where the packaged assets lie ("mcp_servers/...", "dist/...").
        QString assetFolder = QStringLiteral(":/assets");
        std::function<bool(const QString& path)> fileExists;
        std::function<std::optional<QString>(const QString& name)> environmentVariable;
        // Bound of one run of a Node.js or search command.
        int processTimeoutMs = 15000;
        // The connection service and the settings (the ZARN MCP host); none: the process-wide ones.
        MultiMcpService* mcp = nullptr;
        SettingsService* settings = nullptr;

        static Platform machine();
    };

    BundledMcpService(LoggerService& logger, StorageService& storage, SecureStorageService& secureStorage,
                      Platform platform = Platform::machine());

    // First-run preparation; never fails (a failed preparation leaves the remote server alone).
    QCoro::Task<> initializeBundledServer();
    // Prepares the shipped servers again and puts their entries in place of the shipped entries of the
    // current configuration (the servers and inputs the user configured stay), then connects them.
    QCoro::Task<> reinitializeWithNewKeys();

    QCoro::Task<std::vector<Json>> getAllDefaultConfigs();
    // Fails with UnsupportedOperationException for a server that would need Node.js.
    QCoro::Task<Json> getDefaultConfig(QString name);
    QStringList getBundledServerNames() const;
    QCoro::Task<QStringList> getEnabledBundledServerNames();
    QCoro::Task<bool> isBundledServerEnabled(QString name);

    // Never fails; "node" when nothing better is found.
    QCoro::Task<QString> getNodeCommand();
    QCoro::Task<bool> isNodeAvailable();
    QCoro::Task<std::optional<QString>> getNodeVersion();
    // Whether the shipped servers were prepared at an earlier start (which only happens with both
    // keys stored): start-up then expects the keys again. Read from the preferences alone, so that
    // asking does not make the service before its step.
    static bool preparedBefore(const StorageService& storage);

    // The input the remote entry's key header refers to.
    static McpInputConfig remoteKeyInput();
    // "https://" + the ZARN MCP host + "/mcp" (a host setting with its own scheme keeps it).
    QString remoteServerUrl() const;
    // The entry of a configuration document for an offered configuration: "type" (else its
    // "transport"), "command" (null when absent), "url", and "args", "env", "headers" when not empty.
    static Json documentEntry(const Json& config);
    // Whether a name may become a folder or file name.
    static bool isSafeServerName(const QString& name);

    const std::vector<Json>& serverList() const { return m_servers; }

private:
    void loadServerList();
    std::optional<std::vector<Json>> readListFile(const QString& path, bool* failed);
    std::vector<Json> readPackagedList(bool* failed);
    QCoro::Task<> prepareServer(QString name);
    Json builtInConfig(const QString& name) const;
    QCoro::Task<Json> remoteConfig();
    QCoro::Task<std::optional<ProcessResult>> runBounded(ProcessRequest request);
    bool exists(const QString& path) const;
    QString supportFolder() const;
    QString programFolder() const;
    MultiMcpService& mcp() const;
    SettingsService& settings() const;

    LoggerService& m_logger;
    StorageService& m_storage;
    SecureStorageService& m_secureStorage;
    Platform m_platform;
    std::vector<Json> m_servers;
    std::optional<QString> m_nodeCommand;
    std::optional<QString> m_nodeVersion;
};

}  // namespace zarn
