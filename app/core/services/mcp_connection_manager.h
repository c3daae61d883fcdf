#pragma once

#include "../mcp/async_result.h"
#include "../mcp/mcp_client.h"
#include "../mcp/mcp_types.h"
#include "../models/mcp_configuration.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zarn {

class McpConfigurationStore;
class McpTransportBuilder;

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

// Where one server's connection stands. A server with none of these has no connection.
enum class McpConnectionState {
    Connecting,  // handshake or first listings under way; a disconnect cancels it
    Connected,   // has a record: its tools are offered
    Closing,     // record gone, transport still closing
};

// The live connections to configured servers: connecting with its order of checks and attempts,
// the records, the active server, and closing. A disconnect that comes while a server is still
// connecting cancels the connect, so that server's tools never get offered. Runs on the UI thread.
class McpConnectionManager : public QObject {
    Q_OBJECT
public:
    McpConnectionManager(McpConfigurationStore& store, McpTransportBuilder& builder, QObject* parent = nullptr);
    ~McpConnectionManager() override;

    QCoro::Task<> connectToServer(QString id);
    // Resolve once the transport is closed (process ended, worker stopped, remote session ended).
    QCoro::Task<> disconnectFromServer(QString id);
    QCoro::Task<> disconnectAll();
    // Cancels every connect, closes every connection and refuses new connects. Waits at most boundMs.
    QCoro::Task<> shutdown(int boundMs);

    std::optional<McpConnectionState> state(const QString& id) const;
    QStringList connectingIds() const { return m_connecting.keys(); }
    const ConnectedServerMap& connected() const { return m_connected; }
    const ConnectedServer* findRecord(const QString& id) const { return findConnectedServer(m_connected, id); }
    bool isServerConnected(const QString& id) const;
    // Gives the record of `id` a new tool list, when it still holds `client`.
    bool replaceTools(const QString& id, const std::shared_ptr<mcp::McpClient>& client, std::vector<mcp::McpTool> tools);

    void setActiveServer(const QString& id);
    const std::optional<QString>& activeServerId() const { return m_activeServerId; }
    void clearActiveServer() { m_activeServerId.reset(); }

Q_SIGNALS:
    // A record was added or removed (not emitted for a refreshed tool list).
    void connectionsChanged();

private:
    struct Attempt;
    struct Closing;

    QCoro::Task<> connectNew(McpServerConfig server, std::shared_ptr<Attempt> attempt);
    QCoro::Task<std::shared_ptr<mcp::McpClient>> connectWithRetry(mcp::McpClientSettings settings,
                                                                   mcp::McpTransportSettings transport,
                                                                   std::shared_ptr<Attempt> attempt);
    QCoro::Task<std::shared_ptr<mcp::McpClient>> connectBundled(McpServerConfig server, std::shared_ptr<Attempt> attempt);
    QCoro::Task<ConnectedServer> makeRecord(McpServerConfig server, std::shared_ptr<mcp::McpClient> client,
                                           std::shared_ptr<Attempt> attempt);
    QCoro::Task<> cancel(std::shared_ptr<Attempt> attempt);
    void removeRecord(const QString& id);

    McpConfigurationStore& m_store;
    McpTransportBuilder& m_builder;
    ConnectedServerMap m_connected;
    QHash<QString, std::shared_ptr<Attempt>> m_connecting;
    QHash<QString, std::shared_ptr<Closing>> m_closing;
    std::optional<QString> m_activeServerId;
    bool m_shutDown = false;
    // Coroutines still running when the manager goes check this before touching it again.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::ConnectedServerMap)
