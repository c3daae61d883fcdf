// The thinking server, reached the way the application reaches it: registry, worker, client.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/mcp_server_registry.h"
#include "core/services/service_locator.h"
#include "mcp_test_support.h"

#include <QTest>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

Json parse(const char* text) { return Json::parse(text); }

}  // namespace

// Each test opens its own connection with connectThinking, sends calls through think and
// disconnects at the end. Replies are compared as exact text, so key order, spacing and the error
// flag are all part of what is checked. The server's history lives as long as one connection, so
// counts never carry over from one test to the next.
class TestThinkingServer : public QObject {
    Q_OBJECT

    std::unique_ptr<McpClient> connectThinking()
    {
        // The lookup result is dereferenced at once, so the name must already be registered.
        // initTestCase does that before the first test runs.
        const auto entryPoint = McpServerRegistry::getEntryPoint(QStringLiteral("zarn-thinking"));
        auto transport = std::make_unique<IsolateTransport>(*entryPoint, QMap<QString, QString>{});
        // The transport is started while this function still owns it; connect then takes ownership
        // and the local pointer is left empty.
        runTask(transport->start());
        auto client = std::make_unique<McpClient>();
        runTask(client->connect(std::move(transport)));
        return client;
    }

    // The one text item of a call, and its error flag.
    std::pair<QString, bool> think(McpClient& client, const Json& arguments)
    {
        const McpCallToolResult result = runTask(client.callTool(QStringLiteral("sequentialthinking"), arguments));
        // Anything but one item comes back as a marker such as "<0 items>". The caller's
        // comparison then fails and prints the count, and content[0] is never read from an empty
        // list.
        if (result.content.size() != 1)
            return {QStringLiteral("<%1 items>").arg(result.content.size()), result.isError};
        return {result.content[0].text(), result.isError};
    }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // Qt Test runs initTestCase once, ahead of all tests, so every connectThinking call finds
        // the registry filled.
        registerBuiltInServers();
    }
    // Qt Test runs this after each test function and after each data row. It polls, so a worker
    // that is still stopping has up to five seconds to go before the test fails.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000); }

    void announcesItselfAndItsTool()
    {
        auto client = connectThinking();
        // The name the server announces differs from the registry key used to connect,
        // "zarn-thinking". Changing one does not change the other.
        QCOMPARE(client->serverInfo()->name, QStringLiteral("sequential-thinking"));
        QCOMPARE(client->serverInfo()->version, QStringLiteral("1.0.0"));
        const auto tools = runTask(client->listTools());
        // QCOMPARE wants the same type on both sides, hence size_t(1). A failed comparison returns
        // from the test, which keeps tools[0] below from being read on an empty list.
        QCOMPARE(tools.size(), size_t(1));
        QCOMPARE(tools[0].name, QStringLiteral("sequentialthinking"));
        QCOMPARE(tools[0].description,
                 QStringLiteral("A detailed tool for dynamic and reflective problem-solving through thoughts.\n"
                                "This tool helps analyze problems through a flexible thinking process that can adapt and evolve.\n"
                                "Each thought can build on, question, or revise previous insights as understanding deepens."));
        // branchFromThought has no minimum here, unlike the other integer fields.
        const Json expectedSchema = parse(R"({"type":"object","properties":{
            "thought":{"type":"string","description":"Your current thinking step"},
            "nextThoughtNeeded":{"type":"boolean","description":"Whether another thought step is needed"},
            "thoughtNumber":{"type":"integer","description":"Current thought number","minimum":1},
            "totalThoughts":{"type":"integer","description":"Estimated total thoughts needed","minimum":1},
            "isRevision":{"type":"boolean","description":"Whether this revises previous thinking"},
            "revisesThought":{"type":"integer","description":"Which thought is being reconsidered","minimum":1},
            "branchFromThought":{"type":"integer","description":"Branching point thought number"},
            "branchId":{"type":"string","description":"Identifier for the current branch"},
            "needsMoreThoughts":{"type":"boolean","description":"If reaching end but realizing more thoughts needed"}},
            "required":["thought","nextThoughtNeeded","thoughtNumber","totalThoughts"]})");
        // Parsing drops the line breaks and indentation of the literal above, so both dumps are
        // compact and a mismatch prints the two schemas as text.
        QCOMPARE(fromStd(tools[0].inputSchema.dump()), fromStd(expectedSchema.dump()));
        QVERIFY(runTask(client->listPrompts()).empty());
        QVERIFY(runTask(client->listResources()).empty());
        runTask(client->disconnect());
    }

    // All calls share one connection, so each expected thoughtHistoryLength depends on the calls
    // before it. Adding or removing a recorded call shifts every later count.
    void callsInSequence()
    {
        auto client = connectThinking();
        QCOMPARE(think(*client, parse(R"({"thought":"a","thoughtNumber":1,"totalThoughts":3,"nextThoughtNeeded":true})")),
                 std::make_pair(QStringLiteral(R"({"thoughtNumber":1,"totalThoughts":3,"nextThoughtNeeded":true,"branches":[],"thoughtHistoryLength":1})"), false));
        // A number past the total raises the total.
        QCOMPARE(think(*client, parse(R"({"thought":"b","thoughtNumber":5,"totalThoughts":3,"nextThoughtNeeded":true})")).first,
                 QStringLiteral(R"({"thoughtNumber":5,"totalThoughts":5,"nextThoughtNeeded":true,"branches":[],"thoughtHistoryLength":2})"));
        // Half a branch adds no branch.
        QCOMPARE(think(*client, parse(R"({"thought":"c","thoughtNumber":3,"totalThoughts":5,"nextThoughtNeeded":true,"branchFromThought":1})")).first,
                 QStringLiteral(R"({"thoughtNumber":3,"totalThoughts":5,"nextThoughtNeeded":true,"branches":[],"thoughtHistoryLength":3})"));
        // The other half of a branch: an id without a starting thought. The call is still
        // recorded, so the length grows to 4.
        QCOMPARE(think(*client, parse(R"({"thought":"d","thoughtNumber":4,"totalThoughts":5,"nextThoughtNeeded":true,"branchId":"x"})")).first,
                 QStringLiteral(R"({"thoughtNumber":4,"totalThoughts":5,"nextThoughtNeeded":true,"branches":[],"thoughtHistoryLength":4})"));
        // Two calls on one branch id name it once.
        think(*client, parse(R"({"thought":"e","thoughtNumber":5,"totalThoughts":6,"nextThoughtNeeded":true,"branchFromThought":2,"branchId":"alt"})"));
        // The length is 6 because the unchecked call "e" was recorded as the fifth. The revision
        // fields are accepted but do not show up in the reply.
        QCOMPARE(think(*client, parse(R"({"thought":"f","thoughtNumber":6,"totalThoughts":6,"nextThoughtNeeded":false,"branchFromThought":2,"branchId":"alt","isRevision":true,"revisesThought":2})")).first,
                 QStringLiteral(R"({"thoughtNumber":6,"totalThoughts":6,"nextThoughtNeeded":false,"branches":["alt"],"thoughtHistoryLength":6})"));
        // A missing thought fails and records nothing.
        const auto failed = think(*client, parse(R"({"thoughtNumber":7,"totalThoughts":7,"nextThoughtNeeded":true})"));
        QCOMPARE(failed, std::make_pair(QStringLiteral(R"({"error":"Invalid thought: must be a string","status":"failed"})"), true));
        // A numeric branch id fails after its record is kept: the next call counts it.
        QCOMPARE(think(*client, parse(R"({"thought":"g","thoughtNumber":7,"totalThoughts":7,"nextThoughtNeeded":true,"branchFromThought":1,"branchId":5})")),
                 std::make_pair(QStringLiteral(R"({"error":"Invalid branchId: must be a string","status":"failed"})"), true));
        // Six records stood before the two failures. The missing thought added none and "g" added
        // one, so "h" makes eight. The failed branch id left the branch list as it was.
        QCOMPARE(think(*client, parse(R"({"thought":"h","thoughtNumber":8,"totalThoughts":8,"nextThoughtNeeded":false})")).first,
                 QStringLiteral(R"({"thoughtNumber":8,"totalThoughts":8,"nextThoughtNeeded":false,"branches":["alt"],"thoughtHistoryLength":8})"));
        runTask(client->disconnect());
    }

    // Apart from the last, each row breaks one field and keeps the others valid, so the message
    // must name that field.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("thought number as text") << R"({"thought":"a","thoughtNumber":"1","totalThoughts":3,"nextThoughtNeeded":true})"
                                                << "Invalid thoughtNumber: must be an integer";
        QTest::newRow("fractional total") << R"({"thought":"a","thoughtNumber":1,"totalThoughts":2.5,"nextThoughtNeeded":true})"
                                          << "Invalid totalThoughts: must be an integer";
        // This is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one. Wrapped to
        // signed it would be -1 and give the "at least 1" message instead of this one.
        QTest::newRow("thought number past 64 bits") << R"({"thought":"a","thoughtNumber":18446744073709551615,"totalThoughts":3,"nextThoughtNeeded":true})"
                                                     << "Invalid thoughtNumber: must be an integer";
        // -1 is an integer, so it passes the type check and fails on the range, with a different
        // message.
        QTest::newRow("negative thought number") << R"({"thought":"a","thoughtNumber":-1,"totalThoughts":3,"nextThoughtNeeded":true})"
                                                 << "Invalid thoughtNumber: must be at least 1";
        // Zero is rejected, not raised to the thought number as a low but valid total would be.
        QTest::newRow("zero total") << R"({"thought":"a","thoughtNumber":1,"totalThoughts":0,"nextThoughtNeeded":true})"
                                    << "Invalid totalThoughts: must be at least 1";
        QTest::newRow("missing next") << R"({"thought":"a","thoughtNumber":1,"totalThoughts":3})"
                                      << "Invalid nextThoughtNeeded: must be a boolean";
        // All four required fields are absent, so this row also fixes that thought is checked
        // first.
        QTest::newRow("no arguments") << R"({})" << "Invalid thought: must be a string";
    }

    void wrongTypesFail()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, error);
        auto client = connectThinking();
        // Building the expected reply as Json leaves quoting and escaping to the same library
        // instead of to string pasting.
        Json expected = Json::object();
        expected["error"] = toStd(error);
        expected["status"] = "failed";
        QCOMPARE(think(*client, Json::parse(arguments.toStdString())), std::make_pair(fromStd(expected.dump()), true));
        runTask(client->disconnect());
    }

    void integralNumbersAreIntegers()
    {
        // Clients that keep every number as a double send 2.0 for 2.
        auto client = connectThinking();
        // 2.0 and 1.0 pass where 2.5 fails, and the reply writes them without a fraction. The
        // total of 1 is then raised to 2, as with plain integers.
        QCOMPARE(think(*client, parse(R"({"thought":"a","thoughtNumber":2.0,"totalThoughts":1.0,"nextThoughtNeeded":true})")),
                 std::make_pair(QStringLiteral(R"({"thoughtNumber":2,"totalThoughts":2,"nextThoughtNeeded":true,"branches":[],"thoughtHistoryLength":1})"), false));
        runTask(client->disconnect());
    }

    void connectionsKeepSeparateHistories()
    {
        // Both connections are open together, so a history shared between workers would show up in
        // the second one's count.
        auto first = connectThinking();
        auto second = connectThinking();
        const Json call = parse(R"({"thought":"a","thoughtNumber":1,"totalThoughts":1,"nextThoughtNeeded":false})");
        think(*first, call);
        think(*first, call);
        // The first connection has made two calls by now; a shared history would give 3 here.
        // Checking only the ending works because the length is the last key in the reply.
        QVERIFY(think(*second, call).first.endsWith(QLatin1String(R"("thoughtHistoryLength":1})")));
        runTask(first->disconnect());
        runTask(second->disconnect());
        // A new connection starts empty.
        auto third = connectThinking();
        QVERIFY(think(*third, call).first.endsWith(QLatin1String(R"("thoughtHistoryLength":1})")));
        runTask(third->disconnect());
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestThinkingServer)
#include "test_thinking_server.moc"
