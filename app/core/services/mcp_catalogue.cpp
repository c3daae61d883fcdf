/*
 * Merges what the connected servers offer into three flat lists and sends tool calls, prompt
 * requests and resource reads to the client of the server concerned. The connection manager owns
 * the per-server records; the lists here are copies that rebuild() derives from them and announces
 * by signal. A tool refresh asks the client, writes the answer back into the record through
 * replaceTools() and then rebuilds all three lists. Requests check the record's own lists first
 * and hold the client by shared pointer, so it outlives a disconnect while the reply is awaited.
 * Library errors leave here as McpException.
 */
#include "mcp_catalogue.h"
#include "core/services/service_locator.h"
#include "mcp_service_texts.h"

#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "mcp_connection_manager.h"

#include <QSet>
#include <algorithm>

namespace zarn {

using namespace zarn::mcp;
using namespace zarn::mcp_service_texts;

namespace {

LoggerService& log() { return serviceLocator().get<LoggerService>(); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

McpCatalogue::McpCatalogue(McpConnectionManager& connections, QObject* parent) : QObject(parent), m_connections(connections)
{
    // Queued signal connections store their arguments by metatype, so the list types are
    // registered before a signal can be emitted.
    qRegisterMetaType<std::vector<McpTool>>();
    qRegisterMetaType<std::vector<McpResource>>();
    qRegisterMetaType<std::vector<McpPrompt>>();
}

void McpCatalogue::rebuild()
{
    log().debug(QStringLiteral("📊 Updating aggregated data from %1 connected server(s)").arg(m_connections.connected().size()));
    // Collected in locals, so the members keep the previous lists until the new ones are complete.
    std::vector<McpTool> tools;
    std::vector<McpResource> resources;
    std::vector<McpPrompt> prompts;
    // The model refuses a request that declares a name twice: each name once, from the first server in
    // connection order that lists it, which is where a call of it goes.
    QSet<QString> toolNames;
    for (const ConnectedServer& server : m_connections.connected()) {
        log().debug(QStringLiteral("  📦 Server %1: %2 tools, %3 resources, %4 prompts")
                        .arg(server.id())
                        .arg(server.tools.size())
                        .arg(server.resources.size())
                        .arg(server.prompts.size()));
        // With server a listing search and read, and server b listing read and write, the result
        // is search and read from a, then write from b.
        for (const McpTool& tool : server.tools) {
            if (toolNames.contains(tool.name))
                continue;
            toolNames.insert(tool.name);
            tools.push_back(tool);
            // Set on the catalogue's copy only; the tool in the server's record stays as it was.
            tools.back().serverId = server.id();
        }
        // Not reduced to unique entries: a prompt name or URI that two servers offer appears
        // twice.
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
    // All three members are replaced before the first signal, so a slot of toolsChanged that reads
    // allResources() already sees the matching list.
    Q_EMIT toolsChanged(m_allTools);
    Q_EMIT resourcesChanged(m_allResources);
    Q_EMIT promptsChanged(m_allPrompts);
}

// An empty list does not count as cached, so while no server offers a tool each call asks the
// servers again. An error from one server ends the refresh; servers asked before it keep their new
// lists.
QCoro::Task<std::vector<McpTool>> McpCatalogue::getTools(bool forceRefresh)
{
    log().debug(QStringLiteral("🔧 getTools() called - forceRefresh: %1, _allTools.length: %2, connected servers: %3")
                    .arg(boolText(forceRefresh))
                    .arg(m_allTools.size())
                    .arg(m_connections.connected().size()));
    if (!forceRefresh && !m_allTools.empty()) {
        log().debug(QStringLiteral("📦 Returning cached tools: %1").arg(m_allTools.size()));
        // The const view makes this a copy; the cached list cannot be moved out of the member.
        co_return std::as_const(m_allTools);
    }
    log().info(QStringLiteral("🔄 Refreshing tools from all connected servers..."));
    // The ids are copied because the connected list may change while a server is awaited, which
    // would invalidate an iterator into it.
    QStringList ids;
    for (const ConnectedServer& server : m_connections.connected())
        ids << server.id();
    for (const QString& id : ids) {
        // A server disconnected while an earlier one was refreshed is skipped.
        if (!m_connections.findRecord(id))
            continue;
        log().debug(QStringLiteral("  🔌 Refreshing tools from server: %1").arg(id));
        co_await getServerTools(id);
    }
    log().info(QStringLiteral("✅ Total tools after refresh: %1").arg(m_allTools.size()));
    co_return std::as_const(m_allTools);
}

QCoro::Task<std::vector<McpTool>> McpCatalogue::getServerTools(QString id)
{
    const ConnectedServer* record = m_connections.findRecord(id);
    if (!record)
        throw notConnected(id);
    // Taken before the wait: afterwards the record pointer may be stale, while this keeps the
    // client itself alive.
    std::shared_ptr<McpClient> client = record->client;
    std::vector<McpTool> tools;
    std::exception_ptr failure;
    try {
        tools = co_await client->listTools();
    } catch (...) {
        failure = std::current_exception();
    }
    // A protocol error keeps its message and code. Anything else is replaced by a general message
    // that names the server.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const McpProtocolException& e) {
            throw McpException(e.message(), codeText(e.code()));
        } catch (...) {
            throw McpException(QStringLiteral("Unable to load tools from server %1").arg(quoted(id)));
        }
    }
    // Refused when the id is gone or belongs to another client by now, so a late answer from an
    // old connection cannot overwrite the list of a new one.
    if (!m_connections.replaceTools(id, client, tools))
        throw notConnected(id);
    rebuild();
    // The server's own answer, including names that the merged list takes from an earlier server.
    co_return tools;
}

namespace {

// Awaits a request and turns its failure into McpException. A protocol error is logged and passes
// on its message and code; for any other error the details go to the log and the caller gets only
// the prepared message.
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
        // Reached only after a failure, since success has already returned, so the pointer is not
        // null here.
        std::rethrow_exception(failure);
    } catch (const McpProtocolException& e) {
        log().error(failedLog, e.toString());
        throw McpException(e.message(), codeText(e.code()));
    } catch (...) {
        log().error(unexpectedLog, errorText(std::current_exception()));
        throw McpException(unexpectedMessage);
    }
}

// Takes the client by value: this coroutine's frame keeps it alive until the reply arrives, even
// if the record is removed meanwhile.
QCoro::Task<McpCallToolResult> callOn(std::shared_ptr<McpClient> client, QString id, QString name, Json arguments)
{
    log().debug(QStringLiteral("Calling tool %1 on server %2").arg(quoted(name), quoted(id)));
    co_return co_await runRequest(client->callTool(name, std::move(arguments)),
                                  QStringLiteral("MCP tool call failed: %1 on server %2").arg(name, id),
                                  QStringLiteral("Unexpected MCP tool error: %1 on server %2").arg(name, id),
                                  QStringLiteral("Tool call failed: %1").arg(name));
}

}  // namespace

QCoro::Task<McpCallToolResult> McpCatalogue::callTool(QString name, Json arguments)
{
    // The first server in connection order whose own list offers the tool; chosen without waiting.
    for (const ConnectedServer& server : m_connections.connected()) {
        // The co_return leaves the loop, so the iterator is not used again after the wait, when
        // the connected list may have changed.
        if (server.getTool(name))
            co_return co_await callOn(server.client, server.id(), name, std::move(arguments));
    }
    // As with each throw in these coroutines, the caller meets it when awaiting the task, not at
    // the call itself.
    throw McpException(QStringLiteral("Tool %1 not found on any connected server").arg(quoted(name)));
}

QCoro::Task<McpCallToolResult> McpCatalogue::callToolOnServer(QString id, QString name, Json arguments)
{
    const ConnectedServer* record = m_connections.findRecord(id);
    if (!record)
        throw notConnected(id);
    // Checked against the list from the connect or the last refresh: a tool the server has added
    // since is refused until getServerTools() has run.
    if (!record->getTool(name))
        throw McpException(QStringLiteral("Tool %1 not found on server %2").arg(quoted(name), quoted(id)));
    co_return co_await callOn(record->client, id, name, std::move(arguments));
}

QCoro::Task<McpGetPromptResult> McpCatalogue::getPromptFromServer(QString id, QString name,
                                                                     std::optional<Json> arguments)
{
    const ConnectedServer* record = m_connections.findRecord(id);
    if (!record)
        throw notConnected(id);
    // The name is compared exactly, and an unlisted prompt is refused without asking the server.
    if (std::none_of(record->prompts.begin(), record->prompts.end(), [&](const McpPrompt& p) { return p.name == name; }))
        throw McpException(QStringLiteral("Prompt %1 not found on server %2").arg(quoted(name), quoted(id)));
    log().debug(QStringLiteral("Getting prompt %1 from server %2").arg(quoted(name), quoted(id)));
    std::shared_ptr<McpClient> client = record->client;
    // Absent arguments are passed on as a default-constructed Json.
    co_return co_await runRequest(client->getPrompt(name, arguments.value_or(Json())),
                                  QStringLiteral("MCP prompt get failed: %1 on server %2").arg(name, id),
                                  QStringLiteral("Unexpected MCP prompt error: %1 on server %2").arg(name, id),
                                  QStringLiteral("Failed to get prompt: %1").arg(name));
}

QCoro::Task<McpReadResourceResult> McpCatalogue::readResourceFromServer(QString id, QString uri)
{
    const ConnectedServer* record = m_connections.findRecord(id);
    if (!record)
        throw notConnected(id);
    // URIs are compared as plain strings without normalising, so a trailing slash or a different
    // case makes another resource.
    if (std::none_of(record->resources.begin(), record->resources.end(), [&](const McpResource& r) { return r.uri == uri; }))
        throw McpException(QStringLiteral("Resource %1 not found on server %2").arg(quoted(uri), quoted(id)));
    log().debug(QStringLiteral("Reading resource %1 from server %2").arg(quoted(uri), quoted(id)));
    std::shared_ptr<McpClient> client = record->client;
    co_return co_await runRequest(client->readResource(uri),
                                  QStringLiteral("MCP resource read failed: %1 on server %2").arg(uri, id),
                                  QStringLiteral("Unexpected MCP resource error: %1 on server %2").arg(uri, id),
                                  QStringLiteral("Failed to read resource: %1").arg(uri));
}

}  // namespace zarn
