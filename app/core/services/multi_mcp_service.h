#pragma once

#include "../errors/exceptions.h"
#include "../mcp/mcp_client.h"
#include "../mcp/mcp_types.h"
#include "../mcp/transport_settings.h"
#include "../models/mcp_configuration.h"
#include "mcp_catalogue.h"
#include "mcp_configuration_store.h"
#include "mcp_connection_manager.h"
#include "mcp_transport_builder.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zarn {

class StorageService;
class SecureStorageService;
class SettingsService;
class EnvironmentService;

// The one service through which the application talks to MCP servers. It puts together the
// configuration store (with its input values), the connection manager and the catalogue of tools,
// resources and prompts, and announces every change with a signal (each carries a copy). Runs on the
// UI thread.
class MultiMcpService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kConfigurationKey = McpConfigurationStore::kConfigurationKey;
    static constexpr const char* kZarnApiKeyInput = McpConfigurationStore::kZarnApiKeyInput;

    // The process-wide instance over the process-wide stores.
    // A service over given stores (tests); the stores must outlive it.
    MultiMcpService(StorageService& storage, SecureStorageService& secureStorage, SettingsService& settings,
                    EnvironmentService& environment, QObject* parent = nullptr);
    ~MultiMcpService() override;

    // --- configuration and input values ---
    // Loads the stored configuration; a stored text that no longer parses is logged and left alone.
    QCoro::Task<> init();
    // Parses and applies a document; the text is stored as given unless a literal "X-API-KEY" value had
    // to move to the secure store. Fails with McpConfigurationException and then changes nothing.
    QCoro::Task<> loadConfiguration(QString text);
    // Disconnects connected servers that the list drops or disables (and cancels their connects under
    // way), then applies the list with the current inputs.
    QCoro::Task<> updateServers(std::vector<McpServerConfig> servers);
    QCoro::Task<> clearConfiguration(bool deleteInputValues = false);
    QCoro::Task<> updateInputValue(QString inputId, QString value);

    const std::optional<McpConfiguration>& configuration() const { return m_store.configuration(); }
    const std::optional<QString>& configurationJson() const { return m_store.configurationJson(); }
    const std::vector<McpServerConfig>& servers() const { return m_store.servers(); }
    const std::vector<McpInputConfig>& inputs() const { return m_store.inputs(); }
    InputValues inputValues() const { return m_store.inputValues(); }

    // --- connections ---
    QCoro::Task<> connectToServer(QString id);
    // Resolve once the transports are closed; a server still connecting is cancelled and never offered.
    QCoro::Task<> disconnectFromServer(QString id);
    QCoro::Task<> disconnectAll();
    // For the application's exit: cancels every connect, closes every connection (remote sessions get
    // their end) and refuses new connects; waits at most boundMs.
    QCoro::Task<> shutdown(int boundMs = kShutdownBoundMs);
    // The same for the end of the process, after the event loop has ended: runs it on a nested loop.
    // Does nothing when the registry never built the process's one.
    static void shutdownInstanceBeforeExit(int boundMs = kShutdownBoundMs);
    static constexpr int kShutdownBoundMs = 3000;

    void setActiveServer(const QString& id);
    bool isServerConnected(const QString& id) const;
    std::optional<McpConnectionState> connectionState(const QString& id) const { return m_connections.state(id); }
    ConnectedServerMap connectedServers() const { return m_connections.connected(); }
    // Without copying the connections (their tool lists): the chat asks on every request.
    std::size_t connectedServerCount() const { return m_connections.connected().size(); }
    const std::optional<QString>& activeServerId() const { return m_connections.activeServerId(); }
    QStringList missingInputs(const QString& id) const;

    // --- aggregation and calls ---
    const std::vector<mcp::McpTool>& allTools() const { return m_catalogue.allTools(); }
    const std::vector<mcp::McpResource>& allResources() const { return m_catalogue.allResources(); }
    const std::vector<mcp::McpPrompt>& allPrompts() const { return m_catalogue.allPrompts(); }
    QCoro::Task<std::vector<mcp::McpTool>> getTools(bool forceRefresh = false);
    QCoro::Task<std::vector<mcp::McpTool>> getServerTools(QString id);
    QCoro::Task<mcp::McpCallToolResult> callTool(QString name, Json arguments);
    QCoro::Task<mcp::McpCallToolResult> callToolOnServer(QString id, QString name, Json arguments);
    QCoro::Task<mcp::McpGetPromptResult> getPromptFromServer(QString id, QString name,
                                                              std::optional<Json> arguments = std::nullopt);
    QCoro::Task<mcp::McpReadResourceResult> readResourceFromServer(QString id, QString uri);

    // The transport settings a remote or stdio entry connects with (exposed for tests and the tester).
    mcp::McpTransportSettings transportSettingsFor(const McpServerConfig& server) const;
    // The header rule of sse and http servers.
    HttpHeaders headersFor(const McpServerConfig& server) const;
    // The worker environment of a built-in server: the user's folders for "zarn-local-system" only.
    static QMap<QString, QString> bundledEnvironment(const QString& command);

Q_SIGNALS:
    // After every connect and disconnect, after that operation's aggregate signals.
    void serversStream(const zarn::ConnectedServerMap& servers);
    // At every re-aggregation, in this order.
    void toolsStream(const std::vector<zarn::mcp::McpTool>& tools);
    void resourcesStream(const std::vector<zarn::mcp::McpResource>& resources);
    void promptsStream(const std::vector<zarn::mcp::McpPrompt>& prompts);
    // At every apply and clear of the configuration (inputValuesStream also after updateInputValue).
    void configStream(const std::vector<zarn::McpServerConfig>& servers);
    void inputsStream(const std::vector<zarn::McpInputConfig>& inputs);
    void inputValuesStream(const zarn::InputValues& values);

private:
    void afterApply();
    void publishConfiguration();
    // Disconnects (and cancels the connects of) the servers that `servers` drops or disables: what is
    // not configured any more is not connected either.
    QCoro::Task<> disconnectServersNotIn(std::vector<McpServerConfig> servers);

    McpConfigurationStore m_store;
    McpTransportBuilder m_builder;
    McpConnectionManager m_connections;
    McpCatalogue m_catalogue;
};

}  // namespace zarn

Q_DECLARE_METATYPE(std::vector<zarn::McpServerConfig>)
Q_DECLARE_METATYPE(std::vector<zarn::McpInputConfig>)
Q_DECLARE_METATYPE(zarn::InputValues)
