// The worker transport, the server library over it, and the registry.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/mcp/isolate_transport.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/mcp_server_base.h"
#include "core/mcp/mcp_server_registry.h"
#include "core/services/service_locator.h"
#include "mcp_test_support.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <atomic>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

// Counts the runs of startSampleServer across all transports. It is atomic so that an entry
// point's increment and a test's reads need no lock.
std::atomic<int> g_spawned{0};

// A built-in server with a tool and a prompt that succeed or fail on demand.
class SampleServer : public McpServerBase {
public:
    explicit SampleServer(QObject* parent) : McpServerBase(QStringLiteral("sample"), QStringLiteral("0.1.0"), parent) {}

protected:
    // Registers one tool and one prompt and no resource. The tests rely on exactly this set when
    // they check the lists.
    void setupCapabilities(McpServer& server) override
    {
        McpServerTool tool;
        tool.name = QStringLiteral("shout");
        tool.description = QStringLiteral("Upper-cases a text");
        Json schema = Json::object();
        schema["type"] = "object";
        schema["properties"] = Json::object();
        schema["properties"]["text"] = Json::object();
        schema["properties"]["text"]["type"] = "string";
        schema["required"] = Json::array({"text"});
        tool.inputSchema = schema;
        // The handler fails by throwing. The server library turns the exception into an error
        // answer that carries its text, which serverLibraryOverTheWorker compares word for word.
        tool.handler = [](Json arguments) -> QCoro::Task<McpCallToolResult> {
            if (!arguments.contains("text") || !arguments["text"].is_string())
                throw std::runtime_error("text must be a string");
            McpCallToolResult result;
            result.content.push_back(McpContent::text(fromStd(arguments["text"].get<std::string>()).toUpper()));
            co_return result;
        };
        server.registerTool(tool);
        bool refused = false;
        try {
            // The second registration of the same name must throw std::logic_error. If it doesn't,
            // the set-up itself throws, so the tests that need this server can't pass unnoticed.
            server.registerTool(tool);
        } catch (const std::logic_error&) {
            refused = true;
        }
        if (!refused)
            throw std::runtime_error("a tool name was registered twice");

        McpServerPrompt prompt;
        prompt.name = QStringLiteral("greet");
        prompt.description = QStringLiteral("Greets someone");
        // The last value marks the argument as required; a test reads that flag back through
        // listPrompts(). The handler still checks for the name itself.
        prompt.arguments = {McpPromptArgument{QStringLiteral("name"), QStringLiteral("Who"), true}};
        prompt.handler = [](Json arguments) -> QCoro::Task<McpGetPromptResult> {
            if (!arguments.contains("name"))
                throw std::runtime_error("name is required");
            McpGetPromptResult result;
            result.description = QStringLiteral("A greeting");
            result.messages.push_back(
                McpPromptMessage{QStringLiteral("user"), McpContent::text(QStringLiteral("Say hello to ") + fromStd(arguments["name"].get<std::string>()))});
            co_return result;
        };
        server.registerPrompt(prompt);
    }
};

// The entry point handed to IsolateTransport. The server gets args.owner as its parent, so the
// owner deletes it and the raw pointer needs no delete here. Awaiting start() lets a failure in it
// leave through this task.
QCoro::Task<> startSampleServer(IsolateStartupArgs args)
{
    ++g_spawned;
    auto* server = new SampleServer(args.owner);
    co_await server->start(args.replyPort);
}

// An entry point that fails at once with the given payload. The co_return is never reached, but it
// makes the function a coroutine, so the exception is stored in the returned task and not thrown
// at the caller.
QCoro::Task<> failingEntry(QVariant payload)
{
    throw IsolateUncaughtError(payload);
    co_return;
}

QCoro::Task<> waitMs(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

}  // namespace

// The slots build their own transports but share two global things: g_spawned and the static
// worker counts of IsolateTransport. Exact comparisons of these counts hold only if no earlier
// test has left a worker behind.
class TestIsolateTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // Fills the static registry that registry() examines; without it the built-in commands
        // would not be there.
        registerBuiltInServers();
    }

    // Runs after each test function and gives its workers up to 5 seconds to end. A worker left
    // over would upset the exact liveWorkers() checks of the next test, and here the failure is
    // reported against the test that caused it.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000); }

    // Talks to the server library without McpClient, as raw messages are needed to send a batch
    // and malformed input.
    void serverLibraryAnswersBatchesAndResourceReads()
    {
        IsolateTransport transport(&startSampleServer, QMap<QString, QString>{});
        std::vector<Json> received;
        connect(&transport, &McpTransport::messageReceived, this, [&](const Json& message) { received.push_back(message); });
        runTask(transport.start());
        Json batch = Json::array();
        batch.push_back(rpc::request(Json(1), QStringLiteral("ping"), Json()));
        batch.push_back(rpc::notification(QStringLiteral("notifications/initialized"), Json()));
        // Has neither a method nor a result or error, so it is no valid JSON-RPC message, and it
        // has no id that an answer could repeat.
        batch.push_back(Json::object({{"jsonrpc", "2.0"}, {"nothing", 1}}));
        batch.push_back(rpc::request(Json(2), QStringLiteral("resources/read"), Json::object({{"uri", "file:///x"}})));
        runTask(transport.send(batch));
        // An empty batch is an error in itself under JSON-RPC and gets a single answer, the fourth
        // one expected below.
        runTask(transport.send(Json::array()));
        // One answer per request and per invalid member, in order; none for the notification.
        QTRY_COMPARE(received.size(), size_t(4));
        QCOMPARE(fromStd(received[0].dump()), QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}"));
        // Index 1 belongs to the third member of the batch: the ping took index 0 and the
        // notification left no entry.
        QCOMPARE(received[1]["error"]["code"], Json(-32600));
        QCOMPARE(received[2]["id"], Json(2));
        QCOMPARE(received[2]["error"]["code"], Json(-32002));
        QCOMPARE(received[2]["error"]["message"], Json("Resource not found: file:///x"));
        // The answer to the empty batch: there was no request whose id it could repeat, so the id
        // is null.
        QVERIFY(received[3]["id"].is_null());
        QCOMPARE(received[3]["error"]["code"], Json(-32600));
        runTask(transport.close());
        // Closing waits for the worker to end.
        QCOMPARE(IsolateTransport::liveWorkers(), 0);
    }

    // Takes one client through the handshake, the lists, good and failing calls, and calls in
    // parallel, all on the same connection. A failed call must therefore leave the connection
    // usable for the steps after it.
    void serverLibraryOverTheWorker()
    {
        auto transport = std::make_unique<IsolateTransport>(&startSampleServer, QMap<QString, QString>{});
        runTask(transport->start());
        McpClient client;
        runTask(client.connect(std::move(transport)));
        QCOMPARE(client.serverInfo()->name, QStringLiteral("sample"));
        QCOMPARE(client.serverInfo()->version, QStringLiteral("0.1.0"));
        QCOMPARE(client.serverInfo()->protocolVersion, QStringLiteral("2025-03-26"));
        // Compared as text, so the order of the keys counts as well as their values.
        QCOMPARE(fromStd(client.serverCapabilities().dump()),
                 QStringLiteral(R"({"tools":{"listChanged":false},"resources":{"listChanged":false},"prompts":{"listChanged":false}})"));

        const auto tools = runTask(client.listTools());
        QCOMPARE(tools.size(), size_t(1));
        QCOMPARE(tools[0].name, QStringLiteral("shout"));
        QCOMPARE(tools[0].inputSchema["required"][0].get<std::string>(), std::string("text"));
        // The server announces the resources capability although it has registered none, so the
        // list comes back empty and the call doesn't fail.
        QVERIFY(runTask(client.listResources()).empty());
        const auto prompts = runTask(client.listPrompts());
        QCOMPARE(prompts.size(), size_t(1));
        QVERIFY(prompts[0].arguments.at(0).required);

        Json args = Json::object();
        args["text"] = "hi";
        QCOMPARE(runTask(client.callTool(QStringLiteral("shout"), args)).content.at(0).text(), QStringLiteral("HI"));

        // Handler failures become -32603 with the library's prefixes.
        args["text"] = 3;
        try {
            runTask(client.callTool(QStringLiteral("shout"), args));
            QFAIL("the call should fail");
        } catch (const McpProtocolException& e) {
            QCOMPARE(e.message(), QStringLiteral("Tool execution error: text must be a string"));
            QCOMPARE(e.code(), std::optional<int>(-32603));
        }
        try {
            // The arguments object is empty, so the handler's own check for the name throws.
            runTask(client.getPrompt(QStringLiteral("greet"), Json::object()));
            QFAIL("the prompt should fail");
        } catch (const McpProtocolException& e) {
            QCOMPARE(e.message(), QStringLiteral("Prompt execution error: name is required"));
            QCOMPARE(e.code(), std::optional<int>(-32603));
        }
        Json name = Json::object();
        name["name"] = "Ada";
        const auto greeting = runTask(client.getPrompt(QStringLiteral("greet"), name));
        QCOMPARE(greeting.description, QStringLiteral("A greeting"));
        QCOMPARE(greeting.messages.at(0).content.text(), QStringLiteral("Say hello to Ada"));

        try {
            runTask(client.request(QStringLiteral("sampling/unknown"), Json::object()));
            QFAIL("unknown methods fail");
        } catch (const McpProtocolException& e) {
            // -32601 is JSON-RPC's code for an unknown method, as opposed to the -32603 of a
            // handler that failed.
            QCOMPARE(e.code(), std::optional<int>(-32601));
        }

        // Many calls in flight keep their pairing.
        std::vector<QCoro::Task<McpCallToolResult>> calls;
        // QCoro tasks start when they are created, so the 20 requests go out here, before the
        // first result is awaited.
        for (int i = 0; i < 20; ++i) {
            Json text = Json::object();
            text["text"] = "m" + std::to_string(i);
            calls.push_back(client.callTool(QStringLiteral("shout"), text));
        }
        // Results are taken in the order of the calls, whatever order the answers came in. Each
        // text carries its number, so m7 must come back as M7 from the eighth task; a mixed-up
        // answer would show.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(runTask(std::move(calls[i])).content.at(0).text(), QStringLiteral("M%1").arg(i));

        runTask(client.disconnect());
        QVERIFY(!client.isConnected());
    }

    // A second start() on a running transport must succeed without running the entry point again.
    void startTwiceSpawnsOneWorker()
    {
        // Earlier tests use the same entry point and have raised the counter.
        g_spawned = 0;
        IsolateTransport transport(&startSampleServer, {});
        runTask(transport.start());
        runTask(transport.start());
        QTRY_COMPARE(g_spawned.load(), 1);
        // The check before this is met as soon as one worker has run. The wait gives a wrongly
        // started second one time to be counted before the value is compared again.
        runTask(waitMs(100));
        QCOMPARE(g_spawned.load(), 1);
        QCOMPARE(IsolateTransport::liveWorkers(), 1);
        // Watched only from here, so the single signal counted below comes from close().
        QSignalSpy closed(&transport, &McpTransport::closed);
        runTask(transport.close());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(IsolateTransport::liveWorkers(), 0);
        // A closed transport refuses messages with the same text as one that was never started.
        QCOMPARE(failureOf(transport.send(Json::object())), QStringLiteral("Transport not started"));
    }

    // Closing a transport that was never started must still complete and announce itself once, so
    // that whoever waits for closed() is not left hanging, and it must not bring up a worker.
    void closeBeforeStart()
    {
        IsolateTransport transport(&startSampleServer, {});
        QCOMPARE(failureOf(transport.send(Json::object())), QStringLiteral("Transport not started"));
        QSignalSpy closed(&transport, &McpTransport::closed);
        runTask(transport.close());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(IsolateTransport::liveWorkers(), 0);
    }

    // The forms an uncaught error can take: a plain text is used as it is, and a list of an error
    // and a stack trace is joined with a line break, so "boom" and "at main" become "boom\nat
    // main". A list of one gives the same text as the plain form.
    void workerErrorReachesTheStream_data()
    {
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QVariant(QStringLiteral("boom")) << QStringLiteral("boom");
        QTest::newRow("one-element list") << QVariant(QVariantList{QStringLiteral("boom")}) << QStringLiteral("boom");
        QTest::newRow("with stack trace") << QVariant(QVariantList{QStringLiteral("boom"), QStringLiteral("at main")})
                                          << QStringLiteral("boom\nat main");
    }

    void workerErrorReachesTheStream()
    {
        QFETCH(QVariant, payload);
        QFETCH(QString, expected);
        // The lambda is an ordinary function that passes its captured payload on by value. The
        // coroutine thus owns a copy and doesn't depend on the closure.
        IsolateTransport transport([payload](IsolateStartupArgs) { return failingEntry(payload); }, {});
        // Both spies are attached before start(), because the worker fails at once and a signal
        // sent earlier than the spy would be lost.
        QSignalSpy errors(&transport, &McpTransport::errorOccurred);
        QSignalSpy closed(&transport, &McpTransport::closed);
        runTask(transport.start());
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), expected);
        // The test never calls close(): the worker's error alone has to close the transport, and
        // exactly once.
        QTRY_COMPARE(closed.count(), 1);
        QTRY_COMPARE(IsolateTransport::liveWorkers(), 0);
        // The close that the error started has seen the worker end.
        QTRY_COMPARE(IsolateTransport::closesWaiting(), 0);
        QCOMPARE(failureOf(transport.send(Json::object())), QStringLiteral("Transport not started"));
    }

    void clientSeesTheWorkerFail()
    {
        // A worker that dies before the handshake fails the connect; nothing is left running.
        auto transport = std::make_unique<IsolateTransport>(
            [](IsolateStartupArgs) { return failingEntry(QVariant(QStringLiteral("no luck"))); }, QMap<QString, QString>{});
        runTask(transport->start());
        McpClient client;
        // The worker's error text is appended to the client's usual "Connection closed", so the
        // caller learns why the handshake failed.
        QCOMPARE(failureOf(client.connect(std::move(transport))), QStringLiteral("Connection closed: no luck"));
        QVERIFY(!client.isConnected());
        // The transport's close still waits for the worker to end: the test ends after it has, and
        // after the worker's end has reached that wait (a queued signal), so no wait is left behind.
        QTRY_COMPARE(IsolateTransport::liveWorkers(), 0);
        QTRY_COMPARE(IsolateTransport::closesWaiting(), 0);
    }

    // The first ping shows that answers do get through on this transport. The unchanged count at
    // the end is therefore owed to the close and not to a server that never answered.
    void nothingArrivesAfterClose()
    {
        auto* transport = new IsolateTransport(&startSampleServer, {});
        runTask(transport->start());
        QSignalSpy messages(transport, &McpTransport::messageReceived);
        Json ping = rpc::request(Json(1), QStringLiteral("ping"), Json());
        runTask(transport->send(ping));
        QTRY_COMPARE(messages.count(), 1);
        // The answer to this one is on its way when the transport closes: it must not arrive.
        runTask(transport->send(rpc::request(Json(2), QStringLiteral("ping"), Json())));
        runTask(transport->close());
        // Keeps the event loop running so that a late answer would have the chance to be delivered
        // and counted. Without the wait the comparison below would pass whatever the transport
        // did.
        runTask(waitMs(200));
        QCOMPARE(messages.count(), 1);
        delete transport;
    }

    // Commands are listed in a fixed order and matched exactly: a different case or an empty name
    // finds nothing. An unknown command gives an empty optional and not an exception.
    void registry()
    {
        QCOMPARE(McpServerRegistry::commands(),
                 (QStringList{QStringLiteral("zarn-local"), QStringLiteral("zarn-local-system"), QStringLiteral("zarn-thinking"),
                              QStringLiteral("zarn-time")}));
        QVERIFY(McpServerRegistry::hasEntryPoint(QStringLiteral("zarn-thinking")));
        QVERIFY(McpServerRegistry::getEntryPoint(QStringLiteral("zarn-thinking")).has_value());
        QVERIFY(!McpServerRegistry::hasEntryPoint(QStringLiteral("Zarn-Thinking")));
        QVERIFY(!McpServerRegistry::getEntryPoint(QStringLiteral("Zarn-Time")).has_value());
        QVERIFY(!McpServerRegistry::hasEntryPoint(QString()));
    }
};

// The tests need an event loop for timers and queued signals but no window system, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestIsolateTransport)
#include "test_isolate_transport.moc"
