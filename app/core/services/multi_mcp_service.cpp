#include "multi_mcp_service.h"

#include "../logging/logger_service.h"
#include "../mcp/isolate_transport.h"
#include "../mcp/mcp_server_registry.h"
#include "../utils/fire_and_forget.h"
#include "analytics_service.h"
#include "environment_service.h"
#include "secure_storage_service.h"
#include "settings_service.h"
#include "storage_service.h"

#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace zarn {

using namespace zarn::mcp;

namespace {

LoggerService& log() { return LoggerService::instance(); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

McpException notConnected(const QString& id)
{
    return McpException(QStringLiteral("Server %1 is not connected").arg(quoted(id)));
}

std::optional<QString> codeText(const std::optional<int>& code)
{
    return code ? std::optional<QString>(QString::number(*code)) : std::nullopt;
}

// Errors of the library as the service reports them.
McpException mapError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const McpException& e) {
        return e;
    } catch (const McpProtocolException& e) {
        return McpException(e.message(), codeText(e.code()));
    } catch (...) {
        return McpException(errorText(std::current_exception()));
    }
}

// The client is released on the event loop, never inside one of its own signals.
std::shared_ptr<McpClient> shareClient(McpClient* client)
{
    return std::shared_ptr<McpClient>(client, [](McpClient* c) { c->deleteLater(); });
}

QCoro::Task<> disconnectClient(std::shared_ptr<McpClient> client)
{
    try {
        co_await client->disconnect();
    } catch (...) {
        log().debug(QStringLiteral("MCP client disconnect failed: %1").arg(errorText(std::current_exception())));
    }
}

QString joinNames(const HttpHeaders& headers)
{
    QStringList names;
    for (const auto& header : headers)
        names << header.first;
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool hasHeader(const HttpHeaders& headers, const QString& name)
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& header) { return header.first == name; });
}

const Json* rawMember(const Json& raw, const char* name)
{
    const auto it = raw.find(name);
    if (it == raw.end() || it->is_null())
        return nullptr;
    return &*it;
}

template <typename T>
std::optional<T> rawValue(const Json& raw, const char* name)
{
    const Json* value = rawMember(raw, name);
    if (!value)
        return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (!value->is_boolean())
            throw std::runtime_error(QStringLiteral("\"%1\" must be a boolean").arg(QLatin1String(name)).toStdString());
    } else {
        if (!value->is_number_integer())
            throw std::runtime_error(QStringLiteral("\"%1\" must be an integer").arg(QLatin1String(name)).toStdString());
    }
    return value->get<T>();
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

std::optional<McpTool> ConnectedServer::getTool(const QString& name) const
{
    for (const McpTool& tool : tools)
        if (tool.name == name)
            return tool;
    return std::nullopt;
}

const ConnectedServer* findConnectedServer(const ConnectedServerMap& servers, const QString& id)
{
    for (const ConnectedServer& server : servers)
        if (server.id() == id)
            return &server;
    return nullptr;
}

// Callers that asked for an id while it was still connecting; they share the first connect's outcome.
struct MultiMcpService::Connecting {
    std::vector<AsyncResult<Done>> waiters;
};

MultiMcpService& MultiMcpService::instance()
{
    static MultiMcpService* service = new MultiMcpService(StorageService::instance(), SecureStorageService::instance(),
                                                          SettingsService::instance(), EnvironmentService::instance());
    return *service;
}

MultiMcpService::MultiMcpService(StorageService& storage, SecureStorageService& secureStorage,
                                 SettingsService& settings, EnvironmentService& environment, QObject* parent)
    : QObject(parent), m_storage(storage), m_secureStorage(secureStorage), m_settings(settings), m_environment(environment)
{
    qRegisterMetaType<ConnectedServerMap>();
    qRegisterMetaType<std::vector<McpTool>>();
    qRegisterMetaType<std::vector<McpResource>>();
    qRegisterMetaType<std::vector<McpPrompt>>();
    qRegisterMetaType<std::vector<McpServerConfig>>();
    qRegisterMetaType<std::vector<McpInputConfig>>();
    qRegisterMetaType<InputValues>();
}

MultiMcpService::~MultiMcpService()
{
    // Whatever is still connected goes with the service (tests make services of their own).
    for (ConnectedServer& server : m_connected)
        if (server.client)
            fireAndForget(disconnectClient(server.client));
}

// ---------------------------------------------------------------------------------------------------
// Connections

const McpServerConfig* MultiMcpService::findServer(const QString& id) const
{
    for (const McpServerConfig& server : m_servers)
        if (server.id() == id)
            return &server;
    return nullptr;
}

ConnectedServer* MultiMcpService::findRecord(const QString& id)
{
    for (ConnectedServer& server : m_connected)
        if (server.id() == id)
            return &server;
    return nullptr;
}

bool MultiMcpService::isServerConnected(const QString& id) const
{
    const ConnectedServer* record = findConnectedServer(m_connected, id);
    return record && record->isConnected();
}

QStringList MultiMcpService::missingInputs(const QString& id) const
{
    const McpServerConfig* server = findServer(id);
    if (!server)
        throw McpException(QStringLiteral("Unknown server %1").arg(quoted(id)));
    QStringList missing;
    for (const QString& input : server->referencedInputs()) {
        const std::optional<QString> value = m_inputValues.value(input);
        if ((!value || value->isEmpty()) && !missing.contains(input))
            missing << input;
    }
    return missing;
}

McpClientSettings MultiMcpService::clientSettings() const
{
    McpClientSettings settings = McpClientSettings::fromEnvironment(m_environment);
    settings.clientName = QStringLiteral("ZARN");
    settings.clientVersion = QStringLiteral("1.1.0");
    settings.maxAttempts = 3;
    settings.retryDelayMs = 1000;
    return settings;
}

QCoro::Task<> MultiMcpService::connectToServer(QString id)
{
    const McpServerConfig* found = findServer(id);
    if (!found)
        throw McpException(QStringLiteral("Unknown server %1").arg(quoted(id)));
    if (!found->isSupported())
        throw McpException(
            QStringLiteral("Server %1 uses unsupported transport %2").arg(quoted(id), quoted(found->type())));

    // A second connect while the first is under way waits for it instead of starting another client.
    if (auto it = m_connecting.find(id); it != m_connecting.end()) {
        AsyncResult<Done> waiter;
        it.value()->waiters.push_back(waiter);
        co_await waiter.wait();
        co_return;
    }

    if (ConnectedServer* record = findRecord(id)) {
        if (record->isConnected()) {
            log().info(QStringLiteral("Server %1 is already connected").arg(quoted(id)));
            co_return;
        }
        // The server went away: release the dead record and connect anew.
        log().info(QStringLiteral("Server %1 lost its connection; connecting again").arg(quoted(id)));
        co_await disconnectFromServer(id);
        found = findServer(id);
        if (!found)
            throw McpException(QStringLiteral("Unknown server %1").arg(quoted(id)));
    }

    const McpServerConfig server = *found;
    if (!server.enabled())
        throw McpException(QStringLiteral("Server %1 is disabled").arg(quoted(id)));
    const QStringList missing = missingInputs(id);
    if (!missing.isEmpty())
        throw McpException(
            QStringLiteral("Server %1 requires inputs: %2").arg(quoted(id), missing.join(QStringLiteral(", "))));

    auto connecting = std::make_shared<Connecting>();
    m_connecting.insert(id, connecting);
    std::exception_ptr failure;
    try {
        co_await connectNew(server);
    } catch (...) {
        failure = std::current_exception();
    }
    m_connecting.remove(id);
    for (AsyncResult<Done>& waiter : connecting->waiters) {
        if (failure)
            waiter.reject(failure);
        else
            waiter.resolve(Done{});
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MultiMcpService::connectNew(McpServerConfig server)
{
    const QString id = server.id();
    log().info(QStringLiteral("Connecting to MCP server: %1").arg(id));
    try {
        const McpClientSettings settings = clientSettings();
        std::shared_ptr<McpClient> client;
        if (server.type() == QLatin1String("bundled_isolate")) {
            client = co_await connectBundled(server);
        } else {
            const McpTransportSettings transport = transportSettingsFor(server);
            std::exception_ptr failure;
            try {
                std::unique_ptr<McpClient> connected = co_await McpClient::connectWithRetry(settings, transport);
                client = shareClient(connected.release());
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                const McpException mapped = mapError(failure);
                AnalyticsService::instance().logMcpConnection(false);
                log().error(QStringLiteral("Failed to connect to MCP server: %1").arg(id), mapped.toString());
                throw mapped;
            }
        }

        ConnectedServer record = co_await makeRecord(server, client);
        m_connected.push_back(std::move(record));
        if (!m_activeServerId)
            m_activeServerId = id;
        AnalyticsService::instance().logMcpConnection(true);
        log().info(QStringLiteral("✓ Connected to MCP server: %1").arg(id));
        updateAggregatedData();
        publishServers();
    } catch (...) {
        log().error(QStringLiteral("Error connecting to server %1").arg(quoted(id)), errorText(std::current_exception()));
        throw;
    }
}

QMap<QString, QString> MultiMcpService::bundledEnvironment(const QString& command)
{
    QMap<QString, QString> environment;
    if (command != QLatin1String("zarn-local-system"))
        return environment;
    // Both folders are asked for before either is set.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (documents.isEmpty()) {
        log().warning(QStringLiteral("Failed to get system paths for local-system server"),
                      QStringLiteral("the documents folder is unknown"));
        return environment;
    }
    environment.insert(QStringLiteral("APP_DOCUMENTS"), documents);
    if (!downloads.isEmpty())
        environment.insert(QStringLiteral("DOWNLOADS"), downloads);
    return environment;
}

QCoro::Task<std::shared_ptr<McpClient>> MultiMcpService::connectBundled(const McpServerConfig& server)
{
    const QString command = server.command().value_or(QString());
    const std::optional<McpEntryPoint> entryPoint = McpServerRegistry::getEntryPoint(command);
    if (!entryPoint)
        throw McpException(QStringLiteral("Entry point %1 not found in registry").arg(quoted(command)));
    auto transport = std::make_unique<IsolateTransport>(*entryPoint, bundledEnvironment(command));
    co_await transport->start();
    std::shared_ptr<McpClient> client = shareClient(new McpClient(clientSettings()));
    co_await client->connect(std::move(transport));
    co_return client;
}

QCoro::Task<ConnectedServer> MultiMcpService::makeRecord(McpServerConfig server, std::shared_ptr<McpClient> client)
{
    const QString id = server.id();
    const std::optional<McpServerInfo> report = co_await client->waitForConnectReport(5000);
    const McpServerInfo info = report ? *report : McpServerInfo{server.name(), QStringLiteral("unknown"), QStringLiteral("unknown")};

    std::vector<McpTool> tools;
    std::exception_ptr toolFailure;
    try {
        tools = co_await client->listTools();
    } catch (...) {
        toolFailure = std::current_exception();
    }
    if (toolFailure) {
        // No record is made: close the session so no process, worker or remote session is left behind.
        co_await disconnectClient(client);
        std::rethrow_exception(toolFailure);
    }

    std::vector<McpResource> resources;
    try {
        resources = co_await client->listResources();
    } catch (const McpProtocolException& e) {
        if (e.code() == rpc::kMethodNotFound)
            log().debug(QStringLiteral("Server %1 does not support resources").arg(quoted(id)));
        else
            log().warning(QStringLiteral("Failed to list resources for server %1: %2").arg(quoted(id), e.toString()));
    } catch (...) {
        log().warning(QStringLiteral("Unexpected error listing resources for server %1: %2")
                          .arg(quoted(id), errorText(std::current_exception())));
    }

    std::vector<McpPrompt> prompts;
    try {
        prompts = co_await client->listPrompts();
    } catch (const McpProtocolException& e) {
        if (e.code() == rpc::kMethodNotFound)
            log().debug(QStringLiteral("Server %1 does not support prompts").arg(quoted(id)));
        else
            log().warning(QStringLiteral("Failed to list prompts for server %1: %2").arg(quoted(id), e.toString()));
    } catch (...) {
        log().warning(QStringLiteral("Unexpected error listing prompts for server %1: %2")
                          .arg(quoted(id), errorText(std::current_exception())));
    }

    co_return ConnectedServer{std::move(server), std::move(client), std::move(tools), std::move(resources),
                              std::move(prompts), QDateTime::currentDateTime(), info};
}

McpTransportSettings MultiMcpService::transportSettingsFor(const McpServerConfig& server) const
{
    const QString id = server.id();
    const Json& raw = server.raw();
    if (server.type() == QLatin1String("stdio")) {
        QStringList args;
        try {
            args = server.resolveArgs(m_inputValues);
        } catch (const McpConfigurationException& e) {
            throw McpException(QStringLiteral("Failed to resolve args for server %1: ").arg(quoted(id)) + e.userMessage());
        }
        OrderedTextMap environment;
        try {
            environment = server.resolveEnvironment(m_inputValues);
        } catch (const McpConfigurationException& e) {
            throw McpException(QStringLiteral("Failed to resolve environment for server %1: Configuration error: ").arg(quoted(id))
                               + e.message());
        }
        // Counts only: resolved arguments and values may hold input secrets.
        log().debug(QStringLiteral("Building STDIO transport for %1: command=%2, args=%3, env=%4 vars")
                        .arg(quoted(id), server.command().value_or(QString()))
                        .arg(args.size())
                        .arg(environment.size()));
        StdioTransportSettings settings;
        settings.command = server.command().value_or(QString());
        settings.args = args;
        settings.workingDirectory = server.workingDirectory();
        if (!environment.empty()) {
            QMap<QString, QString> map;
            for (const auto& [name, value] : environment)
                map.insert(name, value);
            settings.environment = map;
        }
        return settings;
    }

    const QString url = server.url().value_or(QString());
    if (server.type() == QLatin1String("http")) {
        StreamableHttpTransportSettings settings;
        settings.url = QUrl(url);
        settings.headers = headersFor(server);
        settings.timeoutMs = rawValue<int>(raw, "timeout").value_or(m_environment.mcpServerTimeout());
        settings.enableCompression = rawValue<bool>(raw, "enableCompression").value_or(false);
        settings.heartbeatIntervalSeconds = rawValue<int>(raw, "heartbeatInterval");
        settings.useHttp2 = rawValue<bool>(raw, "useHttp2").value_or(false);
        log().debug(QStringLiteral("Building HTTP transport for %1: URL=%2, timeout=%3s, headers=%4, useHttp2=%5")
                        .arg(quoted(id), LoggerService::sanitizeUrl(url))
                        .arg(settings.timeoutMs / 1000)
                        .arg(joinNames(settings.headers), boolText(settings.useHttp2)));
        settings.maxConcurrentRequests = rawValue<int>(raw, "maxConcurrentRequests").value_or(4);
        settings.terminateOnClose = rawValue<bool>(raw, "terminateOnClose").value_or(true);
        return settings;
    }

    SseTransportSettings settings;
    settings.url = QUrl(url);
    settings.headers = headersFor(server);
    settings.enableCompression = rawValue<bool>(raw, "enableCompression").value_or(false);
    settings.heartbeatIntervalSeconds = rawValue<int>(raw, "heartbeatInterval");
    settings.connectTimeoutMs = m_environment.mcpServerTimeout();
    log().debug(QStringLiteral("Building SSE transport for %1: URL=%2, compression=%3, headers=%4")
                    .arg(quoted(id), LoggerService::sanitizeUrl(url), boolText(settings.enableCompression),
                         joinNames(settings.headers)));
    return settings;
}

bool MultiMcpService::isZarnMcpHost(const std::optional<QString>& url) const
{
    if (!url)
        return false;
    const QString host = m_settings.zarnMcpHost().trimmed();
    const QString urlHost = QUrl(*url).host();
    return !host.isEmpty() && !urlHost.isEmpty() && urlHost.compare(host, Qt::CaseInsensitive) == 0;
}

HttpHeaders MultiMcpService::headersFor(const McpServerConfig& server) const
{
    OrderedTextMap resolved;
    try {
        resolved = server.resolveHeaders(m_inputValues);
    } catch (const McpConfigurationException& e) {
        throw McpException(QStringLiteral("Failed to resolve headers for server %1: Configuration error: ").arg(quoted(server.id()))
                           + e.message());
    }
    HttpHeaders configured(resolved.begin(), resolved.end());
    HttpHeaders headers;
    // Names compare with their letter case: a configured "accept" does not stand in for "Accept".
    if (!hasHeader(configured, QStringLiteral("Accept")))
        headers.emplace_back(QStringLiteral("Accept"), QStringLiteral("application/json, text/event-stream"));
    if (!hasHeader(configured, QStringLiteral("Content-Type")))
        headers.emplace_back(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    headers.insert(headers.end(), configured.begin(), configured.end());
    if (hasHeader(headers, QStringLiteral("X-API-KEY")))
        return headers;
    // The backend key goes to the ZARN MCP host and nowhere else.
    if (isZarnMcpHost(server.url())) {
        const std::optional<QString> key = m_inputValues.value(QString::fromLatin1(kZarnApiKeyInput));
        if (key && !key->isEmpty()) {
            headers.emplace_back(QStringLiteral("X-API-KEY"), *key);
            log().debug(QStringLiteral("Auto-injected X-API-KEY for ZARN server: %1").arg(server.id()));
        }
    }
    return headers;
}

QCoro::Task<> MultiMcpService::disconnectFromServer(QString id)
{
    ConnectedServer* record = findRecord(id);
    if (!record) {
        log().warning(QStringLiteral("Server %1 is not connected").arg(quoted(id)));
        co_return;
    }
    log().info(QStringLiteral("Disconnecting from MCP server: %1").arg(id));
    try {
        // The close runs on; the record holds the only reference the service keeps.
        fireAndForget(disconnectClient(record->client));
        removeRecord(id);
        updateAggregatedData();
        publishServers();
        log().info(QStringLiteral("✓ Disconnected from MCP server: %1").arg(id));
    } catch (...) {
        log().error(QStringLiteral("Error disconnecting from server %1").arg(quoted(id)), errorText(std::current_exception()));
        throw;
    }
}

void MultiMcpService::removeRecord(const QString& id)
{
    m_connected.erase(std::remove_if(m_connected.begin(), m_connected.end(),
                                     [&](const ConnectedServer& server) { return server.id() == id; }),
                      m_connected.end());
    if (m_activeServerId == id) {
        if (m_connected.empty())
            m_activeServerId.reset();
        else
            m_activeServerId = m_connected.front().id();
    }
}

QCoro::Task<> MultiMcpService::disconnectAll()
{
    log().info(QStringLiteral("Disconnecting from all MCP servers"));
    QStringList ids;
    for (const ConnectedServer& server : m_connected)
        ids << server.id();
    std::exception_ptr firstFailure;
    // Each disconnect removes its record before its first wait, so they run side by side.
    for (const QString& id : ids) {
        try {
            co_await disconnectFromServer(id);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    m_activeServerId.reset();
    log().info(QStringLiteral("✓ Disconnected from all MCP servers"));
}

void MultiMcpService::setActiveServer(const QString& id)
{
    if (!findRecord(id))
        throw notConnected(id);
    m_activeServerId = id;
    log().info(QStringLiteral("Active MCP server set to: %1").arg(id));
}

// ---------------------------------------------------------------------------------------------------
// Aggregation and calls

void MultiMcpService::updateAggregatedData()
{
    log().debug(QStringLiteral("📊 Updating aggregated data from %1 connected server(s)").arg(m_connected.size()));
    std::vector<McpTool> tools;
    std::vector<McpResource> resources;
    std::vector<McpPrompt> prompts;
    for (const ConnectedServer& server : m_connected) {
        log().debug(QStringLiteral("  📦 Server %1: %2 tools, %3 resources, %4 prompts")
                        .arg(server.id())
                        .arg(server.tools.size())
                        .arg(server.resources.size())
                        .arg(server.prompts.size()));
        tools.insert(tools.end(), server.tools.begin(), server.tools.end());
        resources.insert(resources.end(), server.resources.begin(), server.resources.end());
        prompts.insert(prompts.end(), server.prompts.begin(), server.prompts.end());
    }
    m_allTools = std::move(tools);
    m_allResources = std::move(resources);
    m_allPrompts = std::move(prompts);
    log().info(QStringLiteral("✨ Aggregated: %1 tools, %2 resources, %3 prompts")
                   .arg(m_allTools.size())
                   .arg(m_allResources.size())
                   .arg(m_allPrompts.size()));
    Q_EMIT toolsStream(m_allTools);
    Q_EMIT resourcesStream(m_allResources);
    Q_EMIT promptsStream(m_allPrompts);
}

void MultiMcpService::publishServers() { Q_EMIT serversStream(m_connected); }

QCoro::Task<std::vector<McpTool>> MultiMcpService::getTools(bool forceRefresh)
{
    log().debug(QStringLiteral("🔧 getTools() called - forceRefresh: %1, _allTools.length: %2, connected servers: %3")
                    .arg(boolText(forceRefresh))
                    .arg(m_allTools.size())
                    .arg(m_connected.size()));
    if (!forceRefresh && !m_allTools.empty()) {
        log().debug(QStringLiteral("📦 Returning cached tools: %1").arg(m_allTools.size()));
        co_return std::as_const(m_allTools);
    }
    log().info(QStringLiteral("🔄 Refreshing tools from all connected servers..."));
    QStringList ids;
    for (const ConnectedServer& server : m_connected)
        ids << server.id();
    for (const QString& id : ids) {
        // A server disconnected while an earlier one was refreshed is skipped.
        if (!findRecord(id))
            continue;
        log().debug(QStringLiteral("  🔌 Refreshing tools from server: %1").arg(id));
        co_await getServerTools(id);
    }
    log().info(QStringLiteral("✅ Total tools after refresh: %1").arg(m_allTools.size()));
    co_return std::as_const(m_allTools);
}

QCoro::Task<std::vector<McpTool>> MultiMcpService::getServerTools(QString id)
{
    ConnectedServer* record = findRecord(id);
    if (!record)
        throw notConnected(id);
    std::shared_ptr<McpClient> client = record->client;
    std::vector<McpTool> tools;
    std::exception_ptr failure;
    try {
        tools = co_await client->listTools();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const McpProtocolException& e) {
            throw McpException(e.message(), codeText(e.code()));
        } catch (...) {
            throw McpException(QStringLiteral("Unable to load tools from server %1").arg(quoted(id)));
        }
    }
    record = findRecord(id);
    if (!record || record->client != client)
        throw notConnected(id);
    ConnectedServer refreshed = *record;
    refreshed.tools = tools;
    *record = std::move(refreshed);
    updateAggregatedData();
    co_return tools;
}

namespace {

template <typename T>
QCoro::Task<T> runRequest(QCoro::Task<T> request, QString failedLog, QString unexpectedLog, QString unexpectedMessage)
{
    std::exception_ptr failure;
    try {
        co_return co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const McpProtocolException& e) {
        log().error(failedLog, e.toString());
        throw McpException(e.message(), codeText(e.code()));
    } catch (...) {
        log().error(unexpectedLog, errorText(std::current_exception()));
        throw McpException(unexpectedMessage);
    }
}

QCoro::Task<McpCallToolResult> callOn(std::shared_ptr<McpClient> client, QString id, QString name, Json arguments)
{
    log().debug(QStringLiteral("Calling tool %1 on server %2").arg(quoted(name), quoted(id)));
    co_return co_await runRequest(client->callTool(name, std::move(arguments)),
                                  QStringLiteral("MCP tool call failed: %1 on server %2").arg(name, id),
                                  QStringLiteral("Unexpected MCP tool error: %1 on server %2").arg(name, id),
                                  QStringLiteral("Tool call failed: %1").arg(name));
}

}  // namespace

QCoro::Task<McpCallToolResult> MultiMcpService::callTool(QString name, Json arguments)
{
    // The first server in connection order whose own list offers the tool; chosen without waiting.
    for (const ConnectedServer& server : m_connected) {
        if (server.getTool(name))
            co_return co_await callOn(server.client, server.id(), name, std::move(arguments));
    }
    throw McpException(QStringLiteral("Tool %1 not found on any connected server").arg(quoted(name)));
}

QCoro::Task<McpCallToolResult> MultiMcpService::callToolOnServer(QString id, QString name, Json arguments)
{
    const ConnectedServer* record = findRecord(id);
    if (!record)
        throw notConnected(id);
    if (!record->getTool(name))
        throw McpException(QStringLiteral("Tool %1 not found on server %2").arg(quoted(name), quoted(id)));
    co_return co_await callOn(record->client, id, name, std::move(arguments));
}

QCoro::Task<McpGetPromptResult> MultiMcpService::getPromptFromServer(QString id, QString name,
                                                                     std::optional<Json> arguments)
{
    const ConnectedServer* record = findRecord(id);
    if (!record)
        throw notConnected(id);
    if (std::none_of(record->prompts.begin(), record->prompts.end(), [&](const McpPrompt& p) { return p.name == name; }))
        throw McpException(QStringLiteral("Prompt %1 not found on server %2").arg(quoted(name), quoted(id)));
    log().debug(QStringLiteral("Getting prompt %1 from server %2").arg(quoted(name), quoted(id)));
    std::shared_ptr<McpClient> client = record->client;
    co_return co_await runRequest(client->getPrompt(name, arguments.value_or(Json())),
                                  QStringLiteral("MCP prompt get failed: %1 on server %2").arg(name, id),
                                  QStringLiteral("Unexpected MCP prompt error: %1 on server %2").arg(name, id),
                                  QStringLiteral("Failed to get prompt: %1").arg(name));
}

QCoro::Task<McpReadResourceResult> MultiMcpService::readResourceFromServer(QString id, QString uri)
{
    const ConnectedServer* record = findRecord(id);
    if (!record)
        throw notConnected(id);
    if (std::none_of(record->resources.begin(), record->resources.end(), [&](const McpResource& r) { return r.uri == uri; }))
        throw McpException(QStringLiteral("Resource %1 not found on server %2").arg(quoted(uri), quoted(id)));
    log().debug(QStringLiteral("Reading resource %1 from server %2").arg(quoted(uri), quoted(id)));
    std::shared_ptr<McpClient> client = record->client;
    co_return co_await runRequest(client->readResource(uri),
                                  QStringLiteral("MCP resource read failed: %1 on server %2").arg(uri, id),
                                  QStringLiteral("Unexpected MCP resource error: %1 on server %2").arg(uri, id),
                                  QStringLiteral("Failed to read resource: %1").arg(uri));
}

// ---------------------------------------------------------------------------------------------------
// Configuration store

QCoro::Task<> MultiMcpService::init()
{
    const std::optional<QString> stored = m_storage.getString(QString::fromLatin1(kConfigurationKey), StorageService::OnWrongType::useDefault);
    if (!stored)
        co_return;
    m_configurationJson = *stored;
    std::exception_ptr failure;
    try {
        McpConfiguration configuration = McpConfiguration::fromJsonString(*stored);
        bool moved = false;
        configuration = co_await moveLiteralKeysToSecureStore(std::move(configuration), &moved);
        co_await apply(std::move(configuration), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log().warning(QStringLiteral("Failed to load persisted MCP configuration"), errorText(failure));
        m_configuration.reset();
        m_configurationJson = *stored;
        m_servers.clear();
        m_inputs.clear();
        m_inputValues.clear();
    }
}

QCoro::Task<> MultiMcpService::loadConfiguration(QString text)
{
    McpConfiguration configuration = McpConfiguration::fromJsonString(text);
    bool moved = false;
    configuration = co_await moveLiteralKeysToSecureStore(std::move(configuration), &moved);
    // A document that carried a key is stored in its rewritten form; any other byte for byte.
    // Built before the co_await: g++ 12 mishandles a conditional's temporaries inside one.
    std::optional<QString> storedText;
    if (!moved)
        storedText = text;
    co_await apply(std::move(configuration), std::move(storedText));
}

QCoro::Task<> MultiMcpService::updateServers(std::vector<McpServerConfig> servers)
{
    McpConfiguration configuration(servers, m_inputs);
    QStringList connectedIds;
    for (const ConnectedServer& server : m_connected)
        connectedIds << server.id();
    for (const QString& id : connectedIds) {
        const auto entry = std::find_if(servers.begin(), servers.end(), [&](const McpServerConfig& s) { return s.id() == id; });
        if (entry == servers.end() || !entry->enabled())
            co_await disconnectFromServer(id);
    }
    bool moved = false;
    configuration = co_await moveLiteralKeysToSecureStore(std::move(configuration), &moved);
    co_await apply(std::move(configuration), std::nullopt);
}

QCoro::Task<McpConfiguration> MultiMcpService::moveLiteralKeysToSecureStore(McpConfiguration configuration, bool* moved)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_\\-]"));
    QSet<QString> taken;
    for (const McpInputConfig& input : configuration.inputs)
        taken.insert(input.id);

    std::vector<McpServerConfig> servers;
    for (const McpServerConfig& server : configuration.servers) {
        const Json& raw = server.raw();
        const Json* headers = rawMember(raw, "headers");
        std::optional<std::string> keyName;
        if (headers && headers->is_object()) {
            for (auto it = headers->begin(); it != headers->end(); ++it) {
                if (QString::fromStdString(it.key()).compare(QLatin1String("X-API-KEY"), Qt::CaseInsensitive) != 0
                    || !it.value().is_string())
                    continue;
                const QString value = QString::fromStdString(it.value().get<std::string>());
                if (!value.isEmpty() && placeholderIds(value).isEmpty())
                    keyName = it.key();
            }
        }
        if (!keyName) {
            servers.push_back(server);
            continue;
        }

        QString inputId;
        if (isZarnMcpHost(server.url())) {
            inputId = QString::fromLatin1(kZarnApiKeyInput);
        } else {
            const QString base = QString(server.id()).trimmed().replace(unsafe, QStringLiteral("_")) + QStringLiteral("_api_key");
            inputId = base;
            for (int n = 2; taken.contains(inputId); ++n)
                inputId = base + QLatin1Char('_') + QString::number(n);
        }
        const QString value = QString::fromStdString((*headers)[*keyName].get<std::string>());
        co_await m_secureStorage.saveMcpInput(inputId, value);

        auto rewritten = std::make_shared<Json>(raw);
        (*rewritten)["headers"][*keyName] = (QStringLiteral("${input:") + inputId + QLatin1Char('}')).toStdString();
        servers.emplace_back(server.id(), server.type(), rewritten, server.command(), server.args(),
                             server.workingDirectory(), server.enabled());
        if (!taken.contains(inputId)) {
            McpInputConfig input;
            input.id = inputId;
            input.type = QStringLiteral("password");
            input.description = QStringLiteral("X-API-KEY of MCP server \"%1\"").arg(server.id());
            input.password = true;
            configuration.inputs.push_back(input);
            taken.insert(inputId);
        }
        *moved = true;
    }
    configuration.servers = std::move(servers);
    co_return configuration;
}

QCoro::Task<> MultiMcpService::apply(McpConfiguration configuration, std::optional<QString> text)
{
    m_configuration = configuration;
    if (text)
        m_configurationJson = *text;
    m_servers = configuration.servers;
    m_inputs = configuration.inputs;

    InputValues values;
    for (const McpInputConfig& input : configuration.inputs)
        values.insert(input.id, co_await m_secureStorage.getMcpInput(input.id));
    m_inputValues = values;

    const QString stored = text ? *text : configuration.toJsonText();
    co_await m_storage.setString(QString::fromLatin1(kConfigurationKey), stored);
    m_configurationJson = stored;

    if (m_activeServerId && !findServer(*m_activeServerId))
        m_activeServerId.reset();
    publishConfiguration();
}

void MultiMcpService::publishConfiguration()
{
    Q_EMIT configStream(m_servers);
    Q_EMIT inputsStream(m_inputs);
    Q_EMIT inputValuesStream(m_inputValues);
}

QCoro::Task<> MultiMcpService::clearConfiguration(bool deleteInputValues)
{
    const std::vector<McpInputConfig> inputs = m_inputs;
    m_configuration.reset();
    m_configurationJson.reset();
    m_servers.clear();
    m_inputs.clear();
    m_inputValues.clear();
    co_await m_storage.remove(QString::fromLatin1(kConfigurationKey));
    if (deleteInputValues)
        for (const McpInputConfig& input : inputs)
            co_await m_secureStorage.deleteMcpInput(input.id);
    publishConfiguration();
}

QCoro::Task<> MultiMcpService::updateInputValue(QString inputId, QString value)
{
    co_await m_secureStorage.saveMcpInput(inputId, value);
    InputValues values = m_inputValues;
    values.insert(inputId, value);
    m_inputValues = values;
    Q_EMIT inputValuesStream(m_inputValues);
}

}  // namespace zarn
