/*
 * Records numbered thoughts sent by a client and answers each call with a small JSON summary of
 * how far the thinking has come. The one registered tool hands its arguments straight to
 * processThought, which checks them, appends a record to the history, files a copy under a branch
 * when asked, and builds the answer. History and branches are kept between calls and nothing here
 * trims them, so an answer depends on the calls made before it. A failed check is thrown and
 * turned into an error result inside the same method.
 */
#include "thinking_server.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zarn {

namespace {

// A failed call: its text goes into the "failed" answer.
class ThoughtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON null counts as absent. The order of the tests matters: the library's const operator[]
// must not be given a missing key, so contains has to run first.
bool present(const Json& arguments, const char* key)
{
    return arguments.is_object() && arguments.contains(key) && !arguments[key].is_null();
}

// An integer, also when a client wrote it as a number with a zero fraction (1.0).
std::optional<long long> integerOf(const Json& value)
{
    // An unsigned value past the signed range would wrap to a negative one.
    if (value.is_number_unsigned())
        return value.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? std::optional<long long>(static_cast<long long>(value.get<unsigned long long>()))
                   : std::nullopt;
    // The library reports unsigned numbers as integers too, so this test must stay below the
    // unsigned one, which turns away values above the signed range.
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Infinity and NaN drop out first. Below 9.0e15 a double still holds whole numbers exactly
        // and fits a long long, so 3.0 gives 3, while 3.5 and 1e16 end at nullopt.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return static_cast<long long>(number);
    }
    return std::nullopt;
}

// Turns an absent field into null, so the records carry the same keys whatever the client left
// out.
Json member(const Json& arguments, const char* key)
{
    return present(arguments, key) ? arguments[key] : Json(nullptr);
}

}  // namespace

ThinkingServer::ThinkingServer(QObject* parent)
    : McpServerBase(QStringLiteral("sequential-thinking"), QStringLiteral("1.0.0"), parent)
{
}

QString ThinkingServer::toolDescription()
{
    return QStringLiteral(
        "A detailed tool for dynamic and reflective problem-solving through thoughts.\n"
        "This tool helps analyze problems through a flexible thinking process that can adapt and evolve.\n"
        "Each thought can build on, question, or revise previous insights as understanding deepens.");
}

Json ThinkingServer::inputSchema()
{
    Json properties = Json::object();
    properties["thought"] = schemaProperty("string", "Your current thinking step");
    properties["nextThoughtNeeded"] = schemaProperty("boolean", "Whether another thought step is needed");
    properties["thoughtNumber"] = schemaProperty("integer", "Current thought number", 1);
    properties["totalThoughts"] = schemaProperty("integer", "Estimated total thoughts needed", 1);
    properties["isRevision"] = schemaProperty("boolean", "Whether this revises previous thinking");
    properties["revisesThought"] = schemaProperty("integer", "Which thought is being reconsidered", 1);
    properties["branchFromThought"] = schemaProperty("integer", "Branching point thought number");
    properties["branchId"] = schemaProperty("string", "Identifier for the current branch");
    properties["needsMoreThoughts"] = schemaProperty("boolean", "If reaching end but realizing more thoughts needed");
    Json schema = Json::object();
    schema["type"] = "object";
    schema["properties"] = properties;
    // These four names mirror the checks at the start of processThought, which does not consult
    // the schema. A change to what is required has to be made in both places.
    schema["required"] = Json::array({"thought", "nextThoughtNeeded", "thoughtNumber", "totalThoughts"});
    return schema;
}

mcp::McpCallToolResult ThinkingServer::processThought(const Json& arguments)
{
    mcp::McpCallToolResult result;
    try {
        // The required fields are checked one by one and the first failure ends the call. All four
        // are checked before anything is stored, so such a failure leaves the history as it was.
        if (!present(arguments, "thought") || !arguments["thought"].is_string())
            throw ThoughtError("Invalid thought: must be a string");
        const auto number = present(arguments, "thoughtNumber") ? integerOf(arguments["thoughtNumber"]) : std::nullopt;
        if (!number)
            throw ThoughtError("Invalid thoughtNumber: must be an integer");
        if (*number < 1)
            throw ThoughtError("Invalid thoughtNumber: must be at least 1");
        const auto total = present(arguments, "totalThoughts") ? integerOf(arguments["totalThoughts"]) : std::nullopt;
        if (!total)
            throw ThoughtError("Invalid totalThoughts: must be an integer");
        if (*total < 1)
            throw ThoughtError("Invalid totalThoughts: must be at least 1");
        if (!present(arguments, "nextThoughtNeeded") || !arguments["nextThoughtNeeded"].is_boolean())
            throw ThoughtError("Invalid nextThoughtNeeded: must be a boolean");

        // The converted integer is used from here on, so a client that sent 2.0 gets 2 back.
        const Json thoughtNumber = *number;
        // The total is raised when the thinking has outrun its estimate: thought 5 with an
        // estimate of 3 is recorded and answered as 5 of 5.
        Json totalThoughts = std::max(*number, *total);

        Json record = Json::object();
        record["thought"] = arguments["thought"];
        record["thoughtNumber"] = thoughtNumber;
        record["totalThoughts"] = totalThoughts;
        record["nextThoughtNeeded"] = arguments["nextThoughtNeeded"];
        record["isRevision"] = member(arguments, "isRevision");
        record["revisesThought"] = member(arguments, "revisesThought");
        record["branchFromThought"] = member(arguments, "branchFromThought");
        record["branchId"] = member(arguments, "branchId");
        record["needsMoreThoughts"] = member(arguments, "needsMoreThoughts");
        m_history.push_back(record);

        // A branch needs both its starting point and its id. With only one of them the record
        // stays in the main history alone.
        if (present(arguments, "branchFromThought") && present(arguments, "branchId")) {
            if (!arguments["branchId"].is_string())
                throw ThoughtError("Invalid branchId: must be a string");
            const QString branchId = fromStd(arguments["branchId"].get<std::string>());
            auto branch = std::find_if(m_branches.begin(), m_branches.end(),
                                       [&](const auto& entry) { return entry.first == branchId; });
            if (branch == m_branches.end()) {
                // emplace_back may move the vector's storage and invalidate iterators, so the
                // iterator is taken again from the new end.
                m_branches.emplace_back(branchId, std::vector<Json>{});
                branch = std::prev(m_branches.end());
            }
            // The branch gets its own copy; a later change to the entry in the history would not
            // show here.
            branch->second.push_back(record);
        }

        Json answer = Json::object();
        answer["thoughtNumber"] = thoughtNumber;
        answer["totalThoughts"] = totalThoughts;
        answer["nextThoughtNeeded"] = arguments["nextThoughtNeeded"];
        Json branchIds = Json::array();
        // The answer names all branches known so far, not just the one this call used.
        for (const auto& entry : m_branches)
            branchIds.push_back(toStd(entry.first));
        answer["branches"] = branchIds;
        // The record of this call is already included, so the first successful call answers 1.
        answer["thoughtHistoryLength"] = m_history.size();
        result.content.push_back(mcp::McpContent::text(fromStd(answer.dump())));
        result.isError = false;
    } catch (const std::exception& e) {
        // Catches ThoughtError and the JSON library's own exceptions alike, as both derive from
        // std::exception. The content is cleared first so that the result holds a single text
        // item.
        Json failed = Json::object();
        failed["error"] = e.what();
        failed["status"] = "failed";
        result.content.clear();
        result.content.push_back(mcp::McpContent::text(fromStd(failed.dump())));
        result.isError = true;
    }
    return result;
}

void ThinkingServer::setupCapabilities(mcp::McpServer& server)
{
    mcp::McpServerTool tool;
    tool.name = QStringLiteral("sequentialthinking");
    tool.description = toolDescription();
    tool.inputSchema = inputSchema();
    // The handler captures this, so the server object must outlive the registered tool. Its body
    // never suspends, so one call finishes with the history before another on the same thread can
    // start.
    tool.handler = [this](Json arguments) -> QCoro::Task<mcp::McpCallToolResult> { co_return processThought(arguments); };
    server.registerTool(std::move(tool));
}

QCoro::Task<> startThinkingServer(mcp::IsolateStartupArgs args)
{
    // Not deleted here: the server is handed args.owner as its parent.
    auto* server = new ThinkingServer(args.owner);
    co_await server->start(args.replyPort);
}

}  // namespace zarn
