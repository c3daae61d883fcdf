/*
 * Serves a JSON-RPC peer of the MCP protocol: a transport turns incoming text into JSON and emits
 * it, and the server sorts it into requests, batches and the rest, then sends any reply back over
 * the same transport. Two transports are given, one over a linked port pair and one over stdin and
 * stdout with a message per line. Requests run as coroutines, so a handler may suspend and the
 * server may be gone when it resumes. Failures inside a request travel as exceptions and become
 * error replies in one place. Tools and prompts are registered by name and looked up per call.
 */
#include "mcp_server.h"

#include "../logging/logger_service.h"
#include "isolate_port.h"

#include <QPointer>
#include <algorithm>
#include <QSocketNotifier>
#include <cerrno>
#include <unistd.h>

namespace zarn::mcp {

namespace {

// A request answered with a JSON-RPC error.
class RpcError : public std::exception {
public:
    // A null data means the error reply gets no data member, as for an unknown method.
    RpcError(int code, QString message, Json data = Json(nullptr))
        : m_code(code), m_message(std::move(message)), m_data(std::move(data))
    {
    }
    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const Json& data() const { return m_data; }
    const char* what() const noexcept override { return "rpc error"; }

private:
    int m_code;
    QString m_message;
    Json m_data;
};

// The error data naming the tool or prompt that failed.
Json named(const char* kind, const QString& name)
{
    Json data = Json::object();
    data[kind] = toStd(name);
    return data;
}

Json argumentsOf(const Json& params)
{
    // The object test comes first because params may be an array, and the lookup on a const value
    // needs the key to exist. Missing, null or non-object arguments all become {}, so a handler
    // can rely on getting an object.
    if (params.is_object() && params.contains("arguments") && params["arguments"].is_object())
        return params["arguments"];
    return Json::object();
}

}  // namespace

IsolateServerTransport::IsolateServerTransport(IsolatePort* replyPort, QObject* parent)
    : McpServerTransport(parent), m_port(new IsolatePort(this))
{
    // The signal is hooked up before the link is made, so no message can arrive without a
    // listener.
    QObject::connect(m_port, &IsolatePort::received, this, [this](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        // With exceptions turned off, bad text yields a discarded value, which is dropped here
        // without a reply; the stdio transport answers it with a parse error instead.
        Json message = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!message.is_discarded())
            Q_EMIT messageReceived(message);
    });
    m_port->linkTo(replyPort);
    // Posting needs the link from the line above. It hands this side's own port to the peer.
    m_port->postPort(m_port);
}

void IsolateServerTransport::send(const Json& message) { m_port->post(QString::fromStdString(message.dump())); }

StdioServerTransport::StdioServerTransport(QObject* parent)
    : McpServerTransport(parent), m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &StdioServerTransport::readInput);
}

// Does one read per activation and cuts the buffer at newlines. If a read ends in the middle of a
// message, the tail stays in m_buffer until a later read completes it. Splitting on the newline
// byte cannot cut a UTF-8 character, since that byte never occurs inside one.
void StdioServerTransport::readInput()
{
    char chunk[65536];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count <= 0) {
        // A read that was interrupted or found nothing is no end of input; the notifier fires
        // again when there is data.
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // At end of file stdin stays readable, so an enabled notifier would keep firing.
        m_notifier->setEnabled(false);
        Q_EMIT closed();
        return;
    }
    m_buffer.append(chunk, count);
    // A slot on messageReceived may delete this transport. The loop tests the pointer before it
    // touches m_buffer again.
    QPointer<StdioServerTransport> self(this);
    qsizetype newline;
    while (self && (newline = m_buffer.indexOf('\n')) >= 0) {
        // Trimming also removes the carriage return of a CRLF ending. The line is copied out and
        // removed from the buffer before it is emitted, so it is never handled twice.
        const QByteArray line = m_buffer.left(newline).trimmed();
        m_buffer.remove(0, newline + 1);
        if (line.isEmpty())
            continue;
        Json message = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        if (message.is_discarded()) {
            // The id could not be read from broken text, so the error carries a null id. Later
            // lines in the buffer are still processed.
            send(rpc::error(Json(nullptr), rpc::kParseError, QStringLiteral("Parse error")));
            continue;
        }
        Q_EMIT messageReceived(message);
    }
}

void StdioServerTransport::send(const Json& message)
{
    // dump() without an indent writes a single line and escapes newlines inside strings, so the
    // newline added below is the only one and marks the end of the message.
    std::string line = message.dump();
    line.push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A write may take only part of the data: of 100 bytes with 40 written, the pointer moves
        // on by 40 and the loop goes round again for the other 60.
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// The capabilities are kept as given and returned unaltered by initialize; they are not derived
// from what gets registered.
McpServer::McpServer(QString name, QString version, Json capabilities, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_version(std::move(version)), m_capabilities(std::move(capabilities))
{
}

Json McpServer::defaultCapabilities()
{
    Json notChanging = Json::object();
    // Tells clients not to expect notifications about changed lists.
    notChanging["listChanged"] = false;
    Json capabilities = Json::object();
    capabilities["tools"] = notChanging;
    capabilities["resources"] = notChanging;
    capabilities["prompts"] = notChanging;
    return capabilities;
}

void McpServer::registerTool(McpServerTool tool)
{
    // Names must be unique because a call finds its tool by name alone. The check throws before
    // the list is touched, and the comparison is case-sensitive.
    for (const McpServerTool& existing : m_tools)
        if (existing.name == tool.name)
            throw std::logic_error(QStringLiteral("Tool %1 is already registered").arg(tool.name).toStdString());
    m_tools.push_back(std::move(tool));
}

void McpServer::registerPrompt(McpServerPrompt prompt)
{
    for (const McpServerPrompt& existing : m_prompts)
        if (existing.name == prompt.name)
            throw std::logic_error(QStringLiteral("Prompt %1 is already registered").arg(prompt.name).toStdString());
    m_prompts.push_back(std::move(prompt));
}

void McpServer::connect(McpServerTransport* transport)
{
    // Replies go to the one stored transport, so a second one is refused before its signal is
    // connected.
    if (m_transport)
        throw std::logic_error("The server is already attached to a transport");
    m_transport = transport;
    QObject::connect(transport, &McpServerTransport::messageReceived, this, &McpServer::handleMessage);
}

void McpServer::handleMessage(const Json& message)
{
    // A batch is an array and has to be split off before the tests for single messages. Both
    // answering coroutines take the JSON by value, so they can outlive the reference the signal
    // passed in.
    if (message.is_array()) {
        answerBatch(message);
        return;
    }
    if (rpc::isRequest(message)) {
        answer(message);
        return;
    }
    if (!rpc::isNotification(message) && !rpc::isResponse(message) && m_transport)
        m_transport->send(invalidRequest(message));
    // Notifications (initialized, cancelled) and answers need nothing from these servers.
}

Json McpServer::invalidRequest(const Json& message)
{
    // An object with id 7 but no valid request form is answered under id 7; a bare number has no
    // id and is answered under null.
    return rpc::error(message.is_object() && message.contains("id") ? message["id"] : Json(nullptr), rpc::kInvalidRequest,
                      QStringLiteral("Invalid Request"));
}

QCoro::Task<> McpServer::answer(Json message)
{
    // The handler may suspend, and the server can be destroyed meanwhile. The guard is tested
    // before any member is read after the wait.
    QPointer<McpServer> self(this);
    const Json reply = co_await replyTo(message);
    if (self && m_transport)
        m_transport->send(reply);
}

QCoro::Task<> McpServer::answerBatch(Json batch)
{
    QPointer<McpServer> self(this);
    // An empty batch is itself an invalid request and gets a single error object, not an array.
    if (batch.empty()) {
        if (m_transport)
            m_transport->send(invalidRequest(Json()));
        co_return;
    }
    // One answer array for the requests of the batch, in their order; notifications get none.
    Json replies = Json::array();
    // Requests run one after another, each finished before the next starts. For a batch of a
    // request, a notification and the number 5, the array holds two entries: the request's reply
    // and an invalid-request error with a null id.
    for (const Json& item : batch) {
        if (rpc::isRequest(item)) {
            Json reply = co_await replyTo(item);
            if (!self)
                co_return;
            replies.push_back(std::move(reply));
        } else if (!rpc::isNotification(item) && !rpc::isResponse(item)) {
            replies.push_back(invalidRequest(item));
        }
    }
    // A batch made up only of notifications or answers sends nothing, not even an empty array.
    if (!replies.empty() && m_transport)
        m_transport->send(replies);
}

// Turns a request into its result or error reply. The method and params live in this coroutine's
// frame, so the references given to dispatch stay valid while a handler is suspended. After the
// wait only locals are used, which keeps this correct even if the server has been deleted.
QCoro::Task<Json> McpServer::replyTo(Json message)
{
    const Json id = message["id"];
    const QString method = stringMember(message, "method");
    const Json params = message.contains("params") ? message["params"] : Json::object();
    Json reply;
    // Handlers catch everything here: nothing escapes to the worker.
    try {
        reply = rpc::result(id, co_await dispatch(method, params));
    } catch (const RpcError& e) {
        // Must stand before the catch-all, which would otherwise replace the specific code with
        // the internal-error one.
        reply = rpc::error(id, e.code(), e.message());
        if (!e.data().is_null())
            reply["error"]["data"] = e.data();
    } catch (...) {
        reply = rpc::error(id, rpc::kInternalError, errorText(std::current_exception()));
    }
    co_return reply;
}

Json McpServer::initializeResult(const Json& params) const
{
    const QString requested = stringMember(params, "protocolVersion");
    Json result = Json::object();
    // A version the server supports is echoed back; for any other the server offers its own, and
    // the client decides whether to go on.
    result["protocolVersion"] =
        supportedProtocolVersions().contains(requested) ? toStd(requested) : std::string(kProtocolVersion);
    result["capabilities"] = m_capabilities;
    Json info = Json::object();
    info["name"] = toStd(m_name);
    info["version"] = toStd(m_version);
    result["serverInfo"] = info;
    return result;
}

// Picks the answer by exact method name. Failures are thrown as RpcError and shaped into a reply
// by replyTo.
QCoro::Task<Json> McpServer::dispatch(const QString& method, const Json& params)
{
    if (method == QLatin1String("initialize"))
        co_return initializeResult(params);
    if (method == QLatin1String("ping"))
        co_return Json::object();
    if (method == QLatin1String("tools/list")) {
        Json tools = Json::array();
        for (const McpServerTool& tool : m_tools) {
            Json entry = Json::object();
            entry["name"] = toStd(tool.name);
            entry["description"] = toStd(tool.description);
            entry["inputSchema"] = tool.inputSchema;
            tools.push_back(entry);
        }
        Json result = Json::object();
        result["tools"] = tools;
        co_return result;
    }
    if (method == QLatin1String("tools/call")) {
        const QString name = stringMember(params, "name");
        const auto tool = std::find_if(m_tools.begin(), m_tools.end(), [&](const McpServerTool& t) { return t.name == name; });
        if (tool == m_tools.end())
            throw RpcError(rpc::kInvalidParams, QStringLiteral("Tool %1 not found").arg(name));
        // The handler is copied into this frame because the list entry may move or vanish while
        // the call is suspended; the iterator is not used after the wait.
        McpToolHandler handler = tool->handler;
        McpCallToolResult result;
        try {
            result = co_await handler(argumentsOf(params));
        } catch (...) {
            // Whatever the handler throws is wrapped. If tool "sum" fails with the text "bad", the
            // message is "Tool execution error: bad" and the data is {"tool":"sum"}. An unknown
            // name is reported earlier, as invalid params.
            throw RpcError(rpc::kInternalError,
                           QStringLiteral("Tool execution error: %1").arg(errorText(std::current_exception())),
                           named("tool", name));
        }
        co_return result.toJson();
    }
    if (method == QLatin1String("prompts/list")) {
        Json prompts = Json::array();
        for (const McpServerPrompt& prompt : m_prompts) {
            Json entry = Json::object();
            entry["name"] = toStd(prompt.name);
            entry["description"] = toStd(prompt.description);
            // Starts as an array so that a prompt without arguments is listed with [] and not
            // null.
            Json arguments = Json::array();
            for (const McpPromptArgument& argument : prompt.arguments) {
                Json arg = Json::object();
                arg["name"] = toStd(argument.name);
                arg["description"] = toStd(argument.description);
                arg["required"] = argument.required;
                arguments.push_back(arg);
            }
            entry["arguments"] = arguments;
            prompts.push_back(entry);
        }
        Json result = Json::object();
        result["prompts"] = prompts;
        co_return result;
    }
    if (method == QLatin1String("prompts/get")) {
        const QString name = stringMember(params, "name");
        const auto prompt =
            std::find_if(m_prompts.begin(), m_prompts.end(), [&](const McpServerPrompt& p) { return p.name == name; });
        if (prompt == m_prompts.end())
            throw RpcError(rpc::kInvalidParams, QStringLiteral("Prompt %1 not found").arg(name));
        // Copied for the same reason as a tool's handler: it must survive changes to the list
        // during the wait.
        McpPromptHandler handler = prompt->handler;
        McpGetPromptResult result;
        try {
            result = co_await handler(argumentsOf(params));
        } catch (...) {
            throw RpcError(rpc::kInternalError,
                           QStringLiteral("Prompt execution error: %1").arg(errorText(std::current_exception())),
                           named("prompt", name));
        }
        co_return result.toJson();
    }
    if (method == QLatin1String("resources/list")) {
        Json result = Json::object();
        // An empty list is a success, so a client that asks for resources gets no method-not-found
        // error.
        result["resources"] = Json::array();
        co_return result;
    }
    if (method == QLatin1String("resources/read")) {
        // No built-in server lists a resource, so none can be read.
        throw RpcError(rpc::kResourceNotFound, QStringLiteral("Resource not found: %1").arg(stringMember(params, "uri")));
    }
    if (method == QLatin1String("resources/templates/list")) {
        Json result = Json::object();
        result["resourceTemplates"] = Json::array();
        co_return result;
    }
    // Reached when no name matched; the message repeats the method asked for.
    throw RpcError(rpc::kMethodNotFound, QStringLiteral("Method not found: %1").arg(method));
}

}  // namespace zarn::mcp
