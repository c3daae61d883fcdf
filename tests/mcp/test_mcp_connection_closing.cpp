// Closing MCP connections: a disconnect resolves once the transport is closed, a disconnect or disable
// that comes while a server is still connecting wins, and the exit closes every connection in time.
// Peers: a loopback streamable HTTP fake that answers one method late, and the npm reference server.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/mcp/isolate_transport.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "log_capture.h"
#include "mcp_test_support.h"
#include "temp_preferences.h"
#include "test_http_server.h"

#include <QElapsedTimer>
#include <QTest>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

struct SlowFake {
    // Left empty, this delays no request that names a method, so a default SlowFake answers at
    // once.
    std::string slowMethod;  // answered after delayMs; every other request at once
    int delayMs = 800;
    bool answerDelete = true;  // false: a session end is never answered
    // Shared rather than plain, because the handler keeps a copy of the whole struct: the copy and
    // the test's own options point at the same flag, so the test sees it turn true.
    std::shared_ptr<bool> slowAnswered = std::make_shared<bool>(false);
};

// A streamable HTTP MCP server with the session "session-1" and one tool "probe".
void serveSlowFake(TestHttpServer& server, const SlowFake& fake)
{
    // The options are captured by value because callers may pass a temporary such as {}, which is
    // gone before the first request arrives. The server is captured by reference and so has to
    // outlive its handler.
    server.setHandler([&server, fake](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
        if (request.method == "DELETE") {
            // Returning without an answer leaves the client's session end pending, which
            // exitIsBounded uses to hold a close open.
            if (fake.answerDelete)
                responder->respond(200);
            return;
        }
        // In streamable HTTP a 405 to a GET says that the server offers no event stream, so the
        // client works with POST replies alone.
        if (request.method != "POST") {
            responder->respond(405);
            return;
        }
        // With exceptions switched off, a malformed body parses to a discarded value, which is no
        // object. It then gets the same 202 as a notification, which carries no id and expects no
        // reply.
        const Json message = Json::parse(request.body.toStdString(), nullptr, false);
        if (!message.is_object() || !message.contains("id")) {
            responder->respond(202);
            return;
        }
        const std::string method = message.value("method", std::string());
        Json reply = Json::object();
        reply["jsonrpc"] = "2.0";
        // The id is echoed as it came, number or string, because JSON-RPC matches a reply to its
        // request by it.
        reply["id"] = message["id"];
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (method == "initialize") {
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}},
                                              "serverInfo": {"name": "slow", "version": "1"}})");
            // The session id travels with this reply alone. Until the client has received it there
            // is no session to end, so a connect stopped during initialize sends no DELETE.
            headers.append(qMakePair(QByteArray("Mcp-Session-Id"), QByteArray("session-1")));
        } else if (method == "tools/list") {
            reply["result"] = Json::parse(R"({"tools": [{"name": "probe", "inputSchema": {"type": "object"}}]})");
        } else {
            reply["result"] = Json::object();
        }
        const QByteArray body = QByteArray::fromStdString(reply.dump());
        if (method != fake.slowMethod) {
            responder->respond(200, body, headers);
            return;
        }
        // The server is the timer's context object: if it is destroyed first, the callback does
        // not run. The flag is set before the reply goes out, so it is already true when the
        // client can react to the answer.
        QTimer::singleShot(fake.delayMs, &server, [responder, body, headers, answered = fake.slowAnswered] {
            *answered = true;
            responder->respond(200, body, headers);
        });
    });
}

// An empty mcpMethod matches on the HTTP method alone. Otherwise the body has to be a JSON object
// naming that method, and a body that does not parse counts as no match instead of throwing.
bool received(const TestHttpServer& server, const QByteArray& httpMethod, const std::string& mcpMethod = {})
{
    return std::any_of(server.requests().begin(), server.requests().end(), [&](const TestHttpRequest& r) {
        if (r.method != httpMethod)
            return false;
        if (mcpMethod.empty())
            return true;
        const Json message = Json::parse(r.body.toStdString(), nullptr, false);
        return message.is_object() && message.value("method", std::string()) == mcpMethod;
    });
}

// Each call makes a separate service over the shared storage and settings. A shutdown refuses
// later connects for good, so tests that shut down use an instance of their own and leave the
// located one usable. The caller owns the result.
MultiMcpService* newService()
{
    return new MultiMcpService(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                               serviceLocator().get<EnvironmentService>());
}

// The server has to be listening already, since its base URL goes into the text. The fake does not
// look at the path, so /mcp is there for the client only.
QString httpEntry(const TestHttpServer& server)
{
    return QStringLiteral(R"({"servers": {"slow": {"transport": "http", "url": "%1/mcp"}}})").arg(server.baseUrl());
}

}  // namespace

class TestMcpConnectionClosing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void disconnectResolvesAfterSessionEnded_data();
    void disconnectResolvesAfterSessionEnded();
    void disconnectDuringConnectWins_data();
    void disconnectDuringConnectWins();
    void exitEndsReferenceSessions();
    void exitIsBounded();

private:
    // Kept for the whole run, because the storage opened in initTestCase is used by every test
    // function.
    std::unique_ptr<TempPreferencesFolder> m_folder;
};

#ifndef Q_MOC_RUN

void TestMcpConnectionClosing::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    registerBuiltInServers();
    // A failure here makes Qt Test skip the test functions, so a missing package shows up once
    // instead of as a row of timeouts.
    QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(std::make_shared<FakeSecretStore::Contents>()));
    awaitTask(serviceLocator().get<SettingsService>().init());
}

void TestMcpConnectionClosing::disconnectResolvesAfterSessionEnded_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("one server") << false;
    QTest::newRow("all servers") << true;
}

void TestMcpConnectionClosing::disconnectResolvesAfterSessionEnded()
{
    QFETCH(bool, all);
    // Declared before the service and so destroyed after it: the service never outlives its peer
    // in this test.
    TestHttpServer fake;
    QVERIFY(fake.listen());
    serveSlowFake(fake, {});
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(httpEntry(fake)));
    awaitTask(service->connectToServer(QStringLiteral("slow")));
    // The state is an optional: a connected server has a value, and after the disconnect below
    // there is no entry at all rather than a "disconnected" one.
    QCOMPARE(service->connectionState(QStringLiteral("slow")), std::optional(McpConnectionState::Connected));

    if (all)
        awaitTask(service->disconnectAll());
    else
        awaitTask(service->disconnectFromServer(QStringLiteral("slow")));
    // Already there, not on its way: the operation waited for the session's end.
    QVERIFY(received(fake, "DELETE"));
    QVERIFY(!service->connectionState(QStringLiteral("slow")));
}

void TestMcpConnectionClosing::disconnectDuringConnectWins_data()
{
    QTest::addColumn<QString>("slowMethod");
    QTest::addColumn<QString>("action");
    // Two methods times four actions give eight rows. With "initialize" the connect is stopped
    // before a session exists, with "tools/list" after the session was opened but before the
    // connect is complete.
    for (const char* method : {"initialize", "tools/list"})
        for (const char* action : {"disconnect", "disable", "disconnectAll", "shutdown"})
            QTest::addRow("%s, %s", method, action) << QString::fromLatin1(method) << QString::fromLatin1(action);
}

void TestMcpConnectionClosing::disconnectDuringConnectWins()
{
    QFETCH(QString, slowMethod);
    QFETCH(QString, action);
    TestHttpServer fake;
    QVERIFY(fake.listen());
    SlowFake options;
    options.slowMethod = slowMethod.toStdString();
    serveSlowFake(fake, options);
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(httpEntry(fake)));
    // Counts non-empty tool lists only, so an empty list sent while cleaning up does not count as
    // an offer of tools.
    int toolEvents = 0;
    int serverEvents = 0;
    connect(service.get(), &MultiMcpService::toolsStream, this, [&](const std::vector<McpTool>& tools) {
        toolEvents += tools.empty() ? 0 : 1;
    });
    connect(service.get(), &MultiMcpService::serversStream, this, [&](const ConnectedServerMap&) { ++serverEvents; });

    // Empty while the connect is pending. Shared ownership keeps it alive for the coroutine even
    // if the test function returns early on a failed check.
    auto outcome = std::make_shared<std::optional<QString>>();
    // Service and outcome are passed as parameters, not captured: the lambda object dies at the
    // end of this statement, while parameters live in the coroutine frame across the suspension.
    // The task is not awaited, so the test can act while the connect is under way.
    [](MultiMcpService* s, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
        try {
            co_await s->connectToServer(QStringLiteral("slow"));
            *out = QStringLiteral("connected");
        } catch (...) {
            *out = errorText(std::current_exception());
        }
    }(service.get(), outcome);
    // Once the slow request has arrived, its answer is still about 800 ms away. The action below
    // falls into that gap, at the stage the row names.
    QTRY_VERIFY_WITH_TIMEOUT(received(fake, "POST", options.slowMethod), 5000);
    QCOMPARE(service->connectionState(QStringLiteral("slow")), std::optional(McpConnectionState::Connecting));

    QElapsedTimer clock;
    clock.start();
    if (action == QLatin1String("disconnect")) {
        awaitTask(service->disconnectFromServer(QStringLiteral("slow")));
    } else if (action == QLatin1String("disable")) {
        // The changed copy replaces the entry in the list, so switching a server off goes through
        // updateServers and not through a disconnect call.
        const std::vector<McpServerConfig> disabled{service->servers().front().copyWith(false)};
        awaitTask(service->updateServers(disabled));
        QVERIFY(!service->servers().front().enabled());
    } else if (action == QLatin1String("disconnectAll")) {
        awaitTask(service->disconnectAll());
    } else {
        // Unlike the other actions, a shutdown is final: the connect tried right after it fails
        // with a message of its own.
        awaitTask(service->shutdown());
        QCOMPARE(failureOf(service->connectToServer(QStringLiteral("slow"))),
                 QStringLiteral("MCP connections are closed while the application exits"));
    }
    // The late answer is not waited for.
    QVERIFY2(!*options.slowAnswered, qPrintable(QString::number(clock.elapsed())));
    // No waiting here: the cancelled connect has to have failed by the time the action resolves. A
    // connect still pending would leave the outcome empty and fail the comparison.
    QCOMPARE(*outcome, std::optional<QString>(QStringLiteral("Server \"slow\" was disconnected while connecting")));
    QVERIFY(!service->connectionState(QStringLiteral("slow")));
    // A session that was opened is ended by then.
    QCOMPARE(received(fake, "DELETE"), slowMethod != QLatin1String("initialize"));

    // The late answer changes nothing.
    QTRY_VERIFY_WITH_TIMEOUT(*options.slowAnswered, 5000);
    // The flag turns true just before the reply is sent, so the client gets a moment to read it
    // before the checks that nothing came of it.
    QTest::qWait(50);
    QVERIFY(service->connectedServers().empty());
    QVERIFY(service->allTools().empty());
    QCOMPARE(toolEvents, 0);
    QCOMPARE(serverEvents, 0);

    if (action == QLatin1String("disconnect")) {
        // A connect after the cancelled one is a connect of its own.
        awaitTask(service->connectToServer(QStringLiteral("slow")));
        QCOMPARE(service->connectionState(QStringLiteral("slow")), std::optional(McpConnectionState::Connected));
        // The fake delays this connect as well. One event in total shows that the tools were
        // announced by this connect and not by the cancelled one.
        QCOMPARE(toolEvents, 1);
        awaitTask(service->disconnectAll());
    }
}

void TestMcpConnectionClosing::exitEndsReferenceSessions()
{
    EverythingHttpServer http(QStringLiteral("streamableHttp"));
    QVERIFY(http.waitUntilListening());
    // The located instance is needed here, because shutdownInstanceBeforeExit takes no service as
    // an argument.
    MultiMcpService& service = serviceLocator().get<MultiMcpService>();
    awaitTask(service.loadConfiguration(QStringLiteral(R"({"servers": {
        "remote": {"type": "streamable-http", "url": "http://127.0.0.1:%1/mcp"},
        "local": {"transport": "stdio", "command": "node", "args": ["%2", "stdio"]},
        "thinking": {"type": "bundled_isolate", "command": "zarn-thinking"}}})")
                                              .arg(http.port)
                                              .arg(everythingServerScript())));
    for (const QString id : {QStringLiteral("remote"), QStringLiteral("local"), QStringLiteral("thinking")})
        awaitTask(service.connectToServer(id), 60000);
    QCOMPARE(service.connectedServerCount(), size_t(3));
    // Checked before the exit, so the same line found later can only stem from the shutdown.
    QVERIFY(!http.output().contains("Received session termination request"));

    QElapsedTimer clock;
    clock.start();
    // A plain call, not a task: it returns once the closing is done or its time is up, so the
    // checks below need no waiting.
    MultiMcpService::shutdownInstanceBeforeExit();
    QVERIFY(clock.elapsed() < MultiMcpService::kShutdownBoundMs);
    QCOMPARE(service.connectedServerCount(), size_t(0));
    // Closed by then: only the HTTP server of this test is left, and no worker.
    QCOMPARE(childPids(), QSet<qint64>{http.process.processId()});
    QCOMPARE(IsolateTransport::liveWorkers(), 0);
    // The reference server says so once its log line comes through the pipe.
    QTRY_VERIFY_WITH_TIMEOUT(http.output().contains("Received session termination request"), 5000);
}

void TestMcpConnectionClosing::exitIsBounded()
{
    // Held by pointer so that it can be destroyed in the middle of the test, while the service is
    // still there.
    auto fake = std::make_unique<TestHttpServer>();
    QVERIFY(fake->listen());
    SlowFake options;
    options.answerDelete = false;
    serveSlowFake(*fake, options);
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(httpEntry(*fake)));
    awaitTask(service->connectToServer(QStringLiteral("slow")));

    LogCapture capture;
    QElapsedTimer clock;
    clock.start();
    // The task resolves at the bound of 300 ms although the DELETE is unanswered. The limit of
    // 2000 ms below leaves room for a slow machine.
    awaitTask(service->shutdown(300));
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(received(*fake, "DELETE"));
    QVERIFY(capture.contains(QStringLiteral("MCP connections still open after 300 ms")));
    // Giving up the wait does not drop the connection: the entry stays in Closing until its
    // transport has ended.
    QCOMPARE(service->connectionState(QStringLiteral("slow")), std::optional(McpConnectionState::Closing));
    // The server going away ends the close; only then does the service go.
    fake.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!service->connectionState(QStringLiteral("slow")), 5000);
    // The shutdown's close runs on to its end after the bound: nothing of it is left waiting.
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("✓ Disconnected from all MCP servers")), 5000);
}

#endif

QTEST_GUILESS_MAIN(TestMcpConnectionClosing)
#include "test_mcp_connection_closing.moc"
