#pragma once

#include "../json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zarn::mcp {

// The protocol revision this client asks for, and the others it accepts from a server.
inline constexpr const char* kProtocolVersion = "2025-03-26";
QStringList supportedProtocolVersions();

// JSON-RPC error codes used by the library.
namespace rpc {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kRequestTimeout = -32001;
inline constexpr int kConnectionClosed = -32000;
inline constexpr int kResourceNotFound = -32002;
}  // namespace rpc

// The largest single message (one line, one event, one body) accepted from a server. A bigger one
// ends the connection: holding it would take unbounded memory.
inline constexpr qsizetype kMaxMessageBytes = qsizetype(64) * 1024 * 1024;
QString tooLargeMessageText();

// A protocol failure: a JSON-RPC error from the peer, or one the library raises (capability checks,
// an uninitialised client, a failed connection). Carries the message and, when there is one, the code.
class McpProtocolException : public std::runtime_error {
public:
    explicit McpProtocolException(QString message, std::optional<int> code = std::nullopt);
    const QString& message() const { return m_message; }
    const std::optional<int>& code() const { return m_code; }
    QString toString() const;

private:
    QString m_message;
    std::optional<int> m_code;
};

// The server no longer knows our HTTP session (it restarted, or dropped it): a new session is needed.
class McpSessionExpiredException : public McpProtocolException {
public:
    using McpProtocolException::McpProtocolException;
};

// A connection failure that another attempt cannot mend (the server speaks no revision we know).
class McpFatalConnectException : public McpProtocolException {
public:
    using McpProtocolException::McpProtocolException;
};

// A transport used outside its started state ("Transport not started").
class McpStateException : public std::logic_error {
public:
    explicit McpStateException(const QString& message) : std::logic_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The text form of any caught error, as the library reports it.
QString errorText(std::exception_ptr error);

struct McpServerInfo {
    QString name;
    QString version;
    QString protocolVersion;
};

struct McpTool {
    QString name;
    QString description;
    Json inputSchema = Json::object();
    Json raw = Json::object();  // the whole entry as listed (annotations, title, ...)
    QString serverId;  // in the catalogue's aggregated list: the server a call of this name goes to

    static McpTool fromJson(const Json& json);
    Json toJson() const { return raw; }
};

struct McpResource {
    QString uri;
    QString name;
    QString description;
    QString mimeType;
    Json raw = Json::object();

    static McpResource fromJson(const Json& json);
};

struct McpPromptArgument {
    QString name;
    QString description;
    bool required = false;
};

struct McpPrompt {
    QString name;
    QString description;
    std::vector<McpPromptArgument> arguments;
    Json raw = Json::object();

    static McpPrompt fromJson(const Json& json);
};

// One content item of a tool result or prompt message: {"type": "text", "text": ...}, images, ...
struct McpContent {
    Json raw = Json::object();

    QString type() const;
    QString text() const;  // empty for non-text items
    Json toJson() const { return raw; }
    static McpContent text(const QString& text);
};

struct McpCallToolResult {
    std::vector<McpContent> content;
    bool isError = false;
    // False: the answer carries no "isError" member at all (neither set nor cleared).
    bool hasErrorFlag = true;
    Json raw = Json::object();

    static McpCallToolResult fromJson(const Json& json);
    Json toJson() const;
};

struct McpPromptMessage {
    QString role;
    McpContent content;
};

struct McpGetPromptResult {
    QString description;
    std::vector<McpPromptMessage> messages;
    Json raw = Json::object();

    static McpGetPromptResult fromJson(const Json& json);
    Json toJson() const;
};

struct McpResourceContents {
    QString uri;
    QString mimeType;
    std::optional<QString> text;
    std::optional<QString> blob;  // base64
};

struct McpReadResourceResult {
    std::vector<McpResourceContents> contents;
    Json raw = Json::object();

    static McpReadResourceResult fromJson(const Json& json);
};

// JSON-RPC 2.0 message shapes.
namespace rpc {
Json request(const Json& id, const QString& method, const Json& params);
Json notification(const QString& method, const Json& params);
Json result(const Json& id, const Json& result);
Json error(const Json& id, int code, const QString& message);
bool isRequest(const Json& message);
bool isNotification(const Json& message);
bool isResponse(const Json& message);
}  // namespace rpc

// Reads a member as text, or returns the fallback when it is absent or not a string.
QString stringMember(const Json& object, const char* key, const QString& fallback = {});

}  // namespace zarn::mcp
