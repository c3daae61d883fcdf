/*
 * Connects one built-in server's tools and prompts to a transport and builds the JSON schemas its
 * tools declare. Both ways of starting meet in startOn, which succeeds once per object.
 */
#include "mcp_server_base.h"

namespace zarn::mcp {

McpServerBase::McpServerBase(QString name, QString version, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_version(std::move(version))
{
}

QCoro::Task<> McpServerBase::start(IsolatePort* replyPort)
{
    // The transport is a child of this object. The task completes once serving is set up, not when
    // serving ends.
    startOn(new IsolateServerTransport(replyPort, this));
    co_return;
}

void McpServerBase::startOn(McpServerTransport* transport)
{
    if (m_server)
        throw std::logic_error("The server is already started");
    m_server = new McpServer(m_name, m_version, McpServer::defaultCapabilities(), this);
    // Registration comes before connect, so the first message already finds the subclass's tools
    // and prompts.
    setupCapabilities(*m_server);
    m_server->connect(transport);
}

Json McpServerBase::schemaProperty(const char* type, const char* description, std::optional<int> minimum)
{
    Json schema = Json::object();
    schema["type"] = type;
    schema["description"] = description;
    if (minimum)
        schema["minimum"] = *minimum;
    return schema;
}

Json McpServerBase::objectSchema(Json properties, std::vector<const char*> required)
{
    Json schema = Json::object();
    schema["type"] = "object";
    schema["properties"] = std::move(properties);
    // With no required names the member is left out, not written as an empty array.
    if (!required.empty()) {
        schema["required"] = Json::array();
        for (const char* name : required)
            schema["required"].push_back(name);
    }
    return schema;
}

}  // namespace zarn::mcp
