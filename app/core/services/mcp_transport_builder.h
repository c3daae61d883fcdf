#pragma once

#include "../logging/logger_service.h"
#include "../mcp/mcp_client.h"
#include "../mcp/transport_settings.h"
#include "../models/mcp_configuration.h"

#include <QMap>
#include <QString>

namespace zarn {

class SettingsService;
class EnvironmentService;

// Turns a configured entry and the input values into what a connection needs: the client settings,
// the transport settings with resolved arguments, environment and headers, and a built-in server's
// worker environment. Holds no state of its own.
class McpTransportBuilder {
public:
    McpTransportBuilder(SettingsService& settings, EnvironmentService& environment);

    mcp::McpClientSettings clientSettings() const;
    // Fails with McpException when a placeholder has no value or a tuning member has the wrong type.
    mcp::McpTransportSettings transportSettingsFor(const McpServerConfig& server, const InputValues& values) const;
    // The header rule of sse and http servers.
    HttpHeaders headersFor(const McpServerConfig& server, const InputValues& values) const;
    // The worker environment of a built-in server: the user's folders for "zarn-local-system" only.
    static QMap<QString, QString> bundledEnvironment(const QString& command);

private:
    SettingsService& m_settings;
    EnvironmentService& m_environment;
};

}  // namespace zarn
