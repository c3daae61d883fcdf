/*
 * Translates the add-on's form values into one server entry and merges it into the configuration
 * of the MultiMcpService. Enabling and reconfiguring build the entry, load the merged document and
 * then start a connection without waiting for it; disabling and uninstalling load the document
 * without the entry. The add-on keeps no list of servers, so each change starts from the service's
 * current configuration.
 */
#include "custom_http_mcp_addon.h"

#include "core/logging/logger_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/utils/fire_and_forget.h"
#include "core/services/service_locator.h"

namespace zarn {

CustomHttpMcpAddon::CustomHttpMcpAddon(AddonManifest manifest, MultiMcpService* mcp, QObject* parent)
    : McpAddonService(std::move(manifest), parent), m_mcp(mcp)
{
}

AddonManifest CustomHttpMcpAddon::exampleManifest()
{
    AddonManifest manifest;
    manifest.id = QString::fromLatin1(kServerId);
    manifest.name = QStringLiteral("Custom HTTP MCP");
    manifest.version = QStringLiteral("0.1.0");
    manifest.type = AddonType::mcpServer;
    manifest.author = QStringLiteral("ZARN Team");
    manifest.description = QStringLiteral("Example MCP addon using HTTP transport with optional API key header");
    manifest.capabilities = {QStringLiteral("mcp_server")};
    manifest.permissions = {QStringLiteral("NETWORK_ACCESS")};
    manifest.configFields = {
        {QStringLiteral("url"), QStringLiteral("Server URL"), QStringLiteral("url"), QStringLiteral("Base HTTP/S URL of the MCP server"),
         true, std::nullopt},
        {QStringLiteral("api_key"), QStringLiteral("X-API-KEY"), QStringLiteral("secure_string"),
         QStringLiteral("Optional API key header value"), false, std::nullopt},
        {QStringLiteral("timeout"), QStringLiteral("Timeout (seconds)"), QStringLiteral("number"),
         QStringLiteral("Request timeout in seconds"), false, QStringLiteral("30")},
    };
    AddonMcpServerConfig server;
    server.autoConnect = true;
    server.bundled = false;
    // The same id serves as manifest id and as the key of the server's entry, which serverId()
    // reads back from here.
    server.serverId = QString::fromLatin1(kServerId);
    server.transport = QStringLiteral("http");
    manifest.mcpServer = server;
    return manifest;
}

Json CustomHttpMcpAddon::serverEntry() const
{
    const QString url = configuration().value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        throw AddonStateException(QStringLiteral("Missing server URL configuration"));
    const QString apiKey = configuration().value(QStringLiteral("api_key")).toString();
    bool whole = false;
    // The value passes through text, so a stored number and a typed one read alike: " 45 " gives
    // 45, while "2.5" or "abc" fails to convert and gives 30 below.
    const int parsed = configuration().value(QStringLiteral("timeout"), QStringLiteral("30")).toString().trimmed().toInt(&whole);
    Json entry = Json::object();
    entry["type"] = "http";
    entry["url"] = toStd(url);
    // Without a key the entry has no headers object at all, rather than an empty header.
    if (!apiKey.isEmpty()) {
        Json headers = Json::object();
        headers["X-API-KEY"] = toStd(apiKey);
        entry["headers"] = headers;
    }
    Json request = Json::object();
    request["timeout"] = whole ? parsed : 30;
    entry["request"] = request;
    return entry;
}

QCoro::Task<bool> CustomHttpMcpAddon::validateRequirements() { co_return true; }
QCoro::Task<> CustomHttpMcpAddon::onInstall() { co_return; }

MultiMcpService& CustomHttpMcpAddon::mcp() const { return m_mcp ? *m_mcp : serviceLocator().get<MultiMcpService>(); }

QString CustomHttpMcpAddon::serverId() const
{
    return manifest().mcpServer ? manifest().mcpServer->serverId : QString::fromLatin1(kServerId);
}

// Rebuilds the whole document, because loadConfiguration takes a complete configuration and not a
// single change. With servers A and B loaded, setting this entry sends A, B and the entry;
// removing it sends A and B.
QCoro::Task<> CustomHttpMcpAddon::putEntry(std::optional<Json> entry)
{
    MultiMcpService& service = mcp();
    // The add-on's server has an entry of its own; the other servers and the inputs stay. A key
    // header's value moves to the secure store as the configuration is applied.
    Json servers = Json::object();
    Json inputs = Json::array();
    // Before a configuration is loaded both collections stay empty, and the document then holds
    // just this entry.
    if (service.configuration()) {
        for (const McpServerConfig& server : service.configuration()->servers)
            servers[toStd(server.id())] = server.toJson();
        for (const McpInputConfig& input : service.configuration()->inputs)
            inputs.push_back(input.toJson());
    }
    // Three cases: an entry is added or overwritten, an entry to be removed is already absent and
    // nothing is loaded, or it is erased. The early return lets onUninstall follow onDisable
    // without a second load.
    if (entry)
        servers[toStd(serverId())] = *entry;
    else if (!servers.contains(toStd(serverId())))
        co_return;
    else
        servers.erase(toStd(serverId()));
    Json document = Json::object();
    document["servers"] = servers;
    if (!inputs.empty())
        document["inputs"] = inputs;
    // A configuration without the entry disconnects the server.
    co_await service.loadConfiguration(fromStd(document.dump()));
}

// The service and the id are parameters of the lambda, not captures: parameters live in the
// coroutine's frame, while captures would go with the temporary lambda at the end of the
// statement, before the connection is done. The catch is needed inside, since no caller awaits the
// outcome.
void CustomHttpMcpAddon::connectInBackground()
{
    // Enabled means its tools reach the chat without a visit to the MCP page; a failure shows there.
    fireAndForget([](MultiMcpService& service, QString id) -> QCoro::Task<> {
        try {
            co_await service.connectToServer(id);
        } catch (...) {
            serviceLocator().get<LoggerService>().warning(QStringLiteral("Failed to connect the add-on's server %1").arg(id),
                                              exceptionText(std::current_exception()));
        }
    }(mcp(), serverId()));
}

QCoro::Task<> CustomHttpMcpAddon::onEnable()
{
    // A missing URL throws here, before the configuration is touched, so enabling fails with the
    // old entries in place.
    co_await putEntry(serverEntry());
    connectInBackground();
}

QCoro::Task<> CustomHttpMcpAddon::onReconfigure()
{
    // Built before the disconnect: if the new configuration has no URL, the exception leaves the
    // running connection and its entry as they were.
    const Json entry = serverEntry();
    // The old connection goes with the old address.
    if (mcp().isServerConnected(serverId()))
        co_await mcp().disconnectFromServer(serverId());
    co_await putEntry(entry);
    connectInBackground();
}

QCoro::Task<> CustomHttpMcpAddon::onDisable() { co_await putEntry(std::nullopt); }
QCoro::Task<> CustomHttpMcpAddon::onUninstall() { co_await putEntry(std::nullopt); }

}  // namespace zarn
