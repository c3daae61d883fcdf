#pragma once

#include "../errors/exceptions.h"
#include "../mcp/mcp_client.h"
#include "../mcp/mcp_types.h"
#include "../mcp/transport_settings.h"
#include "../models/mcp_configuration.h"

#include <QDateTime>
#include <QHash>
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

// One live connection; a refresh replaces the whole record. Copies share the client.
struct ConnectedServer {
    McpServerConfig config;
    std::shared_ptr<mcp::McpClient> client;
    std::vector<mcp::McpTool> tools;
    std::vector<mcp::McpResource> resources;
    std::vector<mcp::McpPrompt> prompts;
    QDateTime connectedAt;
    mcp::McpServerInfo serverInfo;

    const QString& id() const { return config.id(); }
    std::optional<mcp::McpTool> getTool(const QString& name) const;
    // True while the client still holds its transport (it drops it when the server goes away).
    bool isConnected() const { return client && client->isConnected(); }
};

// Connected servers in connection order.
using ConnectedServerMap = std::vector<ConnectedServer>;
const ConnectedServer* findConnectedServer(const ConnectedServerMap& servers, const QString& id);

// The one service through which the application talks to MCP servers: the configuration and its input
// values, any number of live connections, the aggregated tools, resources and prompts, calls routed by
// tool name, and a signal for every change (each carries a copy). Runs on the UI thread.
class MultiMcpService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kConfigurationKey = "mcp_configuration";
    static constexpr const char* kZarnApiKeyInput = "zarn_api_key";

    // The process-wide instance over the process-wide stores.
    static MultiMcpService& instance();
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
    // Disconnects connected servers that the list drops or disables, then applies the list with the
    // current inputs.
    QCoro::Task<> updateServers(std::vector<McpServerConfig> servers);
    QCoro::Task<> clearConfiguration(bool deleteInputValues = false);
    QCoro::Task<> updateInputValue(QString inputId, QString value);

    const std::optional<McpConfiguration>& configuration() const { return m_configuration; }
    const std::optional<QString>& configurationJson() const { return m_configurationJson; }
    const std::vector<McpServerConfig>& servers() const { return m_servers; }
    const std::vector<McpInputConfig>& inputs() const { return m_inputs; }
    InputValues inputValues() const { return m_inputValues; }

    // --- connections ---
    QCoro::Task<> connectToServer(QString id);
    QCoro::Task<> disconnectFromServer(QString id);
    QCoro::Task<> disconnectAll();
    void setActiveServer(const QString& id);
    bool isServerConnected(const QString& id) const;
    ConnectedServerMap connectedServers() const { return m_connected; }
    // Without copying the connections (their tool lists): the chat asks on every request.
    std::size_t connectedServerCount() const { return m_connected.size(); }
    const std::optional<QString>& activeServerId() const { return m_activeServerId; }
    QStringList missingInputs(const QString& id) const;

    // --- aggregation and calls ---
    const std::vector<mcp::McpTool>& allTools() const { return m_allTools; }
    const std::vector<mcp::McpResource>& allResources() const { return m_allResources; }
    const std::vector<mcp::McpPrompt>& allPrompts() const { return m_allPrompts; }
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
    struct Connecting;

    const McpServerConfig* findServer(const QString& id) const;
    ConnectedServer* findRecord(const QString& id);
    mcp::McpClientSettings clientSettings() const;
    QCoro::Task<> connectNew(McpServerConfig server);
    QCoro::Task<std::shared_ptr<mcp::McpClient>> connectBundled(const McpServerConfig& server);
    QCoro::Task<ConnectedServer> makeRecord(McpServerConfig server, std::shared_ptr<mcp::McpClient> client);
    void removeRecord(const QString& id);
    void updateAggregatedData();
    void publishServers();
    void publishConfiguration();

    QCoro::Task<McpConfiguration> moveLiteralKeysToSecureStore(McpConfiguration configuration, bool* moved);
    QCoro::Task<> apply(McpConfiguration configuration, std::optional<QString> text);
    bool isZarnMcpHost(const std::optional<QString>& url) const;

    StorageService& m_storage;
    SecureStorageService& m_secureStorage;
    SettingsService& m_settings;
    EnvironmentService& m_environment;

    ConnectedServerMap m_connected;
    QHash<QString, std::shared_ptr<Connecting>> m_connecting;
    std::optional<QString> m_activeServerId;
    std::optional<McpConfiguration> m_configuration;
    std::optional<QString> m_configurationJson;
    std::vector<McpServerConfig> m_servers;
    std::vector<McpInputConfig> m_inputs;
    InputValues m_inputValues;
    std::vector<mcp::McpTool> m_allTools;
    std::vector<mcp::McpResource> m_allResources;
    std::vector<mcp::McpPrompt> m_allPrompts;
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::ConnectedServerMap)
Q_DECLARE_METATYPE(std::vector<zarn::mcp::McpTool>)
Q_DECLARE_METATYPE(std::vector<zarn::mcp::McpResource>)
Q_DECLARE_METATYPE(std::vector<zarn::mcp::McpPrompt>)
Q_DECLARE_METATYPE(std::vector<zarn::McpServerConfig>)
Q_DECLARE_METATYPE(std::vector<zarn::McpInputConfig>)
Q_DECLARE_METATYPE(zarn::InputValues)
