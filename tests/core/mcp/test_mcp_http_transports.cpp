// The HTTP transports' wire rules against a loopback server of the test's own.
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/sse_transport.h"
#include "core/mcp/streamable_http_transport.h"
#include "mcp_test_support.h"
#include "test_http_server.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

QByteArray initializeAnswer(const Json& id)
{
    Json result = Json::parse(R"({"protocolVersion":"2025-03-26","capabilities":{"tools":{}},"serverInfo":{"name":"loop","version":"1"}})");
    return QByteArray::fromStdString(rpc::result(id, result).dump());
}

Json bodyOf(const TestHttpRequest& request) { return Json::parse(request.body.toStdString(), nullptr, false); }

}  // namespace

class TestMcpHttpTransports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { LoggerService::instance().setConsoleEnabled(false); }

    void streamableHttpSession()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        std::vector<std::shared_ptr<TestHttpResponder>> held;
        server.setHandler([&](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.method == "GET") {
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
                responder->respond(200, initializeAnswer(body["id"]),
                                   {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "s-123"}});
            } else if (!body.contains("id")) {
                responder->respond(202);
            } else if (method == "tools/list") {
                // The answer comes as an event stream, after a request of the server's own.
                responder->beginStream(200, {{"Content-Type", "text/event-stream"}});
                responder->writeChunk("event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":\"srv-1\",\"method\":\"ping\"}\n\n");
                Json answer = rpc::result(body["id"], Json::parse(R"({"tools":[{"name":"t","inputSchema":{"type":"object"}}]})"));
                responder->writeChunk("event: message\ndata: " + QByteArray::fromStdString(answer.dump()) + "\n\n");
                responder->endStream();
            } else if (method == "tools/call") {
                held.push_back(responder);  // answered later: counts against the limit
            } else if (body.contains("result")) {
                responder->respond(202);
            } else {
                Json batch = Json::array();
                batch.push_back(rpc::result(body["id"], Json::object()));
                responder->respond(200, QByteArray::fromStdString(batch.dump()), {{"Content-Type", "application/json"}});
            }
        });

        StreamableHttpTransportSettings settings;
        settings.url = server.url(QStringLiteral("/mcp"));
        settings.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json, text/event-stream")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                            {QStringLiteral("X-Custom"), QStringLiteral("yes")}};
        settings.maxConcurrentRequests = 2;
        McpClientSettings clientSettings;
        clientSettings.maxAttempts = 1;
        auto client = runTask(McpClient::connectWithRetry(clientSettings, settings));
        auto* transport = qobject_cast<StreamableHttpTransport*>(client->transport());
        QVERIFY(transport);
        QCOMPARE(transport->sessionId(), QStringLiteral("s-123"));

        const auto tools = runTask(client->listTools());
        QCOMPARE(tools.size(), size_t(1));
        // A batch answer is taken apart; the server's own ping is answered over a POST of its own.
        runTask(client->ping());

        const auto& requests = server.requests();
        QCOMPARE(requests.at(0).header("Mcp-Session-Id"), QByteArray());
        QCOMPARE(requests.at(0).header("X-Custom"), QByteArray("yes"));
        QCOMPARE(requests.at(0).header("Accept"), QByteArray("application/json, text/event-stream"));
        bool sawServerStream = false;
        for (int i = 1; i < requests.size(); ++i) {
            QCOMPARE(requests.at(i).header("Mcp-Session-Id"), QByteArray("s-123"));
            sawServerStream |= requests.at(i).method == "GET";
        }
        QVERIFY(sawServerStream);
        QTRY_VERIFY(std::any_of(server.requests().begin(), server.requests().end(), [](const TestHttpRequest& r) {
            const Json body = bodyOf(r);
            return body.is_object() && body.value("id", Json()) == Json("srv-1") && body.contains("result");
        }));

        // At most two requests in flight; the third waits its turn.
        auto first = client->callTool(QStringLiteral("t"), Json::object());
        auto second = client->callTool(QStringLiteral("t"), Json::object());
        auto third = client->callTool(QStringLiteral("t"), Json::object());
        QTRY_COMPARE(held.size(), size_t(2));
        QTest::qWait(200);
        QCOMPARE(held.size(), size_t(2));
        QCOMPARE(transport->inFlight(), 2);
        // Answer the first held call: the third goes out.
        std::vector<Json> callIds;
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
            const Json id = i == 1 ? callIds[1] : Json(callIds[1].get<int>() + 1);
            held[i]->respond(200, QByteArray::fromStdString(rpc::result(id, Json::parse(R"({"content":[]})")).dump()),
                             {{"Content-Type", "application/json"}});
        }
        runTask(std::move(first));
        runTask(std::move(second));
        runTask(std::move(third));

        // Close ends the session on the server.
        runTask(client->disconnect());
        const TestHttpRequest& last = server.requests().last();
        QCOMPARE(last.method, QByteArray("DELETE"));
        QCOMPARE(last.header("Mcp-Session-Id"), QByteArray("s-123"));
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void heartbeats()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            const Json body = bodyOf(request);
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
        auto isHeartbeat = [](const TestHttpRequest& r) {
            const Json body = bodyOf(r);
            return body.is_object() && body.value("method", "") == "ping" && body["id"].is_string()
                && body["id"].get<std::string>().rfind("zarn-heartbeat-", 0) == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(server.requests().begin(), server.requests().end(), isHeartbeat), 3000);
        // Its answer is the transport's own business.
        QTest::qWait(100);
        QCOMPARE(notes.count(), 0);
        QVERIFY(client->isConnected());
        runTask(client->disconnect());
    }

    void httpErrorFailsTheRequest()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
            responder->respond(500, "kaputt", {{"Content-Type", "text/plain"}});
        });
        StreamableHttpTransportSettings settings;
        settings.url = server.url(QStringLiteral("/mcp?token=secret"));
        McpClientSettings clientSettings;
        clientSettings.retryDelayMs = 10;
        const QString failure = failureOf(McpClient::connectWithRetry(clientSettings, settings));
        QCOMPARE(failure, QStringLiteral("Failed to connect after 3 attempts: Error POSTing to endpoint (HTTP 500 Internal Server Error: kaputt)"));
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void sseEndpointMustStayOnTheServer_data()
    {
        QTest::addColumn<QByteArray>("endpoint");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("relative") << QByteArray("/messages?session=1") << true;
        QTest::newRow("absolute, same origin") << QByteArray("SAME/messages?session=1") << true;
        QTest::newRow("another host") << QByteArray("http://127.0.0.2:1/steal") << false;
    }

    void sseEndpointMustStayOnTheServer()
    {
        QFETCH(QByteArray, endpoint);
        QFETCH(bool, accepted);
        TestHttpServer server;
        QVERIFY(server.listen());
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
            QCOMPARE(server.requests().at(1).path(), QByteArray("/messages"));
        } else {
            QCOMPARE(failure, QStringLiteral("Failed to connect after 1 attempts: SSE endpoint origin does not match the server"));
            QCOMPARE(server.requests().size(), 1);
        }
        for (auto& stream : streams)
            stream->closeConnection();
        QTRY_COMPARE(server.openConnections(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMcpHttpTransports)
#include "test_mcp_http_transports.moc"
