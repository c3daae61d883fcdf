// The HTTP transports' wire rules against a loopback server of the test's own.
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/sse_transport.h"
#include "core/mcp/streamable_http_transport.h"
#include "core/services/service_locator.h"
#include "mcp_test_support.h"
#include "test_http_server.h"

#include <QTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

// Builds the JSON-RPC reply to an initialize request under the caller's id, the key by which a
// reply finds its request. It carries no session: a handler that wants one adds the Mcp-Session-Id
// header itself.
QByteArray initializeAnswer(const Json& id)
{
    Json result = Json::parse(R"({"protocolVersion":"2025-03-26","capabilities":{"tools":{}},"serverInfo":{"name":"loop","version":"1"}})");
    return QByteArray::fromStdString(rpc::result(id, result).dump());
}

// The last argument turns exceptions off, so an empty or malformed body, such as that of a GET,
// gives a discarded value. is_object() and contains() are false for it, but value() throws on
// anything that is not an object, hence the is_object() tests ahead of it.
Json bodyOf(const TestHttpRequest& request) { return Json::parse(request.body.toStdString(), nullptr, false); }

// resultJson has to be valid JSON: unlike bodyOf, this parse throws.
QByteArray answerBytes(const Json& id, const char* resultJson)
{
    return QByteArray::fromStdString(rpc::result(id, Json::parse(resultJson)).dump());
}

// Frames one message as a server-sent event. dump() writes no line breaks, so a single data line
// holds the message, and the blank line at the end is what dispatches it. With "e1" the event
// starts with "id: e1", which a client sends back as Last-Event-ID when it resumes.
QByteArray eventBytes(const Json& message, const QByteArray& eventId = {})
{
    QByteArray event;
    if (!eventId.isEmpty())
        event += "id: " + eventId + "\n";
    return event + "event: message\ndata: " + QByteArray::fromStdString(message.dump()) + "\n\n";
}

const QList<QPair<QByteArray, QByteArray>> kJson{{"Content-Type", "application/json"}};
const QList<QPair<QByteArray, QByteArray>> kEvents{{"Content-Type", "text/event-stream"}};

// A streamable HTTP server scripted by the test. It answers initialize itself (a new session
// "s-<n>" each time, in `version`), notifications and answers with 202, GET with 405 unless onGet
// is set, DELETE with 200; every other request goes to onRequest. Whatever the test holds open is
// closed when the fake goes.
struct ScriptedHttp {
    TestHttpServer server;
    std::string version = "2025-03-26";
    int sessions = 0;
    // Replaced at every initialize, and overwritten by tests that want the client's id to go
    // stale. The fake does not check it; an onRequest handler has to compare it with the request's
    // header.
    QByteArray session;  // the one session the server knows
    std::function<void(const TestHttpRequest&, const Json&, std::shared_ptr<TestHttpResponder>)> onRequest;
    std::function<void(const TestHttpRequest&, std::shared_ptr<TestHttpResponder>)> onGet;
    // Shared ownership keeps a responder alive after its handler has returned, so that a test can
    // still answer it, ask whether it is open, or close it.
    std::vector<std::shared_ptr<TestHttpResponder>> held;

    // The handler captures this, so the object must stay where it was built. The callbacks are
    // looked up at each request, which lets a test set onGet and onRequest after construction.
    ScriptedHttp()
    {
        server.listen();
        server.setHandler([this](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.method == "GET") {
                if (onGet)
                    onGet(request, responder);
                else
                    responder->respond(405);
                return;
            }
            if (request.method == "DELETE") {
                responder->respond(200);
                return;
            }
            const Json body = bodyOf(request);
            // Matched ahead of the general case, so onRequest never sees an initialize, not even
            // one sent to renew a session.
            if (body.is_object() && body.value("method", "") == "initialize") {
                // The counter goes up first: the first session is "s-1", the next "s-2". Storing
                // the new name makes the earlier one stale.
                session = "s-" + QByteArray::number(++sessions);
                Json result = Json::parse(R"({"capabilities":{"tools":{}},"serverInfo":{"name":"loop","version":"1"}})");
                result["protocolVersion"] = version;
                responder->respond(200, QByteArray::fromStdString(rpc::result(body["id"], result).dump()),
                                   {{"Content-Type", "application/json"}, {"Mcp-Session-Id", session}});
            } else if (!body.is_object() || !body.contains("id") || !body.contains("method")) {
                // A notification has no id and an answer from the client has no method. Neither is
                // owed a JSON-RPC reply, so an empty 202 ends the exchange.
                responder->respond(202);
            } else if (onRequest) {
                onRequest(request, body, responder);
            } else {
                // Without onRequest an empty result is sent, which is enough for a ping.
                responder->respond(200, answerBytes(body["id"], "{}"), kJson);
            }
        });
    }
    // The body runs before the members are destroyed, so the server still exists while its
    // connections are closed.
    ~ScriptedHttp()
    {
        for (auto& responder : held)
            responder->closeConnection();
    }
    // Sets the address alone and leaves the rest at its defaults, among them the limit on
    // concurrent requests that slotsNeverJam fills with four calls.
    StreamableHttpTransportSettings settings() const
    {
        StreamableHttpTransportSettings settings;
        settings.url = server.url(QStringLiteral("/mcp"));
        return settings;
    }
    // Parses the recorded bodies anew at each call and keeps the order of arrival, so at(0) is the
    // earliest message of that method. Requests without a JSON object, such as GET and DELETE, are
    // passed over.
    std::vector<Json> sent(const std::string& method) const
    {
        std::vector<Json> found;
        for (const TestHttpRequest& request : server.requests()) {
            const Json body = bodyOf(request);
            if (body.is_object() && body.value("method", "") == method)
                found.push_back(body);
        }
        return found;
    }
    int count(const QByteArray& httpMethod) const
    {
        // begin() and end() come from two calls, so requests() has to hand out the same list both
        // times. The cast gives QCOMPARE the same type on both sides.
        return int(std::count_if(server.requests().begin(), server.requests().end(),
                                 [&](const TestHttpRequest& r) { return r.method == httpMethod; }));
    }
};

// One attempt lets the first failure surface instead of being retried. The time-out covers
// initialize as well as later calls that bring none of their own, such as callTool.
McpClientSettings quickSettings(int timeoutMs)
{
    McpClientSettings settings;
    settings.maxAttempts = 1;
    settings.requestTimeoutMs = timeoutMs;
    return settings;
}

// Generous: a loaded two-core machine may be slow, but never by seconds.
constexpr qint64 kMarginMs = 1500;

}  // namespace

// Qt Test runs each slot as a test, and a slot ending in _data supplies the rows for the one it is
// named after, which then runs once per row. The handlers change the tests' own variables without
// a lock, so they have to run on the test's thread, in the event loop that the waiting macros and
// runTask keep turning.
class TestMcpHttpTransports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, ahead of the tests, so it also covers the failures they provoke on purpose.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    // Follows one session from connect to DELETE: the session header, an answer inside an event
    // stream, a batch answer, the limit on requests in flight, and the close.
    void streamableHttpSession()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        // Filled in the order the calls arrive, so held[0] belongs to callIds[0] further down.
        std::vector<std::shared_ptr<TestHttpResponder>> held;
        server.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.method == "GET") {
                // The server offers no stream of its own. The client has to carry on without one,
                // and the GET is still recorded for the check below.
                responder->respond(405);
                return;
            }
            if (request.method == "DELETE") {
                responder->respond(200);
                return;
            }
            const Json body = bodyOf(request);
            const std::string method = body.is_object() ? body.value("method", "") : "";
            if (method == "initialize") {
                // The id handed out here has to come back in every later request of the session.
                responder->respond(200, initializeAnswer(body["id"]),
                                   {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "s-123"}});
            } else if (!body.contains("id")) {
                responder->respond(202);
            } else if (method == "tools/list") {
                // The answer comes as an event stream, after a request of the server's own.
                responder->beginStream(200, {{"Content-Type", "text/event-stream"}});
                // The server's question stands before the answer in the same stream: the client
                // has to reply to it and keep reading for its own result.
                responder->writeChunk("event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":\"srv-1\",\"method\":\"ping\"}\n\n");
                Json answer = rpc::result(body["id"], Json::parse(R"({"tools":[{"name":"t","inputSchema":{"type":"object"}}]})"));
                responder->writeChunk("event: message\ndata: " + QByteArray::fromStdString(answer.dump()) + "\n\n");
                responder->endStream();
            } else if (method == "tools/call") {
                held.push_back(responder);  // answered later: counts against the limit
            } else if (body.contains("result")) {
                // The client's reply to "srv-1" ends up here: it has an id, but no method.
                responder->respond(202);
            } else {
                // What remains, such as ping, is answered with an array of one response rather
                // than a bare object.
                Json batch = Json::array();
                batch.push_back(rpc::result(body["id"], Json::object()));
                responder->respond(200, QByteArray::fromStdString(batch.dump()), {{"Content-Type", "application/json"}});
            }
        });

        StreamableHttpTransportSettings settings;
        settings.url = server.url(QStringLiteral("/mcp"));
        // The first two are headers the protocol asks for anyway, and the check on Accept expects
        // exactly this text. X-Custom shows that other names get through too.
        settings.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json, text/event-stream")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                            {QStringLiteral("X-Custom"), QStringLiteral("yes")}};
        // With a limit of two, three calls are the fewest that make one wait.
        settings.maxConcurrentRequests = 2;
        McpClientSettings clientSettings;
        clientSettings.maxAttempts = 1;
        auto client = runTask(McpClient::connectWithRetry(clientSettings, settings));
        // sessionId() and inFlight() are read through the concrete type; the cast gives null if
        // the client was built on another transport.
        auto* transport = qobject_cast<StreamableHttpTransport*>(client->transport());
        QVERIFY(transport);
        QCOMPARE(transport->sessionId(), QStringLiteral("s-123"));

        const auto tools = runTask(client->listTools());
        QCOMPARE(tools.size(), size_t(1));
        // A batch answer is taken apart; the server's own ping is answered over a POST of its own.
        runTask(client->ping());

        // Request 0 is the initialize, sent before there was a session, so it has no session id.
        const auto& requests = server.requests();
        QCOMPARE(requests.at(0).header("Mcp-Session-Id"), QByteArray());
        QCOMPARE(requests.at(0).header("X-Custom"), QByteArray("yes"));
        QCOMPARE(requests.at(0).header("Accept"), QByteArray("application/json, text/event-stream"));
        // Gathered over the whole loop, because the place of the GET among the other requests is
        // not fixed.
        bool sawServerStream = false;
        for (int i = 1; i < requests.size(); ++i) {
            QCOMPARE(requests.at(i).header("Mcp-Session-Id"), QByteArray("s-123"));
            sawServerStream |= requests.at(i).method == "GET";
        }
        QVERIFY(sawServerStream);
        // The reply to "srv-1" may arrive after listTools and ping have finished, so this polls
        // instead of looking once.
        QTRY_VERIFY(std::any_of(server.requests().begin(), server.requests().end(), [](const TestHttpRequest& r) {
            const Json body = bodyOf(r);
            return body.is_object() && body.value("id", Json()) == Json("srv-1") && body.contains("result");
        }));

        // At most two requests in flight; the third waits its turn.
        auto first = client->callTool(QStringLiteral("t"), Json::object());
        auto second = client->callTool(QStringLiteral("t"), Json::object());
        auto third = client->callTool(QStringLiteral("t"), Json::object());
        // QCoro tasks start when they are created, so all three calls are under way before the
        // first is awaited.
        QTRY_COMPARE(held.size(), size_t(2));
        // Gives a third call time to arrive; without the pause the next check could pass just
        // before one did.
        QTest::qWait(200);
        QCOMPARE(held.size(), size_t(2));
        QCOMPARE(transport->inFlight(), 2);
        // Answer the first held call: the third goes out.
        std::vector<Json> callIds;
        // The handler kept only the responders, so the ids are read back from the recorded
        // requests.
        for (const TestHttpRequest& r : server.requests()) {
            const Json body = bodyOf(r);
            if (body.is_object() && body.value("method", "") == "tools/call")
                callIds.push_back(body["id"]);
        }
        QCOMPARE(callIds.size(), size_t(2));
        held[0]->respond(200, QByteArray::fromStdString(rpc::result(callIds[0], Json::parse(R"({"content":[]})")).dump()),
                         {{"Content-Type", "application/json"}});
        QTRY_COMPARE(held.size(), size_t(3));
        for (size_t i = 1; i < 3; ++i) {
            // The third call went out after callIds was gathered, so its id is derived: if the
            // second call has id 6, the third is taken to have 7. This needs integer ids that rise
            // by one, and no other request started between the two.
            const Json id = i == 1 ? callIds[1] : Json(callIds[1].get<int>() + 1);
            held[i]->respond(200, QByteArray::fromStdString(rpc::result(id, Json::parse(R"({"content":[]})")).dump()),
                             {{"Content-Type", "application/json"}});
        }
        runTask(std::move(first));
        runTask(std::move(second));
        runTask(std::move(third));

        // Close ends the session on the server.
        runTask(client->disconnect());
        // Refers into the server's own list, so no request may be added while it is used. Being
        // last also means that the DELETE had arrived by the time disconnect() completed.
        const TestHttpRequest& last = server.requests().last();
        QCOMPARE(last.method, QByteArray("DELETE"));
        QCOMPARE(last.header("Mcp-Session-Id"), QByteArray("s-123"));
        // The sockets may close a little after the last reply, hence the polling.
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void requestsEndWithinTheirTimeOut_data()
    {
        QTest::addColumn<QString>("behaviour");
        // This value has no branch of its own in the handler: the responder is held and nothing is
        // written.
        QTest::newRow("no headers") << "no headers";
        QTest::newRow("headers, no body") << "no body";
        QTest::newRow("endless event stream") << "endless stream";
        QTest::newRow("initialize without headers") << "silent initialize";
    }

    // The server falls silent at a different point in each row, and the request has to fail with
    // the time-out all the same, within 300 + 1500 = 1800 ms.
    void requestsEndWithinTheirTimeOut()
    {
        QFETCH(QString, behaviour);
        ScriptedHttp fake;
        if (behaviour == QLatin1String("silent initialize")) {
            // Replaces the fake's whole handler, because the built-in one answers initialize
            // itself and onRequest would not be asked.
            fake.server.setHandler([&](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
                fake.held.push_back(responder);
            });
        }
        fake.onRequest = [&](const TestHttpRequest&, const Json&, std::shared_ptr<TestHttpResponder> responder) {
            // Held in all three rows, so the server never ends the exchange and the client has to.
            fake.held.push_back(responder);
            // Promises 100 bytes and sends none: the client has the headers and goes on waiting
            // for the body.
            if (behaviour == QLatin1String("no body"))
                responder->writeRaw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n");
            else if (behaviour == QLatin1String("endless stream")) {
                responder->beginStream(200, kEvents);
                // A line that starts with a colon is a comment in an event stream. It shows life
                // but is no message, so the request's time-out has to stand.
                responder->writeChunk(": still working\n\n");
            }
        };
        QElapsedTimer timer;
        timer.start();
        if (behaviour == QLatin1String("silent initialize")) {
            // With a single attempt the message counts 1 and carries the time-out as its cause. No
            // client comes of this row, so it ends here.
            QCOMPARE(failureOf(McpClient::connectWithRetry(quickSettings(300), fake.settings())),
                     QStringLiteral("Failed to connect after 1 attempts: Request timed out"));
            QVERIFY2(timer.elapsed() < 300 + kMarginMs, qPrintable(QString::number(timer.elapsed())));
            return;
        }
        // A short time-out for the call alone: a busy machine may be slow to connect.
        auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), fake.settings()));
        auto* transport = qobject_cast<StreamableHttpTransport*>(client->transport());
        const Json callParams = Json::parse(R"({"name":"t","arguments":{}})");
        // Leaves the time spent connecting out of the measurement.
        timer.restart();
        // The 300 given here applies to this request in place of the client's own 5000.
        QCOMPARE(failureOf(client->request(QStringLiteral("tools/call"), callParams, 300)), QStringLiteral("Request timed out"));
        QVERIFY2(timer.elapsed() < 300 + kMarginMs, qPrintable(QString::number(timer.elapsed())));
        // The exchange is given up on both sides: the slot is free, the connection closed, and the
        // server told.
        QCOMPARE(transport->inFlight(), 0);
        // Connecting put nothing into held, so entry 0 is the tools/call. The close has to travel
        // to the server first, hence the polling.
        QTRY_VERIFY(!fake.held.at(0)->isOpen());
        QTRY_COMPARE(fake.sent("notifications/cancelled").size(), size_t(1));
        // The cancellation has to name the id of the very call that timed out, or the server could
        // not tell which one to drop.
        QCOMPARE(fake.sent("notifications/cancelled").at(0)["params"]["requestId"], fake.sent("tools/call").at(0)["id"]);
        runTask(client->disconnect());
    }

    // The wait can fall in two places: on the POST itself, which gets no reply, or on the event
    // stream, after the POST was accepted with 202.
    void ssePostsEndWithinTheirTimeOut_data()
    {
        QTest::addColumn<bool>("acceptPost");
        QTest::newRow("stalled POST") << false;
        QTest::newRow("accepted, never answered") << true;
    }

    // With this transport the answers arrive on the one stream opened by GET, and a POST is merely
    // acknowledged. A call therefore has two exchanges to wait for, and its time-out has to cover
    // both.
    void ssePostsEndWithinTheirTimeOut()
    {
        QFETCH(bool, acceptPost);
        TestHttpServer server;
        QVERIFY(server.listen());
        std::vector<std::shared_ptr<TestHttpResponder>> held;
        server.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.method == "GET") {
                responder->beginStream(200, kEvents);
                // The first event names the address for the POSTs; until it arrives the client has
                // nowhere to send initialize.
                responder->writeChunk("event: endpoint\ndata: /messages\n\n");
                // The stream is the first entry, which the answers rely on through held.front().
                held.push_back(responder);
                return;
            }
            const Json body = bodyOf(request);
            if (body.value("method", "") == "initialize") {
                responder->respond(202);
                // The answer goes out on the stream and not in the reply to the POST. eventBytes
                // takes a Json value, so the serialized answer is parsed back.
                held.front()->writeChunk(eventBytes(Json::parse(initializeAnswer(body["id"]).toStdString())));
            } else if (body.value("method", "") == "tools/call" && !acceptPost) {
                held.push_back(responder);
            } else {
                responder->respond(202);
            }
        });
        SseTransportSettings settings;
        settings.url = server.url(QStringLiteral("/sse"));
        auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), settings));
        const Json callParams = Json::parse(R"({"name":"t","arguments":{}})");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf(client->request(QStringLiteral("tools/call"), callParams, 300)), QStringLiteral("Request timed out"));
        QVERIFY2(timer.elapsed() < 300 + kMarginMs, qPrintable(QString::number(timer.elapsed())));
        // The server is told of the cancellation in both rows, even when it never replied to the
        // POST.
        QTRY_VERIFY(std::any_of(server.requests().begin(), server.requests().end(), [](const TestHttpRequest& r) {
            const Json body = bodyOf(r);
            return body.is_object() && body.value("method", "") == "notifications/cancelled";
        }));
        // In the accepted row held.back() is the event stream, which has to outlive a timed-out
        // call, so only a stalled POST is expected to close.
        if (!acceptPost)
            QTRY_VERIFY(!held.back()->isOpen());
        runTask(client->disconnect());
        for (auto& responder : held)
            responder->closeConnection();
    }

    // Four calls occupy the request slots while the server asks something in each of their
    // streams. If the replies needed a slot too, they would wait for the very calls that hold
    // them.
    void slotsNeverJam()
    {
        ScriptedHttp fake;
        // Every call asks something of the client first and then never ends its stream.
        int calls = 0;
        fake.onRequest = [&](const TestHttpRequest&, const Json& body, std::shared_ptr<TestHttpResponder> responder) {
            // The tool's name picks the behaviour: "echo" is answered at once, anything else is
            // left hanging.
            if (body["params"].value("name", "") == "echo") {
                responder->respond(200, answerBytes(body["id"], R"({"content":[]})"), kJson);
                return;
            }
            fake.held.push_back(responder);
            responder->beginStream(200, kEvents);
            // The ids run from "srv-1" to "srv-4", so each stream asks a question of its own.
            Json ask = rpc::request(Json("srv-" + std::to_string(++calls)), QStringLiteral("roots/list"), Json::object());
            responder->writeChunk(eventBytes(ask));
        };
        auto client = runTask(McpClient::connectWithRetry(quickSettings(1500), fake.settings()));
        auto* transport = qobject_cast<StreamableHttpTransport*>(client->transport());
        // The calls run from the moment they are created; keeping the tasks here lets their
        // failures be collected later.
        std::vector<QCoro::Task<McpCallToolResult>> stuck;
        for (int i = 0; i < 4; ++i)
            stuck.push_back(client->callTool(QStringLiteral("slow"), Json::object()));
        // The answers to the server's questions go out while all four slots are taken.
        QTRY_COMPARE(fake.held.size(), size_t(4));
        // 1200 ms is less than the 1500 ms after which the stuck calls give up, so the replies
        // cannot have waited for a slot to be freed. Only a reply from the client has a "result"
        // in its body.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(fake.server.requests().begin(), fake.server.requests().end(),
                                               [](const TestHttpRequest& r) { return bodyOf(r).contains("result"); }) == 4,
                                 1200);
        for (auto& call : stuck)
            QCOMPARE(failureOf(std::move(call)), QStringLiteral("Request timed out"));
        // Each timed-out call has to give its slot back, or the echo call below would find none.
        QCOMPARE(transport->inFlight(), 0);
        QElapsedTimer timer;
        timer.start();
        runTask(client->callTool(QStringLiteral("echo"), Json::object()));
        // The limit lies below the 1500 ms time-out, so the call has to be answered without
        // waiting for another one to expire.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        runTask(client->disconnect());
    }

    // In three rows the exchange ends without a usable answer, and the call has to fail with the
    // matching reason. In the last the answer is fetched over a second connection, and "<no
    // failure>" is what failureOf gives for a task that succeeds.
    void answerStreamEndsEarly_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("failure");
        QTest::newRow("stream closed") << "closed" << "The server ended its event stream without answering the request";
        QTest::newRow("empty 200") << "empty" << "The server answered the request with HTTP 200 and no answer";
        QTest::newRow("invalid JSON") << "invalid" << "Invalid JSON from server: {nope";
        QTest::newRow("resumed by event id") << "resumable" << "<no failure>";
    }

    void answerStreamEndsEarly()
    {
        QFETCH(QString, ending);
        QFETCH(QString, failure);
        ScriptedHttp fake;
        // Kept outside the handlers, because the GET that resumes the stream has to answer the
        // request that came with the earlier POST.
        Json callId;
        fake.onRequest = [&](const TestHttpRequest&, const Json& body, std::shared_ptr<TestHttpResponder> responder) {
            callId = body["id"];
            if (ending == QLatin1String("empty")) {
                responder->respond(200, QByteArray(), kJson);
            } else if (ending == QLatin1String("invalid")) {
                responder->respond(200, "{nope", kJson);
            } else {
                responder->beginStream(200, kEvents);
                // The stream does carry a message, just not the answer, so a client must not take
                // an event as the end of its wait.
                const Json note = rpc::notification(QStringLiteral("notifications/progress"), Json::object());
                // The retry line becomes part of the same event and sets the delay before
                // reconnecting to 50 ms, while "e1" marks the place to resume from. Without an id
                // there is no such place, and the call fails when the stream ends.
                responder->writeChunk(ending == QLatin1String("resumable") ? "retry: 50\n" + eventBytes(note, "e1") : eventBytes(note));
                responder->endStream();
            }
        };
        fake.onGet = [&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            // The client's ordinary GET for server messages has no Last-Event-ID and is turned
            // away. Only the one that resumes after "e1" gets the answer.
            if (request.header("Last-Event-ID") != "e1") {
                responder->respond(405);
                return;
            }
            responder->beginStream(200, kEvents);
            responder->writeChunk(eventBytes(rpc::result(callId, Json::parse(R"({"content":[]})")), "e2"));
            responder->endStream();
        };
        // The time-out of 10000 ms is far above the 2000 ms allowed below, so a result within that
        // limit came from the end of the stream and not from the time-out.
        auto client = runTask(McpClient::connectWithRetry(quickSettings(10000), fake.settings()));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf(client->callTool(QStringLiteral("t"), Json::object())), failure);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        runTask(client->disconnect());
    }

    void serverStreamIsReopened_data()
    {
        QTest::addColumn<bool>("bringsEvents");
        QTest::newRow("reopened after it ends") << true;
        QTest::newRow("given up when it keeps ending empty") << false;
    }

    // A stream that brought an event is opened again after it ends, whereas one that keeps ending
    // empty is dropped after a fixed number of tries.
    void serverStreamIsReopened()
    {
        QFETCH(bool, bringsEvents);
        ScriptedHttp fake;
        fake.onGet = [&](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            // The events come a little later, so that the spy below is listening before the first.
            QTimer::singleShot(100, &fake.server, [&fake, responder, bringsEvents] {
                // The lambda owns a copy of the responder, which keeps it alive through the delay.
                // The server is the timer's context object, so the timer does not fire once the
                // server is gone.
                responder->beginStream(200, kEvents);
                // Sets the delay before reconnecting to 20 ms. A block without data is not a
                // message, so a stream that brings only this still counts as empty.
                responder->writeChunk("retry: 20\n\n");
                if (bringsEvents) {
                    responder->writeChunk(eventBytes(rpc::notification(QStringLiteral("notifications/tools/list_changed"), Json::object())));
                    // The GET being served is already counted: the first stream sees 1 and ends
                    // after its event, the second sees 2 and stays open.
                    if (fake.count("GET") >= 2) {
                        fake.held.push_back(responder);
                        return;
                    }
                }
                responder->endStream();
            });
        };
        auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), fake.settings()));
        // A spy records only what is emitted after it is attached, and it needs the connected
        // client.
        QSignalSpy notes(client.get(), &McpClient::notificationReceived);
        if (bringsEvents) {
            // One notification from each of the two streams. The pause after it shows that a
            // stream still open is not opened a second time.
            QTRY_COMPARE(notes.count(), 2);
            QTest::qWait(200);
            QCOMPARE(fake.count("GET"), 2);
        } else {
            // The first stream and five more tries, then no more.
            QTRY_COMPARE(fake.count("GET"), 6);
            // Another round would need about 100 + 20 ms, so a seventh GET would show up in this
            // time.
            QTest::qWait(300);
            QCOMPARE(fake.count("GET"), 6);
        }
        runTask(client->disconnect());
    }

    // A server may report a lost session with 404, or with 400 and an error text about the session
    // id. Both have to lead to a new session.
    void lostSessionIsRenewed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray();
        QTest::newRow("400 without a valid session") << 400
            << QByteArray(R"({"jsonrpc":"2.0","error":{"code":-32000,"message":"Bad Request: No valid session ID provided"}})");
    }

    // The caller sees only a call that succeeds; the refusal, the new initialize and the repeated
    // call happen underneath.
    void lostSessionIsRenewed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ScriptedHttp fake;
        fake.onRequest = [&](const TestHttpRequest& request, const Json& message, std::shared_ptr<TestHttpResponder> responder) {
            // Compared with the session of the moment: the old id is refused, and the repeated
            // call passes because initialize has stored a new one by then.
            if (request.header("Mcp-Session-Id") != fake.session)
                responder->respond(status, body, kJson);
            else
                responder->respond(200, answerBytes(message["id"], R"({"content":[]})"), kJson);
        };
        auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), fake.settings()));
        // The client holds "s-1" and the server now knows "restarted". The call is refused,
        // initialize hands out "s-2", and the call goes out again under that id.
        fake.session = "restarted";  // the server forgot every session
        runTask(client->callTool(QStringLiteral("t"), Json::object()));
        // One initialize from connecting and one from the renewal.
        QCOMPARE(fake.sent("initialize").size(), size_t(2));
        QVERIFY(client->isConnected());
        // The last request is the repeated call, so it has to carry the new id.
        QCOMPARE(fake.server.requests().last().header("Mcp-Session-Id"), QByteArray("s-2"));
        runTask(client->disconnect());
    }

    // Every request under way when the session goes is answered after the one shared renewal, and
    // every one of several disconnects at once completes.
    void everyWaiterOfASharedRenewalOrClose()
    {
        ScriptedHttp fake;
        fake.onRequest = [&](const TestHttpRequest& request, const Json& message, std::shared_ptr<TestHttpResponder> responder) {
            if (request.header("Mcp-Session-Id") != fake.session)
                responder->respond(404, QByteArray(), kJson);
            else
                responder->respond(200, answerBytes(message["id"], R"({"content":[]})"), kJson);
        };
        auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), fake.settings()));
        fake.session = "restarted";
        std::vector<QCoro::Task<McpCallToolResult>> calls;
        for (int i = 0; i < 5; ++i)
            calls.push_back(client->callTool(QStringLiteral("t"), Json::object()));
        // Awaited one after another although all run together; a call that the renewal forgot to
        // wake would not complete here.
        for (auto& call : calls)
            runTask(std::move(call), 5000);
        // Five calls lose the session but share one renewal: 1 for connecting + 1 = 2, where a
        // renewal for each could give up to 6.
        QCOMPARE(fake.sent("initialize").size(), size_t(2));
        QVERIFY(client->isConnected());

        // All three are started before any is awaited, so the later ones meet a close already in
        // progress and have to be woken when it ends.
        std::vector<QCoro::Task<>> closes;
        for (int i = 0; i < 3; ++i)
            closes.push_back(client->disconnect());
        for (auto& close : closes)
            runTask(std::move(close), 5000);
        QVERIFY(!client->isConnected());
    }

    void protocolVersionHeader_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("2025-06-18") << "2025-06-18";
        QTest::newRow("2025-03-26") << "2025-03-26";
    }

    // The version in the header is the one the server named in its answer, so it cannot appear on
    // the initialize itself.
    void protocolVersionHeader()
    {
        QFETCH(QString, version);
        ScriptedHttp fake;
        fake.version = version.toStdString();
        auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), fake.settings()));
        runTask(client->ping());
        runTask(client->disconnect());
        // Taken after disconnect(), so the loop covers the closing DELETE along with the
        // notification and the ping.
        const auto& requests = fake.server.requests();
        QCOMPARE(requests.first().header("MCP-Protocol-Version"), QByteArray());
        for (int i = 1; i < requests.size(); ++i)
            QCOMPARE(requests.at(i).header("MCP-Protocol-Version"), version.toUtf8());
    }

    void refusedProtocolVersionFailsAtOnce()
    {
        ScriptedHttp fake;
        fake.version = "1999-01-01";
        McpClientSettings settings;  // three attempts, a second apart
        QElapsedTimer timer;
        timer.start();
        // The message has no "Failed to connect after" in front, as it does where the attempts
        // have been used up.
        QCOMPARE(failureOf(McpClient::connectWithRetry(settings, fake.settings())),
                 QStringLiteral("Server's protocol version is not supported: 1999-01-01 (this client speaks 2025-03-26, 2024-11-05, 2025-06-18)"));
        // 900 ms is less than the one-second pause between attempts, so a second attempt cannot
        // have fitted in.
        QVERIFY(timer.elapsed() < 900);
        QCOMPARE(fake.sent("initialize").size(), size_t(1));
    }

    void batchAnswers_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("HTTP event stream") << "http events";
        QTest::newRow("HTTP JSON body") << "http json";
        QTest::newRow("SSE event") << "sse";
    }

    // The same batch arrives in three wrappings, and each time the answer has to be picked out and
    // matched to its request.
    void batchAnswers()
    {
        QFETCH(QString, form);
        // The notification stands first, so a client that looks only at the first element would
        // miss the answer. Two tools make the size checked below tell this answer from an empty
        // one.
        auto batchOf = [](const Json& id) {
            Json batch = Json::array();
            batch.push_back(rpc::notification(QStringLiteral("notifications/message"), Json::object()));
            batch.push_back(rpc::result(id, Json::parse(R"({"tools":[{"name":"a"},{"name":"b"}]})")));
            return batch;
        };
        // The two HTTP forms share the fake. The SSE transport has its own way of answering and
        // gets a server of its own below.
        if (form.startsWith(QLatin1String("http"))) {
            ScriptedHttp fake;
            fake.onRequest = [&](const TestHttpRequest&, const Json& body, std::shared_ptr<TestHttpResponder> responder) {
                const Json batch = batchOf(body["id"]);
                if (form == QLatin1String("http json")) {
                    responder->respond(200, QByteArray::fromStdString(batch.dump()), kJson);
                } else {
                    responder->beginStream(200, kEvents);
                    responder->writeChunk(eventBytes(batch));
                    responder->endStream();
                }
            };
            auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), fake.settings()));
            QCOMPARE(runTask(client->listTools()).size(), size_t(2));
            runTask(client->disconnect());
            return;
        }
        TestHttpServer server;
        QVERIFY(server.listen());
        // The responder of the GET, kept because the answer to every later POST is written to it.
        std::shared_ptr<TestHttpResponder> stream;
        server.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.method == "GET") {
                stream = responder;
                responder->beginStream(200, kEvents);
                responder->writeChunk("event: endpoint\ndata: /messages\n\n");
                return;
            }
            responder->respond(202);
            const Json body = bodyOf(request);
            // Has to come before body["id"] is read: body is const, and operator[] on a const
            // object needs the key to exist.
            if (!body.contains("id") || !body.contains("method"))
                return;
            // initialize is wrapped as a batch of one, because batchOf would answer it with a list
            // of tools and no protocol version.
            Json answer = body.value("method", "") == "initialize" ? Json::array({Json::parse(initializeAnswer(body["id"]).toStdString())})
                                                                   : batchOf(body["id"]);
            stream->writeChunk(eventBytes(answer));
        });
        SseTransportSettings settings;
        settings.url = server.url(QStringLiteral("/sse"));
        auto client = runTask(McpClient::connectWithRetry(quickSettings(5000), settings));
        QCOMPARE(runTask(client->listTools()).size(), size_t(2));
        runTask(client->disconnect());
        stream->closeConnection();
    }

    // Runs without a session id and without a stream from the server, so the heartbeat alone
    // causes traffic once the client is connected.
    void heartbeats()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            const Json body = bodyOf(request);
            // The method is tested first: a GET has no JSON body, and value() would throw on it.
            if (request.method == "POST" && body.value("method", "") == "initialize")
                responder->respond(200, initializeAnswer(body["id"]), {{"Content-Type", "application/json"}});
            else if (request.method == "POST" && body.contains("id"))
                responder->respond(200, QByteArray::fromStdString(rpc::result(body["id"], Json::object()).dump()),
                                   {{"Content-Type", "application/json"}});
            else
                responder->respond(202);
        });
        StreamableHttpTransportSettings settings;
        settings.url = server.url(QStringLiteral("/mcp"));
        settings.heartbeatIntervalSeconds = 1;
        auto client = runTask(McpClient::connectWithRetry(McpClientSettings{}, settings));
        QSignalSpy notes(client.get(), &McpClient::notificationReceived);
        // Tells the transport's pings from the client's by their id. is_string() has to come
        // before get<std::string>(), which throws on a number; rfind with position 0 matches at
        // the start only.
        auto isHeartbeat = [](const TestHttpRequest& r) {
            const Json body = bodyOf(r);
            return body.is_object() && body.value("method", "") == "ping" && body["id"].is_string()
                && body["id"].get<std::string>().rfind("zarn-heartbeat-", 0) == 0;
        };
        // 3000 ms leaves room for about three intervals of one second.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(server.requests().begin(), server.requests().end(), isHeartbeat), 3000);
        // Its answer is the transport's own business.
        QTest::qWait(100);
        QCOMPARE(notes.count(), 0);
        QVERIFY(client->isConnected());
        runTask(client->disconnect());
    }

    // Every attempt meets the same 500, and the last failure is reported with the status, its
    // reason phrase and the text of the body.
    void httpErrorFailsTheRequest()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            responder->respond(500, "kaputt", {{"Content-Type", "text/plain"}});
        });
        StreamableHttpTransportSettings settings;
        // The address has a query string, and the exact message expected below contains nothing of
        // it.
        settings.url = server.url(QStringLiteral("/mcp?token=secret"));
        McpClientSettings clientSettings;
        // Keeps the pauses between the three default attempts short.
        clientSettings.retryDelayMs = 10;
        const QString failure = failureOf(McpClient::connectWithRetry(clientSettings, settings));
        QCOMPARE(failure, QStringLiteral("Failed to connect after 3 attempts: Error POSTing to endpoint (HTTP 500 Internal Server Error: kaputt)"));
        // The failed attempts must not leave a connection behind.
        QTRY_COMPARE(server.openConnections(), 0);
    }

    // A failed reply's body in a message: an error page is cut to what it says in a line.
    void failedBodySummary_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("summary");
        // The body says more than the title "Error", so the title is left out when there is body
        // text.
        QTest::newRow("express 404 page")
            << QByteArray("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Error</title>\n</head>\n"
                          "<body>\n<pre>Cannot POST /wrong</pre>\n</body>\n</html>\n")
            << "Cannot POST /wrong";
        // Here the body is empty, so the title serves instead.
        QTest::newRow("page with only a title") << QByteArray("<html><head><title>502 Bad Gateway</title></head><body></body></html>")
                                                << "502 Bad Gateway";
        // The script is dropped with its content, and entities are decoded only after the tags are
        // gone; the other way round the decoded <b> would be removed as a tag.
        QTest::newRow("entities and script") << QByteArray("<html><script>var x = '<b>';</script><p>a &lt;b&gt; &amp; c</p></html>")
                                             << "a <b> & c";
        // Not a page, so even the spacing stays as it was.
        QTest::newRow("JSON as it came") << QByteArray(R"({"error": {"code": -1, "message": "no"}})")
                                         << R"({"error": {"code": -1, "message": "no"}})";
        // Blank lines before the text are skipped and the spaces around the chosen line are
        // trimmed.
        QTest::newRow("plain text, first line") << QByteArray("  \n first line\nsecond line\n") << "first line";
        // 300 characters become the first 200 and one ellipsis character, 201 in all.
        QTest::newRow("long line") << QByteArray(300, 'x') << QString(200, QLatin1Char('x')) + QChar(0x2026);
        // White space alone counts as nothing and gives an empty summary.
        QTest::newRow("nothing") << QByteArray(" \n ") << QString();
    }

    void failedBodySummary()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, summary);
        QCOMPARE(HttpTransportBase::bodySummary(body), summary);
    }

    // A server with configured headers (they carry its keys) is not followed to another origin: the
    // connection fails with the reason, and the other origin sees nothing.
    void redirectsKeepConfiguredHeadersAtHome()
    {
        // A complete server that would accept the connection, so a client that did follow would be
        // seen in its list of requests.
        ScriptedHttp elsewhere;
        TestHttpServer home;
        QVERIFY(home.listen());
        const QByteArray target = elsewhere.server.url(QStringLiteral("/mcp")).toString().toUtf8();
        home.setHandler([target](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            // A 307 keeps the method and the body, so following it would repeat the whole POST at
            // the new address. The two servers listen on different ports and are therefore
            // different origins.
            responder->respond(307, {}, {{"Location", target}});
        });
        StreamableHttpTransportSettings settings;
        settings.url = home.url(QStringLiteral("/mcp"));
        settings.headers = {{QStringLiteral("X-API-KEY"), QStringLiteral("home-secret")}};
        McpClientSettings clientSettings;
        clientSettings.maxAttempts = 1;
        QCOMPARE(failureOf(McpClient::connectWithRetry(clientSettings, settings)),
                 QStringLiteral("Failed to connect after 1 attempts: Error POSTing to endpoint (The server redirected to another "
                                "address; not followed, so that the headers configured for this server are sent to it alone)"));
        QCOMPARE(elsewhere.server.requests().size(), 0);
        // The one request at home did carry the configured header, so the header was in use when
        // the redirect came.
        QCOMPARE(home.requests().size(), 1);
        QCOMPARE(home.requests().constFirst().header("X-API-KEY"), QByteArray("home-secret"));
    }

    // The address for the POSTs comes from the server's first event, and it is accepted only on
    // the origin the stream itself was opened on.
    void sseEndpointMustStayOnTheServer_data()
    {
        QTest::addColumn<QByteArray>("endpoint");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("relative") << QByteArray("/messages?session=1") << true;
        // SAME stands for the server's own address, which is known only once it listens; the test
        // puts it in.
        QTest::newRow("absolute, same origin") << QByteArray("SAME/messages?session=1") << true;
        QTest::newRow("another host") << QByteArray("http://127.0.0.2:1/steal") << false;
    }

    void sseEndpointMustStayOnTheServer()
    {
        QFETCH(QByteArray, endpoint);
        QFETCH(bool, accepted);
        TestHttpServer server;
        QVERIFY(server.listen());
        // The rows without SAME pass through unchanged.
        endpoint.replace("SAME", server.baseUrl().toUtf8());
        std::vector<std::shared_ptr<TestHttpResponder>> streams;
        server.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.method == "GET") {
                responder->beginStream(200, {{"Content-Type", "text/event-stream"}});
                responder->writeChunk("event: endpoint\ndata: " + endpoint + "\n\n");
                streams.push_back(responder);
                return;
            }
            responder->respond(202);
            const Json body = bodyOf(request);
            if (body.value("method", "") == "initialize")
                streams.back()->writeChunk("event: message\ndata: " + initializeAnswer(body["id"]) + "\n\n");
        });
        SseTransportSettings settings;
        settings.url = server.url(QStringLiteral("/sse"));
        McpClientSettings clientSettings;
        clientSettings.maxAttempts = 1;
        const QString failure = failureOf(McpClient::connectWithRetry(clientSettings, settings));
        if (accepted) {
            QCOMPARE(failure, QStringLiteral("<no failure>"));
            // Request 0 is the GET for the stream, so request 1 is the first POST. path() gives
            // the address without its query, hence no "?session=1".
            QCOMPARE(server.requests().at(1).path(), QByteArray("/messages"));
        } else {
            QCOMPARE(failure, QStringLiteral("Failed to connect after 1 attempts: SSE endpoint origin does not match the server"));
            // Only the GET was made: the endpoint was refused before anything was posted.
            QCOMPARE(server.requests().size(), 1);
        }
        // The handler never ends these streams, so they are closed here, without which the count
        // of open connections might not reach 0.
        for (auto& stream : streams)
            stream->closeConnection();
        QTRY_COMPARE(server.openConnections(), 0);
    }
};

// Supplies a main() with a QCoreApplication: the event loop that sockets and timers need, and no
// display. The moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestMcpHttpTransports)
#include "test_mcp_http_transports.moc"
