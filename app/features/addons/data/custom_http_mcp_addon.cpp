#include "custom_http_mcp_addon.h"

#include "core/services/multi_mcp_service.h"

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
    const int parsed = configuration().value(QStringLiteral("timeout"), QStringLiteral("30")).toString().trimmed().toInt(&whole);
    Json entry = Json::object();
    entry["type"] = "http";
    entry["url"] = toStd(url);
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
QCoro::Task<> CustomHttpMcpAddon::onDisable() { co_return; }
QCoro::Task<> CustomHttpMcpAddon::onUninstall() { co_return; }

QCoro::Task<> CustomHttpMcpAddon::onEnable()
{
    const Json entry = serverEntry();
    const QString serverId = manifest().mcpServer ? manifest().mcpServer->serverId : QString::fromLatin1(kServerId);
    MultiMcpService& service = m_mcp ? *m_mcp : MultiMcpService::instance();
    // The add-on's server joins the configuration in its own entry; the other servers and the inputs
    // stay. The key header's value moves to the secure store as the configuration is applied.
    Json servers = Json::object();
    Json inputs = Json::array();
    if (service.configuration()) {
        for (const McpServerConfig& server : service.configuration()->servers)
            servers[toStd(server.id())] = server.toJson();
        for (const McpInputConfig& input : service.configuration()->inputs)
            inputs.push_back(input.toJson());
    }
    servers[toStd(serverId)] = entry;
    Json document = Json::object();
    document["servers"] = servers;
    if (!inputs.empty())
        document["inputs"] = inputs;
    co_await service.loadConfiguration(fromStd(document.dump()));
}

}  // namespace zarn
