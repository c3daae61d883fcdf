// The client's protocol rules against a scripted peer, and the event-stream parser.
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/sse_parser.h"
#include "core/services/service_locator.h"
#include "mcp_test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

// A peer scripted by the test: every message the client sends goes to `answer`, which may reply.
class FakeTransport : public McpTransport {
public:
    // Called inside send(), before that returns. Replies should go through deliverLater(), so that
    // the client doesn't receive an answer while it is still sending the request. May be empty:
    // the messages are then only recorded.
    std::function<void(FakeTransport&, const Json&)> answer;
    // Everything the client sent, in order. After a successful handshake, index 0 is the
    // initialize request and index 1 the initialized notification, so a test's own traffic starts
    // at index 2.
    std::vector<Json> sent;
    bool started = false;

    QCoro::Task<> start() override
    {
        started = true;
        co_return;
    }
    QCoro::Task<> send(Json message) override
    {
        // Fails before the message is recorded, so sent holds only what was accepted.
        if (!started || isClosed())
            throw McpStateException(QStringLiteral("Transport not started"));
        // Recorded before the script runs, so that the script already finds the message in sent.
        sent.push_back(message);
        if (answer)
            answer(*this, message);
        co_return;
    }
    QCoro::Task<> close() override
    {
        started = false;
        markClosed();
        co_return;
    }
    // Delivers from the event loop, as a real transport does.
    void deliverLater(const Json& message)
    {
        // The zero timer fires on the next pass of the event loop. With this as its context object
        // it is dropped if the transport is destroyed first, and the message is captured by value
        // because the caller's object may be gone by then.
        QTimer::singleShot(0, this, [this, message]() { Q_EMIT messageReceived(message); });
    }
    // Ends the connection from the other side: the same state change as close(), but without the
    // client having asked for it.
    void peerCloses()
    {
        started = false;
        markClosed();
    }
    // Returns copies, so the result stays usable while further messages are added to sent. Answers
    // the client gave carry no method and are passed over.
    std::vector<Json> sentWithMethod(const char* method) const
    {
        std::vector<Json> found;
        for (const Json& m : sent)
            if (m.contains("method") && m["method"] == method)
                found.push_back(m);
        return found;
    }
};

// A server that speaks the handshake with the given version and capabilities.
std::function<void(FakeTransport&, const Json&)> serverWith(const std::string& version, const Json& capabilities)
{
    // Captures by value, because the returned function outlives the arguments. It reacts to
    // initialize alone, so a test can call it first for each message and then add its own replies.
    return [version, capabilities](FakeTransport& t, const Json& m) {
        if (m.value("method", "") != "initialize")
            return;
        Json result = Json::object();
        result["protocolVersion"] = version;
        result["capabilities"] = capabilities;
        result["serverInfo"] = Json::parse(R"({"name":"fake","version":"9.9"})");
        // Repeats the id of the request, by which the client matches the answer to its call.
        t.deliverLater(rpc::result(m["id"], result));
    };
}

// The client owns the transport once connected. The raw pointer is there for scripting and
// inspection and is valid only while the client still holds the transport.
struct Connected {
    std::unique_ptr<McpClient> client;
    FakeTransport* transport = nullptr;
};

// Returns a client that has completed its handshake with the fake. A failed connect is passed on
// as an exception, so tests that expect one do these steps themselves.
Connected connectFake(std::function<void(FakeTransport&, const Json&)> answer,
                      McpClientSettings settings = {})
{
    auto transport = std::make_unique<FakeTransport>();
    transport->answer = std::move(answer);
    // The raw pointer is taken before the transport is moved into connect(); afterwards the
    // unique_ptr would be null.
    Connected result{std::make_unique<McpClient>(settings), transport.get()};
    // The fake refuses to send until it is started, so this has to come before connect(), which
    // sends initialize.
    runTask(transport->start());
    runTask(result.client->connect(std::move(transport)));
    return result;
}

// Empty objects are enough: the presence of a key announces the capability.
Json allCapabilities() { return Json::parse(R"({"tools":{},"resources":{},"prompts":{}})"); }

}  // namespace

// The tests share no state: each one that needs a connection makes its own client and fake
// transport, so they can run singly or in any order.
class TestMcpClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    // Fixes the exact text of the two messages the client sends, including the order of the keys,
    // so a change to the announced version, capabilities or client name has to be made here too.
    void handshake()
    {
        auto c = connectFake(serverWith("2025-03-26", allCapabilities()));
        const Json& init = c.transport->sent.at(0);
        QCOMPARE(fromStd(init["params"].dump()),
                 QStringLiteral(R"({"protocolVersion":"2025-03-26","capabilities":{"roots":{"listChanged":true}},"clientInfo":{"name":"ZARN","version":"1.1.0"}})"));
        // A notification: it has no id and expects no answer, and params is left out altogether.
        QCOMPARE(fromStd(c.transport->sent.at(1).dump()), QStringLiteral(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
        QCOMPARE(c.client->serverInfo()->name, QStringLiteral("fake"));
        // The report is kept for a listener that comes after the handshake.
        QElapsedTimer timer;
        timer.start();
        const auto report = runTask(c.client->waitForConnectReport(5000));
        // The elapsed time tells a stored report from one that arrived late: the wait may take
        // 5000 ms, but a report already kept must be returned in under 1000.
        QVERIFY(report && timer.elapsed() < 1000);
        QCOMPARE(report->version, QStringLiteral("9.9"));
    }

    void protocolVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("2025-03-26") << "2025-03-26" << true;
        QTest::newRow("2024-11-05") << "2024-11-05" << true;
        QTest::newRow("2025-06-18") << "2025-06-18" << true;
        QTest::newRow("unknown") << "2023-01-01" << false;
    }

    // The server's version need not be the one the client proposed, as long as the client knows
    // it. An unknown one fails the connect, closes the transport and leaves the client
    // unconnected.
    void protocolVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, accepted);
        auto transport = std::make_unique<FakeTransport>();
        FakeTransport* raw = transport.get();
        transport->answer = serverWith(version.toStdString(), allCapabilities());
        runTask(transport->start());
        McpClient client;
        // Attached before the transport is moved into the client. The spy keeps its own record, so
        // the count can be read after the failed connect.
        QSignalSpy closed(raw, &McpTransport::closed);
        const QString failure = failureOf(client.connect(std::move(transport)));
        if (accepted) {
            QCOMPARE(failure, QStringLiteral("<no failure>"));
            QCOMPARE(client.serverInfo()->protocolVersion, version);
        } else {
            QCOMPARE(failure, QStringLiteral("Server's protocol version is not supported: 2023-01-01 (this client speaks "
                                             "2025-03-26, 2024-11-05, 2025-06-18)"));
            QVERIFY(!client.isConnected());
            QCOMPARE(closed.count(), 1);
        }
    }

    // The peer may send requests too. A ping and a roots/list get results, and a method the client
    // doesn't offer gets an error instead of silence, which would leave the peer waiting.
    void answersServerRequests()
    {
        auto c = connectFake(serverWith("2025-03-26", allCapabilities()));
        c.transport->deliverLater(Json::parse(R"({"jsonrpc":"2.0","id":"p1","method":"ping"})"));
        c.transport->deliverLater(Json::parse(R"({"jsonrpc":"2.0","id":7,"method":"roots/list","params":{}})"));
        c.transport->deliverLater(Json::parse(R"({"jsonrpc":"2.0","id":8,"method":"sampling/createMessage","params":{}})"));
        // Two handshake messages and three answers make five.
        QTRY_COMPARE(c.transport->sent.size(), size_t(5));
        // The id returns with the type it came with: "p1" stays a string here and 7 stays a number
        // below.
        QCOMPARE(fromStd(c.transport->sent[2].dump()), QStringLiteral(R"({"jsonrpc":"2.0","id":"p1","result":{}})"));
        QCOMPARE(fromStd(c.transport->sent[3].dump()), QStringLiteral(R"({"jsonrpc":"2.0","id":7,"result":{"roots":[]}})"));
        QCOMPARE(fromStd(c.transport->sent[4].dump()),
                 QStringLiteral(R"({"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"Method not found: sampling/createMessage"}})"));
    }

    void notificationsReachListeners()
    {
        auto c = connectFake(serverWith("2025-03-26", allCapabilities()));
        QSignalSpy notes(c.client.get(), &McpClient::notificationReceived);
        c.transport->deliverLater(Json::parse(R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})"));
        QTRY_COMPARE(notes.count(), 1);
        QCOMPARE(notes.at(0).at(0).toString(), QStringLiteral("notifications/tools/list_changed"));
    }

    // A server that announced nothing: each call must be refused by the client itself, before a
    // message is sent.
    void missingCapabilities()
    {
        auto c = connectFake(serverWith("2025-03-26", Json::object()));
        QCOMPARE(failureOf(c.client->listTools()), QStringLiteral("Server does not support tools"));
        QCOMPARE(failureOf(c.client->callTool(QStringLiteral("x"), Json::object())), QStringLiteral("Server does not support tools"));
        QCOMPARE(failureOf(c.client->listResources()), QStringLiteral("Server does not support resources"));
        QCOMPARE(failureOf(c.client->readResource(QStringLiteral("a://b"))), QStringLiteral("Server does not support resources"));
        QCOMPARE(failureOf(c.client->listPrompts()), QStringLiteral("Server does not support prompts"));
        QCOMPARE(failureOf(c.client->getPrompt(QStringLiteral("p"), Json::object())), QStringLiteral("Server does not support prompts"));
        // Nothing beyond the handshake went out.
        QCOMPARE(c.transport->sent.size(), size_t(2));
        try {
            runTask(c.client->listTools());
        } catch (const McpProtocolException& e) {
            // The refusal didn't come from the server, so there is no JSON-RPC code to report.
            QVERIFY(!e.code().has_value());
        }
    }

    // A client that was never connected and one that has disconnected refuse calls with the same
    // text, so callers need not tell the two states apart.
    void notInitialized()
    {
        McpClient fresh;
        QCOMPARE(failureOf(fresh.listTools()), QStringLiteral("Client is not initialized"));
        QCOMPARE(failureOf(fresh.ping()), QStringLiteral("Client is not initialized"));
        QVERIFY(!fresh.isConnected());
        auto c = connectFake(serverWith("2025-03-26", allCapabilities()));
        QVERIFY(c.client->isConnected());
        runTask(c.client->disconnect());
        QVERIFY(!c.client->isConnected());
        QCOMPARE(failureOf(c.client->listPrompts()), QStringLiteral("Client is not initialized"));
    }

    void errorsTimeoutsAndClose()
    {
        McpClientSettings settings;
        // Short, so that the unanswered tools/list fails quickly, yet long enough for the
        // handshake and the answered call, which take only a few passes of the event loop.
        settings.requestTimeoutMs = 150;
        auto c = connectFake(
            [](FakeTransport& t, const Json& m) {
                // Takes care of the handshake and ignores other messages, so it can be called for
                // each one.
                serverWith("2025-03-26", allCapabilities())(t, m);
                if (m.value("method", "") == "tools/call")
                    t.deliverLater(rpc::error(m["id"], -32602, QStringLiteral("Unknown tool: nope")));
                // tools/list is never answered.
            },
            settings);
        try {
            runTask(c.client->callTool(QStringLiteral("nope"), Json::object()));
            QFAIL("should fail");
        } catch (const McpProtocolException& e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown tool: nope"));
            QCOMPARE(e.code(), std::optional<int>(-32602));
        }
        try {
            runTask(c.client->listTools());
            QFAIL("should time out");
        } catch (const McpProtocolException& e) {
            QCOMPARE(e.message(), QStringLiteral("Request timed out"));
            // The server sent nothing for this request, so both code and text are the client's
            // own.
            QCOMPARE(e.code(), std::optional<int>(-32001));
        }
        // After a timeout the client tells the server to stop, naming the id of the abandoned
        // request. There is exactly one such message, as the tool call before it did get its
        // answer.
        const auto cancelled = c.transport->sentWithMethod("notifications/cancelled");
        QCOMPARE(cancelled.size(), size_t(1));
        QCOMPARE(cancelled[0]["params"]["requestId"], c.transport->sentWithMethod("tools/list").at(0)["id"]);

        // The peer closing fails what is pending and drops the transport.
        settings.requestTimeoutMs = 0;
        auto d = connectFake(serverWith("2025-03-26", allCapabilities()), settings);
        QSignalSpy closed(d.client.get(), &McpClient::closed);
        // The request is sent as soon as the task is created and the script has no reply to it, so
        // it is pending when the peer closes. The text "Connection closed" expected below shows
        // that the close ended it and not a timeout.
        auto pending = d.client->listTools();
        d.transport->peerCloses();
        QCOMPARE(failureOf(std::move(pending)), QStringLiteral("Connection closed"));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!d.client->isConnected());
        // The lost connection leaves the client in the same state as a disconnect: later calls are
        // refused at once.
        QCOMPARE(failureOf(d.client->listTools()), QStringLiteral("Client is not initialized"));
    }

    // The client must follow nextCursor by itself. The first request has no cursor and gets tool a
    // with cursor "2"; the second passes a cursor and gets tool b without a further one, which
    // ends the list at two tools.
    void pagedLists()
    {
        auto c = connectFake([](FakeTransport& t, const Json& m) {
            serverWith("2025-03-26", allCapabilities())(t, m);
            if (m.value("method", "") != "tools/list")
                return;
            const bool second = m.contains("params") && m["params"].contains("cursor");
            t.deliverLater(rpc::result(m["id"], Json::parse(second ? R"({"tools":[{"name":"b"}]})"
                                                                   : R"({"tools":[{"name":"a"}],"nextCursor":"2"})")));
        });
        const auto tools = runTask(c.client->listTools());
        QCOMPARE(tools.size(), size_t(2));
        QCOMPARE(tools[1].name, QStringLiteral("b"));
    }

    // The client stops after 1000 pages and returns what it has, without an error. Each page holds
    // one prompt, so both the list and the number of requests come to 1000.
    void pagingIsBounded()
    {
        // A server that hands out a new cursor with every page.
        auto c = connectFake([](FakeTransport& t, const Json& m) {
            serverWith("2025-03-26", allCapabilities())(t, m);
            if (m.value("method", "") != "prompts/list")
                return;
            // The first request has no params and counts as page 0, which hands out cursor "1";
            // cursor "1" leads to "2", and so on. No cursor repeats, so a check for repeated
            // cursors alone would not end the loop.
            const int page = m.contains("params") ? std::stoi(m["params"]["cursor"].get<std::string>()) : 0;
            Json result = Json::object();
            result["prompts"] = Json::array({Json::object({{"name", "p"}})});
            result["nextCursor"] = std::to_string(page + 1);
            t.deliverLater(rpc::result(m["id"], result));
        });
        QCOMPARE(runTask(c.client->listPrompts()).size(), size_t(1000));
        QCOMPARE(c.transport->sentWithMethod("prompts/list").size(), size_t(1000));
    }

    void sseParserLimitsAndFields()
    {
        // The limit of 16 applies to a single line and not to the whole input: the first chunk is
        // longer than that, but its longest line, "data: short", has 11 characters.
        SseParser parser(16);
        auto events = parser.feed("retry: 250\nid: e7\ndata: short\n\n");
        QCOMPARE(events.size(), size_t(1));
        QCOMPARE(events[0].id, QStringLiteral("e7"));
        QCOMPARE(parser.retryMs(), std::optional<int>(250));
        QCOMPARE(parser.lastEventId(), QStringLiteral("e7"));
        // A line longer than the limit, in pieces and without its end, stops the parser.
        parser.feed("data: 0123456789");
        QVERIFY(!parser.overflowed());
        parser.feed("0123456789");
        QVERIFY(parser.overflowed());
        // The parser stays stopped: even a complete, short event after the overflow gives nothing.
        QVERIFY(parser.feed("\n\ndata: x\n\n").empty());
    }

    void sseParser_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("events");  // "event|data"
        // An event without an event field is reported as "message", as the other rows expect.
        QTest::newRow("one event") << QList<QByteArray>{"event: endpoint\ndata: /m?s=1\n\n"} << QStringList{"endpoint|/m?s=1"};
        // Chunks may break anywhere, even inside a field name or just before the blank line that
        // ends the event.
        QTest::newRow("split everywhere") << QList<QByteArray>{"da", "ta: {\"a\"", ":1}\n", "\n"} << QStringList{"message|{\"a\":1}"};
        // A block with nothing but a comment gives no event. The first chunk ends between \r and
        // \n, and the pair must still count as one line end.
        QTest::newRow("crlf and comments") << QList<QByteArray>{": keep-alive\r\n\r\nid: 4\r\ndata: x\r", "\n\r\n"}
                                           << QStringList{"message|x"};
        // Several data lines in one event are joined with a line break, while the blank line
        // starts a new event.
        QTest::newRow("multi-line data") << QList<QByteArray>{"data: a\ndata: b\n\ndata: c\n\n"} << QStringList{"message|a\nb", "message|c"};
        // Without the closing blank line the event isn't complete, so nothing is reported.
        QTest::newRow("unfinished event waits") << QList<QByteArray>{"data: half\n"} << QStringList{};
    }

    void sseParser()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, events);
        // One parser takes all the chunks of a row, since it has to carry unfinished lines and
        // events from one feed() to the next.
        SseParser parser;
        QStringList seen;
        for (const QByteArray& chunk : chunks)
            for (const SseEvent& event : parser.feed(chunk))
                seen << event.event + QLatin1Char('|') + event.data;
        QCOMPARE(seen, events);
    }
};

QTEST_GUILESS_MAIN(TestMcpClient)
#include "test_mcp_client.moc"
