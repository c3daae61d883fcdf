#pragma once

#include "../logging/logger_service.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <variant>

namespace zarn::mcp {

class McpTransport;

struct StdioTransportSettings {
    QString command;
    QStringList args;
    std::optional<QString> workingDirectory;
    // Added over the application's own environment; none keeps that environment as it is.
    std::optional<QMap<QString, QString>> environment;
    // The longest line taken from the server; a longer one ends the connection.
    qsizetype maxMessageBytes = qsizetype(64) * 1024 * 1024;
};

struct SseTransportSettings {
    QUrl url;
    HttpHeaders headers;
    std::optional<int> heartbeatIntervalSeconds;
    bool enableCompression = false;
    // How long to wait for the "endpoint" event.
    int connectTimeoutMs = 30000;
};

struct StreamableHttpTransportSettings {
    QUrl url;
    HttpHeaders headers;
    int timeoutMs = 30000;
    int maxConcurrentRequests = 4;
    bool useHttp2 = false;
    bool enableCompression = false;
    std::optional<int> heartbeatIntervalSeconds;
    bool terminateOnClose = true;
};

using McpTransportSettings = std::variant<StdioTransportSettings, SseTransportSettings, StreamableHttpTransportSettings>;

// A new, unstarted transport for the settings.
std::unique_ptr<McpTransport> createTransport(const McpTransportSettings& settings);

}  // namespace zarn::mcp
