/*
 * Builds the input properties, in JSON Schema form, for fetching a URL, running a command and
 * writing a file. Each call returns a fresh object that the caller wraps in an object schema,
 * adding there which names are required.
 */
#include "features/mcp_servers/common/machine_tool_schemas.h"

#include "core/mcp/mcp_server_base.h"

namespace zarn {

namespace {
Json property(const char* type, const char* description) { return mcp::McpServerBase::schemaProperty(type, description); }
}  // namespace

Json fetchUrlProperties()
{
    Json headers = property("object", "Optional HTTP headers");
    // Header values are declared as text because applyRequestHeaders() refuses any other type.
    headers["additionalProperties"] = Json::object({{"type", "string"}});
    Json properties = Json::object();
    properties["url"] = property("string", "The URL to fetch");
    properties["headers"] = headers;
    return properties;
}

Json executeCommandProperties()
{
    Json args = Json::object();
    args["type"] = "array";
    // Declares each argument as text, which LocalSystemServer::executeCommand() also insists on.
    args["items"] = Json::object({{"type", "string"}});
    args["description"] = "Arguments for the command";
    Json properties = Json::object();
    properties["command"] = property("string", "The command to execute");
    properties["args"] = args;
    properties["workingDirectory"] = property("string", "Working directory for execution");
    return properties;
}

Json writeFileProperties()
{
    Json properties = Json::object();
    properties["path"] = property("string", "Absolute path to the file");
    properties["content"] = property("string", "Text content to write");
    return properties;
}

}  // namespace zarn
