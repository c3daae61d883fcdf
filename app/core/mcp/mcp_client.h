#pragma once

#include "async_result.h"
#include "mcp_transport.h"
#include "mcp_types.h"
#include "transport_settings.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace zarn {
class EnvironmentService;
}

namespace zarn::mcp {

struct McpClientSettings {
    QString clientName = QStringLiteral("ZARN");
    QString clientVersion = QStringLiteral("1.1.0");
    // Roots with list-changed notifications, and sampling.
    Json capabilities = defaultCapabilities();
    int maxAttempts = 3;
    int retryDelayMs = 1000;
    int requestTimeoutMs = 30000;
    // Logs every message both ways at trace level.
    bool debugLogging = false;

    static Json defaultCapabilities();
    // The application's settings: time-out from "MCP_SERVER_TIMEOUT", traffic logging in debug mode.
    static McpClientSettings fromEnvironment(const EnvironmentService& environment);
};

using McpTransportFactory = std::function<std::unique_ptr<McpTransport>()>;

// One MCP client session over one transport: the initialize handshake, requests with ids and a
// time-out each, notifications, and answers to the server's own requests ("ping" with {},
// "roots/list" with no roots, anything else with -32601). Runs on the thread that made it.
class McpClient : public QObject {
    Q_OBJECT
public:
    explicit McpClient(McpClientSettings settings = {}, QObject* parent = nullptr);
    ~McpClient() override;

    // Connects over a fresh transport per attempt, up to settings.maxAttempts, settings.retryDelayMs
    // apart. A failed attempt closes its transport (no process, socket or thread is left). After the
    // last failure: McpProtocolException "Failed to connect after <n> attempts: <last error>".
    static QCoro::Task<std::unique_ptr<McpClient>> connectWithRetry(McpClientSettings settings,
                                                                    McpTransportSettings transport);
    static QCoro::Task<std::unique_ptr<McpClient>> connectWithRetry(McpClientSettings settings,
                                                                    McpTransportFactory factory);

    // Starts a transport, bounded by settings.requestTimeoutMs ("Timed out opening the connection").
    static QCoro::Task<> startTransport(McpTransport& transport, const McpClientSettings& settings);

    // Runs the handshake once over a transport that is already started (the worker transport).
    // On failure the transport is closed and released, and the error passed on.
    QCoro::Task<> connect(std::unique_ptr<McpTransport> transport);

    QCoro::Task<std::vector<McpTool>> listTools();
    QCoro::Task<std::vector<McpResource>> listResources();
    QCoro::Task<std::vector<McpPrompt>> listPrompts();
    QCoro::Task<McpCallToolResult> callTool(QString name, Json arguments);
    QCoro::Task<McpGetPromptResult> getPrompt(QString name, Json arguments);
    QCoro::Task<McpReadResourceResult> readResource(QString uri);
    QCoro::Task<> ping();

    // A raw request; the result member of the answer, or McpProtocolException for an error answer.
    QCoro::Task<Json> request(QString method, Json params, std::optional<int> timeoutMs = std::nullopt);
    QCoro::Task<> notify(QString method, Json params);

    // Closes the transport and releases it; pending requests fail with "Connection closed". Completes
    // once the transport has closed (the process ended, the worker finished, the HTTP session's
    // DELETE was answered or timed out), also when the peer had closed it before; each transport
    // bounds its close.
    QCoro::Task<> disconnect();

    // True while the client holds its transport (dropped when the connection closes or fails).
    bool isConnected() const { return m_transport != nullptr; }
    bool isInitialized() const { return m_initialized; }
    std::optional<McpServerInfo> serverInfo() const { return m_serverInfo; }
    Json serverCapabilities() const { return m_serverCapabilities; }
    QString instructions() const { return m_instructions; }
    McpTransport* transport() const { return m_transport.get(); }
    const McpClientSettings& settings() const { return m_settings; }

    // Connect reports: the last one is kept, so a listener that comes after the handshake still gets
    // it at once. Empty after the time-out when no report came.
    std::optional<McpServerInfo> lastConnectReport() const { return m_lastReport; }
    QCoro::Task<std::optional<McpServerInfo>> waitForConnectReport(int timeoutMs);

Q_SIGNALS:
    void connectReported(const zarn::mcp::McpServerInfo& info);
    void notificationReceived(const QString& method, const zarn::Json& params);
    void errorOccurred(const QString& error);
    void closed();

private:
    struct Pending {
        AsyncResult<Json> result;
        QTimer* timer = nullptr;
        QString method;
    };

    void ensureInitialized() const;
    QCoro::Task<> connectShared(std::shared_ptr<McpTransport> transport);
    QCoro::Task<> handshake();
    QCoro::Task<> renewSession();
    QCoro::Task<Json> exchange(QString method, Json params, std::optional<int> timeoutMs);
    void expire(qint64 id);
    void rejectPending(qint64 id, std::exception_ptr error);
    void sendInBackground(Json message, std::optional<qint64> requestId);
    void requireCapability(const char* capability, const QString& what) const;
    void handleMessage(const Json& message);
    void handleResponse(const Json& message);
    void handleServerRequest(const Json& message);
    void handleTransportError(const QString& error);
    void handleClosed();
    void failPending(const QString& message, int code);
    void releaseTransport();
    void logTraffic(const char* direction, const Json& message) const;
    QCoro::Task<Json> requestRaw(QString method, Json params, std::optional<int> timeoutMs);
    QCoro::Task<std::vector<Json>> listAll(QString method, const char* member);

    McpClientSettings m_settings;
    std::shared_ptr<McpTransport> m_transport;
    std::map<qint64, Pending> m_pending;
    // Settled when the transport released after a close has finished closing.
    std::optional<AsyncResult<Done>> m_closing;
    // A new session being set up after the server lost ours; requests that meet the loss share it.
    std::optional<AsyncResult<Done>> m_renewing;
    qint64 m_nextId = 0;
    bool m_initialized = false;
    std::optional<McpServerInfo> m_serverInfo;
    std::optional<McpServerInfo> m_lastReport;
    Json m_serverCapabilities = Json::object();
    QString m_instructions;
};

}  // namespace zarn::mcp

Q_DECLARE_METATYPE(zarn::mcp::McpServerInfo)
