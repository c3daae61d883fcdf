#pragma once

#include "../json.h"
#include "../models/mcp_configuration.h"
#include "../models/mcp_marketplace_records.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace zarn {

class LoggerService;
class BundledMcpService;
class SecureStorageService;
class MultiMcpService;

// Lets one configuration reload run at a time.
class McpReloadGate : public QObject {
    Q_OBJECT
public:
    bool busy = false;
Q_SIGNALS:
    void released();
};

// Every MCP server the marketplace side offers: the shipped servers that are switched on and the
// packages installed under the support folder's "mcp_servers/installed". It turns each into a server
// entry (writing a launcher for each Node.js package) and reloads the connection service's
// configuration with them beside the servers the user configured, then connects what is not connected.
//
// Secrets stay out of the configuration text: a package's stored value reaches its entry as an input
// reference ("${input:...}") whose value the secure store holds.
class McpRegistryService {
public:
    struct Options {
        // Empty: the application support folder.
        QString supportFolder;
        // Write "run.cmd" (the Windows command interpreter's launcher) instead of "run.sh".
        bool windowsLauncher = false;
        // None: the process-wide connection service.
        MultiMcpService* mcp = nullptr;

        static Options machine();
    };

    McpRegistryService(LoggerService& logger, BundledMcpService& bundled, SecureStorageService& secureStorage,
                       Options options = Options::machine());
    ~McpRegistryService();

    QCoro::Task<std::vector<McpServerDefinition>> getAllServers();
    QCoro::Task<Json> generateConfig(QString id);
    QCoro::Task<std::vector<Json>> getAllConfigs();
    // Rebuilds and loads the configuration, then connects every server not yet connected, in parallel,
    // and resolves when all have finished. A second reload waits for the first.
    QCoro::Task<> reloadActiveServers();
    // The same, but resolves once the configuration is loaded; the connections finish in the background
    // and show through the connection service's streams (start-up must not wait for them).
    QCoro::Task<> reloadActiveServersConnectingInBackground();

    // The text of "run.cmd": "@echo off" and the quoted command and entry with "%*". Fails for a
    // command or path holding a double quote or a line break.
    static QString windowsLaunchScript(const QString& nodeCommand, const QString& entryPath);
    // The text of "run.sh": the same command for a POSIX shell, each word quoted.
    static QString shellLaunchScript(const QString& nodeCommand, const QString& entryPath);
    // Whether an id may become a folder or file name (on Windows too: no device names).
    static bool isSafePathSegment(const QString& id);
    // The secure-store key of a package's variable.
    static QString secureKey(const QString& packageId, const QString& variable);
    // The input through which a package's stored value reaches its entry.
    static QString packageInputId(const QString& packageId, const QString& variable);

private:
    struct Generated {
        Json config;
        std::vector<McpInputConfig> inputs;
        bool installedPackage = false;
    };
    struct Installed {
        QString folder;
        McpManifest manifest;
    };

    std::vector<Installed> installedPackages(bool logFailures);
    QCoro::Task<Generated> generate(QString id);
    QCoro::Task<std::vector<Generated>> gatherConfigs();
    QCoro::Task<> reload(bool waitForConnections);
    QCoro::Task<> connectAll(QStringList ids);
    QString installedFolder() const;
    MultiMcpService& mcp() const;

    LoggerService& m_logger;
    BundledMcpService& m_bundled;
    SecureStorageService& m_secureStorage;
    Options m_options;
    std::unique_ptr<McpReloadGate> m_gate;
};

}  // namespace zarn
