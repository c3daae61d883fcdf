/*
 * Builds what an MCP connection is opened with from one configured entry and the current input
 * values. The entry's type picks the branch: stdio yields a command with resolved arguments and
 * environment, while http and the remaining types yield a URL with headers and tuning members read
 * from the entry's raw JSON. The entry resolves its own placeholders, and its configuration errors
 * are rethrown as McpException naming the server. Both remote branches share headersFor, which may
 * add the stored backend key.
 */
#include "mcp_transport_builder.h"
#include "core/services/service_locator.h"
#include "mcp_service_texts.h"

#include "../errors/exceptions.h"
#include "environment_service.h"
#include "mcp_configuration_store.h"
#include "settings_service.h"

#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace zarn {

using namespace zarn::mcp;
using namespace zarn::mcp_service_texts;

namespace {

// Looked up on each call, because bundledEnvironment is static and has no member to log through.
LoggerService& log() { return serviceLocator().get<LoggerService>(); }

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

// A JSON null counts as absent, so {"timeout": null} behaves like an entry without that member.
// The returned pointer leads into raw and holds only while that document lives unchanged.
const Json* rawMember(const Json& raw, const char* name)
{
    const auto it = raw.find(name);
    if (it == raw.end() || it->is_null())
        return nullptr;
    return &*it;
}

// No conversion is attempted: "timeout": "5000" or 5000.0 throws instead of being read as 5000. An
// absent member gives nullopt, which leaves each caller to choose between a default and an unset
// setting.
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

// The QString::arg overload that fills several markers at once takes strings, so a flag must be
// text before it can share that call.
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

McpTransportBuilder::McpTransportBuilder(SettingsService& settings, EnvironmentService& environment)
    : m_settings(settings), m_environment(environment)
{
}

// The environment's settings come first and four members are then set to fixed values, so whatever
// fromEnvironment put into those four does not count.
McpClientSettings McpTransportBuilder::clientSettings() const
{
    McpClientSettings settings = McpClientSettings::fromEnvironment(m_environment);
    settings.clientName = QStringLiteral("ZARN");
    settings.clientVersion = QStringLiteral("1.1.0");
    settings.maxAttempts = 3;
    settings.retryDelayMs = 1000;
    return settings;
}

// An unknown documents folder gives an empty map even when the downloads folder is known; an
// unknown downloads folder merely leaves its own variable out.
QMap<QString, QString> McpTransportBuilder::bundledEnvironment(const QString& command)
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

McpTransportSettings McpTransportBuilder::transportSettingsFor(const McpServerConfig& server, const InputValues& values) const
{
    const QString id = server.id();
    const Json& raw = server.raw();
    if (server.type() == QLatin1String("stdio")) {
        QStringList args;
        try {
            args = server.resolveArgs(values);
        } catch (const McpConfigurationException& e) {
            throw McpException(QStringLiteral("Failed to resolve args for server %1: ").arg(quoted(id)) + e.userMessage());
        }
        OrderedTextMap environment;
        try {
            environment = server.resolveEnvironment(values);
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
        // Without resolved variables the member keeps the default of its type instead of being set
        // to an empty map. QMap::insert replaces, so if a name came twice the later value would
        // win.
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
        settings.headers = headersFor(server, values);
        // The entry's own "timeout" wins over the environment service's value, which serves when
        // the member is absent or null.
        settings.timeoutMs = rawValue<int>(raw, "timeout").value_or(m_environment.mcpServerTimeout());
        settings.enableCompression = rawValue<bool>(raw, "enableCompression").value_or(false);
        settings.heartbeatIntervalSeconds = rawValue<int>(raw, "heartbeatInterval");
        settings.useHttp2 = rawValue<bool>(raw, "useHttp2").value_or(false);
        // The timeout is shown in whole seconds by integer division, so 1500 ms appears as 1s.
        // Headers are listed by name alone, since their values may hold keys.
        log().debug(QStringLiteral("Building HTTP transport for %1: URL=%2, timeout=%3s, headers=%4, useHttp2=%5")
                        .arg(quoted(id), LoggerService::sanitizeUrl(url))
                        .arg(settings.timeoutMs / 1000)
                        .arg(joinNames(settings.headers), boolText(settings.useHttp2)));
        settings.maxConcurrentRequests = rawValue<int>(raw, "maxConcurrentRequests").value_or(4);
        settings.terminateOnClose = rawValue<bool>(raw, "terminateOnClose").value_or(true);
        return settings;
    }

    // Every type other than "stdio" and "http" ends here; there is no check that it really is
    // "sse".
    SseTransportSettings settings;
    settings.url = QUrl(url);
    settings.headers = headersFor(server, values);
    settings.enableCompression = rawValue<bool>(raw, "enableCompression").value_or(false);
    // No default is supplied, so an entry without the member leaves the heartbeat unset.
    settings.heartbeatIntervalSeconds = rawValue<int>(raw, "heartbeatInterval");
    // This limit comes from the environment service alone, whereas the http branch lets the entry
    // override it.
    settings.connectTimeoutMs = m_environment.mcpServerTimeout();
    log().debug(QStringLiteral("Building SSE transport for %1: URL=%2, compression=%3, headers=%4")
                    .arg(quoted(id), LoggerService::sanitizeUrl(url), boolText(settings.enableCompression),
                         joinNames(settings.headers)));
    return settings;
}

// The order of the result is defaults, configured headers, injected key. A configured Accept and
// Foo, for example, give Content-Type, Accept, Foo: the Accept default is left out because the
// entry brings its own.
HttpHeaders McpTransportBuilder::headersFor(const McpServerConfig& server, const InputValues& values) const
{
    OrderedTextMap resolved;
    try {
        resolved = server.resolveHeaders(values);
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
    // A key the user configured takes precedence, so this test has to come before the injection;
    // otherwise the ZARN host would be sent two X-API-KEY headers.
    if (hasHeader(headers, QStringLiteral("X-API-KEY")))
        return headers;
    // The backend key goes to the ZARN MCP host and nowhere else.
    if (isZarnMcpHost(m_settings, server.url())) {
        // A missing or empty key is no error here: the headers go out without X-API-KEY, and the
        // server decides what to do with the request.
        const std::optional<QString> key = values.value(QString::fromLatin1(McpConfigurationStore::kZarnApiKeyInput));
        if (key && !key->isEmpty()) {
            headers.emplace_back(QStringLiteral("X-API-KEY"), *key);
            log().debug(QStringLiteral("Auto-injected X-API-KEY for ZARN server: %1").arg(server.id()));
        }
    }
    return headers;
}

}  // namespace zarn
