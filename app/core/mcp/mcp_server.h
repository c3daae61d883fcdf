#pragma once

#include "mcp_types.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <vector>

class QSocketNotifier;

namespace zarn::mcp {

class IsolatePort;

// The server side of one connection: a message stream, a close signal and send.
class McpServerTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void send(const Json& message) = 0;

Q_SIGNALS:
    void messageReceived(const zarn::Json& message);
    void closed();
};

// The worker end of a worker channel: opens its own port, sends it through the reply port as the
// channel's first message, then sends through the reply port and receives on its own port.
class IsolateServerTransport : public McpServerTransport {
    Q_OBJECT
public:
    IsolateServerTransport(IsolatePort* replyPort, QObject* parent);
    void send(const Json& message) override;

private:
    IsolatePort* m_port;
};

// Newline-delimited JSON-RPC on this process's standard input and output (a built-in server run as
// a program of its own). Standard input ending closes it.
class StdioServerTransport : public McpServerTransport {
    Q_OBJECT
public:
    explicit StdioServerTransport(QObject* parent = nullptr);
    void send(const Json& message) override;

private:
    void readInput();

    QSocketNotifier* m_notifier;
    QByteArray m_buffer;
};

using McpToolHandler = std::function<QCoro::Task<McpCallToolResult>(Json arguments)>;
using McpPromptHandler = std::function<QCoro::Task<McpGetPromptResult>(Json arguments)>;

struct McpServerTool {
    QString name;
    QString description;
    Json inputSchema = Json::object();
    McpToolHandler handler;
};

struct McpServerPrompt {
    QString name;
    QString description;
    std::vector<McpPromptArgument> arguments;
    McpPromptHandler handler;
};

// A small MCP server: answers initialize, ping, the tool and prompt lists and calls, an empty
// resource list, and "resources/read" with "Resource not found" (-32002); batches get one array of
// answers. A failing tool or prompt handler is answered with -32603 "Tool execution error: ..."
// or "Prompt execution error: ...". Handlers run on the server's thread.
class McpServer : public QObject {
    Q_OBJECT
public:
    McpServer(QString name, QString version, Json capabilities = defaultCapabilities(), QObject* parent = nullptr);

    // Tools, resources and prompts, each {"listChanged": false}.
    static Json defaultCapabilities();

    // A name may be registered once per server (std::logic_error otherwise).
    void registerTool(McpServerTool tool);
    void registerPrompt(McpServerPrompt prompt);
    // Attaches the server to its transport; once per server.
    void connect(McpServerTransport* transport);

    const QString& name() const { return m_name; }
    const QString& version() const { return m_version; }

private:
    void handleMessage(const Json& message);
    QCoro::Task<> answer(Json message);
    QCoro::Task<> answerBatch(Json batch);
    QCoro::Task<Json> replyTo(Json message);
    static Json invalidRequest(const Json& message);
    QCoro::Task<Json> dispatch(const QString& method, const Json& params);
    Json initializeResult(const Json& params) const;

    QString m_name;
    QString m_version;
    Json m_capabilities;
    std::vector<McpServerTool> m_tools;
    std::vector<McpServerPrompt> m_prompts;
    McpServerTransport* m_transport = nullptr;
};

}  // namespace zarn::mcp
