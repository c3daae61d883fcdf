#include "mcp_client.h"

#include "../logging/logger_service.h"
#include "../services/environment_service.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace zarn::mcp {

namespace {

std::shared_ptr<McpTransport> shareTransport(std::unique_ptr<McpTransport> transport)
{
    // Released from inside its own signals at times: free it from the event loop.
    return std::shared_ptr<McpTransport>(transport.release(), [](McpTransport* t) { t->deleteLater(); });
}

QCoro::Task<> closeQuietly(std::shared_ptr<McpTransport> transport)
{
    if (!transport)
        co_return;
    try {
        co_await transport->close();
    } catch (...) {
        LoggerService::instance().debug(
            QStringLiteral("Closing an MCP transport failed: %1").arg(errorText(std::current_exception())));
    }
}

}  // namespace

Json McpClientSettings::defaultCapabilities()
{
    Json capabilities = Json::object();
    Json roots = Json::object();
    roots["listChanged"] = true;
    capabilities["roots"] = roots;
    capabilities["sampling"] = Json::object();
    return capabilities;
}

McpClientSettings McpClientSettings::fromEnvironment(const EnvironmentService& environment)
{
    McpClientSettings settings;
    settings.requestTimeoutMs = environment.mcpServerTimeout();
    settings.debugLogging = environment.debugMode();
    return settings;
}

McpClient::McpClient(McpClientSettings settings, QObject* parent) : QObject(parent), m_settings(std::move(settings))
{
    qRegisterMetaType<McpServerInfo>();
}

McpClient::~McpClient()
{
    failPending(QStringLiteral("Connection closed"), rpc::kConnectionClosed);
    if (m_transport) {
        m_transport->disconnect(this);
        // Whatever the transport owns (a child process, sockets, a worker) goes with it.
        auto transport = std::move(m_transport);
        closeQuietly(transport);
    }
}

QCoro::Task<std::unique_ptr<McpClient>> McpClient::connectWithRetry(McpClientSettings settings,
                                                                     McpTransportSettings transport)
{
    return connectWithRetry(std::move(settings), [transport]() { return createTransport(transport); });
}

QCoro::Task<std::unique_ptr<McpClient>> McpClient::connectWithRetry(McpClientSettings settings,
                                                                     McpTransportFactory factory)
{
    const int attempts = std::max(1, settings.maxAttempts);
    QString lastError;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        auto client = std::make_unique<McpClient>(settings);
        std::unique_ptr<McpTransport> transport = factory();
        McpTransport* raw = transport.get();
        std::exception_ptr failure;
        try {
            co_await raw->start();
            // The client owns the transport from here and closes it itself when the handshake fails.
            co_await client->connect(std::move(transport));
            co_return client;
        } catch (...) {
            failure = std::current_exception();
        }
        if (transport)
            co_await closeQuietly(shareTransport(std::move(transport)));
        lastError = errorText(failure);
        LoggerService::instance().warning(
            QStringLiteral("MCP connection attempt %1 of %2 failed").arg(attempt).arg(attempts), lastError);
        if (attempt < attempts)
            co_await QCoro::sleepFor(std::chrono::milliseconds(settings.retryDelayMs));
    }
    throw McpProtocolException(QStringLiteral("Failed to connect after %1 attempts: %2").arg(attempts).arg(lastError));
}

QCoro::Task<> McpClient::connect(std::unique_ptr<McpTransport> transport)
{
    if (m_transport)
        throw McpProtocolException(QStringLiteral("Client is already connected"));
    m_transport = shareTransport(std::move(transport));
    McpTransport* raw = m_transport.get();
    QObject::connect(raw, &McpTransport::messageReceived, this, &McpClient::handleMessage);
    QObject::connect(raw, &McpTransport::errorOccurred, this, &McpClient::handleTransportError);
    QObject::connect(raw, &McpTransport::closed, this, &McpClient::handleClosed);

    QPointer<McpClient> self(this);
    std::exception_ptr failure;
    try {
        Json params = Json::object();
        params["protocolVersion"] = kProtocolVersion;
        params["capabilities"] = m_settings.capabilities;
        Json clientInfo = Json::object();
        clientInfo["name"] = toStd(m_settings.clientName);
        clientInfo["version"] = toStd(m_settings.clientVersion);
        params["clientInfo"] = clientInfo;
        const Json result = co_await requestRaw(QStringLiteral("initialize"), params, std::nullopt);
        if (!self)
            throw McpProtocolException(QStringLiteral("Client is not initialized"));

        const QString version = stringMember(result, "protocolVersion");
        if (!supportedProtocolVersions().contains(version))
            throw McpProtocolException(QStringLiteral("Server's protocol version is not supported: %1").arg(version));
        const Json info = result.is_object() && result.contains("serverInfo") ? result["serverInfo"] : Json::object();
        m_serverInfo = McpServerInfo{stringMember(info, "name", QStringLiteral("unknown")),
                                     stringMember(info, "version", QStringLiteral("unknown")), version};
        m_serverCapabilities = result.is_object() && result.contains("capabilities") && result["capabilities"].is_object()
            ? result["capabilities"]
            : Json::object();
        m_instructions = stringMember(result, "instructions");
        m_initialized = true;
        co_await notify(QStringLiteral("notifications/initialized"), Json());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            m_initialized = false;
            m_serverInfo.reset();
            auto owned = std::move(m_transport);
            if (owned)
                owned->disconnect(this);
            failPending(QStringLiteral("Connection closed"), rpc::kConnectionClosed);
            co_await closeQuietly(owned);
        }
        std::rethrow_exception(failure);
    }
    if (!self)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
    m_lastReport = m_serverInfo;
    LoggerService::instance().debug(QStringLiteral("MCP server %1 %2 speaks protocol %3")
                                        .arg(m_serverInfo->name, m_serverInfo->version, m_serverInfo->protocolVersion));
    Q_EMIT connectReported(*m_serverInfo);
}

QCoro::Task<std::optional<McpServerInfo>> McpClient::waitForConnectReport(int timeoutMs)
{
    if (m_lastReport)
        co_return m_lastReport;
    auto report = co_await qCoro(this, &McpClient::connectReported, std::chrono::milliseconds(timeoutMs));
    if (!report)
        co_return std::nullopt;
    co_return std::optional<McpServerInfo>(*report);
}

void McpClient::ensureInitialized() const
{
    if (!m_initialized || !m_transport)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
}

void McpClient::requireCapability(const char* capability, const QString& what) const
{
    ensureInitialized();
    if (!m_serverCapabilities.contains(capability) || m_serverCapabilities[capability].is_null())
        throw McpProtocolException(QStringLiteral("Server does not support %1").arg(what));
}

QCoro::Task<std::vector<Json>> McpClient::listAll(QString method, const char* member)
{
    std::vector<Json> items;
    std::optional<std::string> cursor;
    // Servers page long lists; a repeated cursor ends the walk rather than looping forever.
    std::vector<std::string> seen;
    do {
        Json params = Json::object();
        if (cursor)
            params["cursor"] = *cursor;
        // g++ 12 mishandles temporaries of a conditional inside co_await: build the value first.
        Json requestParams;
        if (cursor)
            requestParams = params;
        QPointer<McpClient> self(this);
        const Json result = co_await request(method, requestParams);
        if (!self)
            throw McpProtocolException(QStringLiteral("Client is not initialized"));
        if (result.is_object() && result.contains(member) && result[member].is_array())
            for (const Json& item : result[member])
                items.push_back(item);
        cursor.reset();
        if (result.is_object() && result.contains("nextCursor") && result["nextCursor"].is_string()) {
            const std::string next = result["nextCursor"].get<std::string>();
            if (std::find(seen.begin(), seen.end(), next) == seen.end()) {
                seen.push_back(next);
                cursor = next;
            }
        }
    } while (cursor);
    co_return items;
}

QCoro::Task<std::vector<McpTool>> McpClient::listTools()
{
    requireCapability("tools", QStringLiteral("tools"));
    const std::vector<Json> items = co_await listAll(QStringLiteral("tools/list"), "tools");
    std::vector<McpTool> tools;
    for (const Json& item : items)
        tools.push_back(McpTool::fromJson(item));
    co_return tools;
}

QCoro::Task<std::vector<McpResource>> McpClient::listResources()
{
    requireCapability("resources", QStringLiteral("resources"));
    const std::vector<Json> items = co_await listAll(QStringLiteral("resources/list"), "resources");
    std::vector<McpResource> resources;
    for (const Json& item : items)
        resources.push_back(McpResource::fromJson(item));
    co_return resources;
}

QCoro::Task<std::vector<McpPrompt>> McpClient::listPrompts()
{
    requireCapability("prompts", QStringLiteral("prompts"));
    const std::vector<Json> items = co_await listAll(QStringLiteral("prompts/list"), "prompts");
    std::vector<McpPrompt> prompts;
    for (const Json& item : items)
        prompts.push_back(McpPrompt::fromJson(item));
    co_return prompts;
}

QCoro::Task<McpCallToolResult> McpClient::callTool(QString name, Json arguments)
{
    requireCapability("tools", QStringLiteral("tools"));
    Json params = Json::object();
    params["name"] = toStd(name);
    params["arguments"] = arguments.is_object() ? arguments : Json::object();
    const Json result = co_await request(QStringLiteral("tools/call"), params);
    co_return McpCallToolResult::fromJson(result);
}

QCoro::Task<McpGetPromptResult> McpClient::getPrompt(QString name, Json arguments)
{
    requireCapability("prompts", QStringLiteral("prompts"));
    Json params = Json::object();
    params["name"] = toStd(name);
    if (arguments.is_object() && !arguments.empty())
        params["arguments"] = arguments;
    const Json result = co_await request(QStringLiteral("prompts/get"), params);
    co_return McpGetPromptResult::fromJson(result);
}

QCoro::Task<McpReadResourceResult> McpClient::readResource(QString uri)
{
    requireCapability("resources", QStringLiteral("resources"));
    Json params = Json::object();
    params["uri"] = toStd(uri);
    const Json result = co_await request(QStringLiteral("resources/read"), params);
    co_return McpReadResourceResult::fromJson(result);
}

QCoro::Task<> McpClient::ping()
{
    ensureInitialized();
    co_await request(QStringLiteral("ping"), Json());
}

QCoro::Task<Json> McpClient::request(QString method, Json params, std::optional<int> timeoutMs)
{
    ensureInitialized();
    co_return co_await requestRaw(std::move(method), std::move(params), timeoutMs);
}

QCoro::Task<Json> McpClient::requestRaw(QString method, Json params, std::optional<int> timeoutMs)
{
    if (!m_transport)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
    const qint64 id = ++m_nextId;
    Pending pending;
    pending.method = method;
    const int timeout = timeoutMs.value_or(m_settings.requestTimeoutMs);
    if (timeout > 0) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        QObject::connect(pending.timer, &QTimer::timeout, this, [this, id]() {
            auto it = m_pending.find(id);
            if (it == m_pending.end())
                return;
            Pending expired = it->second;
            m_pending.erase(it);
            expired.timer->deleteLater();
            expired.result.reject(std::make_exception_ptr(
                McpProtocolException(QStringLiteral("Request timed out"), rpc::kRequestTimeout)));
            // Tell the server it may stop working on it.
            if (m_transport && !m_transport->isClosed()) {
                Json params = Json::object();
                params["requestId"] = id;
                params["reason"] = "Request timed out";
                [](QPointer<McpClient> self, Json message) -> QCoro::Task<> {
                    try {
                        if (self)
                            co_await self->sendMessage(message);
                    } catch (...) {
                    }
                }(QPointer<McpClient>(this), rpc::notification(QStringLiteral("notifications/cancelled"), params));
            }
        });
        pending.timer->start(timeout);
    }
    AsyncResult<Json> result = pending.result;
    m_pending.emplace(id, pending);

    QPointer<McpClient> self(this);
    std::exception_ptr failure;
    try {
        co_await sendMessage(rpc::request(Json(id), method, params));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            auto it = m_pending.find(id);
            if (it != m_pending.end()) {
                if (it->second.timer)
                    it->second.timer->deleteLater();
                m_pending.erase(it);
            }
        }
        std::rethrow_exception(failure);
    }
    // Settled by the answer, the time-out or the close; nothing of `this` is touched after it.
    co_return co_await result.wait();
}

QCoro::Task<> McpClient::notify(QString method, Json params)
{
    co_await sendMessage(rpc::notification(method, params));
}

QCoro::Task<> McpClient::sendMessage(Json message)
{
    std::shared_ptr<McpTransport> transport = m_transport;
    if (!transport)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
    logTraffic("→", message);
    co_await transport->send(std::move(message));
}

void McpClient::logTraffic(const char* direction, const Json& message) const
{
    if (m_settings.debugLogging)
        // Keys and tokens in the traffic (tool arguments, results) are masked like any logged data.
        LoggerService::instance().trace(
            QStringLiteral("MCP %1 %2").arg(QString::fromUtf8(direction), fromStd(LoggerService::sanitizeData(message).dump())));
}

void McpClient::handleMessage(const Json& message)
{
    logTraffic("←", message);
    if (rpc::isResponse(message)) {
        handleResponse(message);
    } else if (rpc::isRequest(message)) {
        handleServerRequest(message);
    } else if (rpc::isNotification(message)) {
        const Json params = message.contains("params") ? message["params"] : Json::object();
        Q_EMIT notificationReceived(stringMember(message, "method"), params);
    } else {
        LoggerService::instance().debug(QStringLiteral("Ignoring a malformed MCP message: %1").arg(fromStd(message.dump()).left(200)));
    }
}

void McpClient::handleResponse(const Json& message)
{
    const Json& id = message["id"];
    if (!id.is_number_integer()) {
        LoggerService::instance().debug(QStringLiteral("MCP answer for an unknown request: %1").arg(fromStd(id.dump())));
        return;
    }
    auto it = m_pending.find(id.get<qint64>());
    if (it == m_pending.end()) {
        LoggerService::instance().debug(QStringLiteral("MCP answer for an unknown request: %1").arg(fromStd(id.dump())));
        return;
    }
    Pending pending = it->second;
    m_pending.erase(it);
    if (pending.timer)
        pending.timer->deleteLater();
    if (message.contains("error")) {
        const Json& error = message["error"];
        std::optional<int> code;
        if (error.is_object() && error.contains("code") && error["code"].is_number_integer())
            code = error["code"].get<int>();
        QString text = stringMember(error, "message", QStringLiteral("Unknown error"));
        pending.result.reject(std::make_exception_ptr(McpProtocolException(text, code)));
    } else {
        pending.result.resolve(message["result"]);
    }
}

void McpClient::handleServerRequest(const Json& message)
{
    const QString method = stringMember(message, "method");
    const Json id = message["id"];
    Json answer;
    if (method == QLatin1String("ping")) {
        answer = rpc::result(id, Json::object());
    } else if (method == QLatin1String("roots/list")) {
        Json result = Json::object();
        result["roots"] = Json::array();
        answer = rpc::result(id, result);
    } else {
        answer = rpc::error(id, rpc::kMethodNotFound, QStringLiteral("Method not found: %1").arg(method));
    }
    [](QPointer<McpClient> self, Json reply) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->sendMessage(reply);
        } catch (...) {
            LoggerService::instance().debug(
                QStringLiteral("Answering an MCP server request failed: %1").arg(errorText(std::current_exception())));
        }
    }(QPointer<McpClient>(this), answer);
}

void McpClient::handleTransportError(const QString& error)
{
    LoggerService::instance().warning(QStringLiteral("MCP transport error"), error);
    Q_EMIT errorOccurred(error);
}

void McpClient::handleClosed()
{
    m_initialized = false;
    const QString reason = m_transport ? m_transport->closeReason() : QString();
    failPending(reason.isEmpty() ? QStringLiteral("Connection closed") : QStringLiteral("Connection closed: %1").arg(reason),
                rpc::kConnectionClosed);
    releaseTransport();
    Q_EMIT closed();
}

void McpClient::failPending(const QString& message, int code)
{
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [id, entry] : pending) {
        if (entry.timer)
            entry.timer->deleteLater();
        entry.result.reject(std::make_exception_ptr(McpProtocolException(message, code)));
    }
}

void McpClient::releaseTransport()
{
    if (!m_transport)
        return;
    m_transport->disconnect(this);
    auto transport = std::move(m_transport);
    // The peer closed: still release what the transport holds (a process that lingers, a worker).
    closeQuietly(transport);
}

QCoro::Task<> McpClient::disconnect()
{
    m_initialized = false;
    failPending(QStringLiteral("Connection closed"), rpc::kConnectionClosed);
    auto transport = std::move(m_transport);
    if (!transport)
        co_return;
    transport->disconnect(this);
    co_await closeQuietly(transport);
}

}  // namespace zarn::mcp
