/*
 * Supplies the configuration card with fixed example documents and with its validity check. The
 * examples are constant strings that pass through no encoder, so nothing here checks them when
 * they are edited. The check runs the real configuration parser and turns whatever it throws into
 * display text, so the editor accepts what the loader's own parser accepts.
 */
#include "configuration_templates.h"

#include "core/mcp/mcp_types.h"
#include "core/models/mcp_configuration.h"

namespace zarn::configuration_templates {

// Written out by hand: string lists stay on one line, which no JSON encoder's layout gives.

QString basicServer()
{
    // The smallest local case: a command with its arguments, and neither env nor inputs.
    return QStringLiteral(
        "{\n"
        "  \"servers\": {\n"
        "    \"my_server\": {\n"
        "      \"type\": \"stdio\",\n"
        "      \"command\": \"node\",\n"
        "      \"args\": [\"server.js\"]\n"
        "    }\n"
        "  }\n"
        "}");
}

QString httpServer()
{
    // A remote entry is described by its url and has no command or args.
    return QStringLiteral(
        "{\n"
        "  \"servers\": {\n"
        "    \"http_server\": {\n"
        "      \"type\": \"sse\",\n"
        "      \"url\": \"https://example.com/mcp\"\n"
        "    }\n"
        "  }\n"
        "}");
}

QString serverWithInputs()
{
    // The id after "input:" in the header must equal the "id" under "inputs"; rename API_KEY in
    // both places or the reference points at an undeclared input.
    return QStringLiteral(
        "{\n"
        "  \"servers\": {\n"
        "    \"api_server\": {\n"
        "      \"type\": \"sse\",\n"
        "      \"url\": \"https://example.com/mcp\",\n"
        "      \"headers\": {\n"
        "        \"Authorization\": \"Bearer ${input:API_KEY}\"\n"
        "      }\n"
        "    }\n"
        "  },\n"
        "  \"inputs\": [\n"
        "    {\n"
        "      \"id\": \"API_KEY\",\n"
        "      \"type\": \"password\",\n"
        "      \"description\": \"API key for authentication\"\n"
        "    }\n"
        "  ]\n"
        "}");
}

QString multipleServers()
{
    // Local and remote entries can share one "servers" object, since each carries its own type;
    // the member names must differ because they are the keys.
    return QStringLiteral(
        "{\n"
        "  \"servers\": {\n"
        "    \"file_server\": {\n"
        "      \"type\": \"stdio\",\n"
        "      \"command\": \"npx\",\n"
        "      \"args\": [\"-y\", \"@modelcontextprotocol/server-filesystem\", \"/path/to/directory\"]\n"
        "    },\n"
        "    \"database_server\": {\n"
        "      \"type\": \"stdio\",\n"
        "      \"command\": \"python\",\n"
        "      \"args\": [\"database_server.py\"]\n"
        "    },\n"
        "    \"api_server\": {\n"
        "      \"type\": \"sse\",\n"
        "      \"url\": \"https://example.com/mcp\"\n"
        "    }\n"
        "  }\n"
        "}");
}

}  // namespace zarn::configuration_templates

namespace zarn {

QString configurationProblem(const QString& text)
{
    try {
        // The parsed configuration is dropped: only whether parsing throws matters here.
        McpConfiguration::fromJsonString(text);
        return {};
    } catch (const McpConfigurationException& e) {
        // The parser's own message is already meant for display and gets no prefix.
        return e.message();
    } catch (...) {
        // The catch-all keeps exceptions from reaching the editor; current_exception must be read
        // inside the handler.
        return QStringLiteral("Invalid configuration: ") + mcp::errorText(std::current_exception());
    }
}

}  // namespace zarn
