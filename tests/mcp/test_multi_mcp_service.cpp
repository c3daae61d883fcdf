// The multi-server connection service against real peers: the npm reference server in its three modes,
// the built-in thinking server over its worker, and a loopback fake that records the headers it gets.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/mcp/isolate_transport.h"
#include "core/mcp/stdio_transport.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "mcp_test_support.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "log_capture.h"
#include "temp_preferences.h"
#include "test_http_server.h"
#include "fake_mcp_http.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <csignal>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {


// Drives the multi-server MCP service from configuration text through connecting, listing, calling
// and disconnecting, against child processes, a worker and loopback HTTP servers, and checks what
// it publishes, stores, logs and sends. Test methods build a fresh service through newService(),
// but the storage, settings and secret services behind it come from the service locator and are
// shared, so stored text and secrets carry over from one test to the next. initTestCase() has to
// run first, because it prepares those shared services. Tests that change the ZARN MCP host set it
// back to the default at their end for the same reason. The fake HTTP server stands in where a
// test needs to see request headers or provoke a particular error.
struct FakeOptions {
    bool failTools = false;  // tools/list answers an error
    bool resourcesUnknown = false;  // announces resources, answers their listing with -32601
};

// A streamable HTTP MCP server that offers one tool "probe", names its session and records every request.
void serveFakeMcp(TestHttpServer& server, FakeOptions options = {})
{
    // The options are captured by value because the handler answers requests after this function
    // has returned. The two failure branches must stay ahead of the normal ones: they test the
    // same method names, and the first match wins, so a "tools/list" with failTools set must not
    // reach the last branch.
    serveFakeMcpHttp(server, [options](const std::string& method, const Json&, Json& reply, auto& headers) {
        if (method == "tools/list" && options.failTools)
            reply["error"] = Json::parse(R"({"code": -32603, "message": "tools are broken"})");
        else if (method == "resources/list" && options.resourcesUnknown)
            reply["error"] = Json::parse(R"({"code": -32601, "message": "Method not found"})");
        else if (method == "initialize") {
            // Tools and resources are announced but prompts are not, so a client that goes by the
            // capabilities has no reason to ask this server for prompts.
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}, "resources": {}},
                                              "serverInfo": {"name": "fake", "version": "9"}})");
            // The session id gives the client something to end. Under the streamable HTTP
            // transport a session is closed with a DELETE request, which
            // failedToolListingClosesSession() looks for.
            headers.append(qMakePair(QByteArray("Mcp-Session-Id"), QByteArray("session-1")));
        } else if (method == "resources/list")
            reply["result"] = Json::parse(R"({"resources": []})");
        else if (method == "tools/list")
            reply["result"] = Json::parse(R"({"tools": [{"name": "probe", "inputSchema": {"type": "object"}}]})");
    });
}

// Builds the configuration entry that starts the reference server as a child process over stdio.
// The extra text lands directly behind the "args" array, so it has to begin with a comma, as in `,
// "env": {...}`; left out, the entry is still valid JSON.
QString stdioEntry(const QString& extra = {})
{
    // The two-argument arg() fills both places in one pass, so a percent sign followed by a digit
    // in the script path is not taken for a second marker.
    return QStringLiteral(R"({"transport": "stdio", "command": "node", "args": ["%1", "stdio"]%2})")
        .arg(everythingServerScript(), extra);
}

// Picks the captured log lines that start with a prefix, in the order they were logged, so a test
// can count one message without being disturbed by unrelated ones.
QStringList messagesOf(const LogCapture& capture, const QString& prefix)
{
    QStringList out;
    for (const QString& message : capture.messages())
        if (message.startsWith(prefix))
            out << message;
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() once before
// the others. The order matters when a slot is added, since the storage and the secrets are not
// emptied between tests.
class TestMultiMcpService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void referenceAndThinkingServers();
    void headerOrder();
    void backendKeyOnlyToZarnHost();
    void missingInputStartsNothing();
    void killedServerReconnects();
    void literalKeyMovesToSecureStore();
    void storedConfiguration();
    void bundledEnvironment();
    void failedToolListingClosesSession();
    void updateServersDisconnectsDroppedAndDisabled();  // and a replaced or cleared configuration

private:
    // Created in initTestCase() and held as a member, so the folder stays in place for the whole
    // run and not just for the setup.
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the fake secret store that the secure storage service owns. Through this second
    // handle the tests read what the service wrote and plant values before a service starts.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();
};

#ifndef Q_MOC_RUN

// Prepares the shared services once. The temporary folder is in place before storage is
// initialized. A failed check here makes Qt Test skip the remaining test methods, so missing npm
// packages show up as one clear message instead of a series of connection errors.
void TestMultiMcpService::initTestCase()
{
    registerBuiltInServers();
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    // The store itself is handed over for good, but its contents object is shared with m_secrets
    // and stays readable from here.
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
    awaitTask(serviceLocator().get<SettingsService>().init());
}

// The caller owns the result and wraps it in a unique_ptr. init() is not called, so the service
// starts without the configuration an earlier test stored; storedConfiguration() calls it
// explicitly because that loading is what it checks.
static MultiMcpService* newService()
{
    return new MultiMcpService(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                               serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
}

// Takes four servers, one per kind of connection, through a full life: connect one by one, merge
// their tools, route calls, disconnect the first, then the rest. Servers "a", "b" and "c" run the
// same reference program, which is what makes duplicate tool names and the move to the next server
// testable.
void TestMultiMcpService::referenceAndThinkingServers()
{
    // Both HTTP servers are started before either is waited for, so their start-up times overlap.
    // The waits are needed because a connect to a port that is not open yet would fail.
    EverythingHttpServer sse(QStringLiteral("sse"));
    EverythingHttpServer http(QStringLiteral("streamableHttp"));
    QVERIFY(sse.waitUntilListening());
    QVERIFY(http.waitUntilListening());
    std::unique_ptr<MultiMcpService> service(newService());
    // The entries mix the keys "transport" and "type", so both spellings are exercised. The
    // chained arg() calls fill the lowest remaining marker in turn: the stdio entry, then the SSE
    // port, then the HTTP port.
    const QString document = QStringLiteral(R"({"servers": {
        "a": %1,
        "b": {"transport": "sse", "url": "http://127.0.0.1:%2/sse"},
        "c": {"type": "streamable-http", "url": "http://127.0.0.1:%3/mcp"},
        "t": {"type": "bundled_isolate", "command": "zarn-thinking"}}})")
                                 .arg(stdioEntry())
                                 .arg(sse.port)
                                 .arg(http.port);
    awaitTask(service->loadConfiguration(document));

    // The listeners are attached after the configuration is loaded, so what loading publishes is
    // not recorded and the exact comparison below sees just the first connect.
    std::vector<QString> events;
    connect(service.get(), &MultiMcpService::toolsStream, this, [&](auto&) { events.push_back(QStringLiteral("tools")); });
    connect(service.get(), &MultiMcpService::resourcesStream, this, [&](auto&) { events.push_back(QStringLiteral("resources")); });
    connect(service.get(), &MultiMcpService::promptsStream, this, [&](auto&) { events.push_back(QStringLiteral("prompts")); });
    connect(service.get(), &MultiMcpService::serversStream, this, [&](const ConnectedServerMap& servers) {
        events.push_back(QStringLiteral("servers:%1").arg(servers.size()));
    });

    awaitTask(service->connectToServer(QStringLiteral("a")), 60000);
    // The three merged lists are published before the server map. A listener that reacts to the
    // map can therefore rely on the lists already covering the new server.
    QCOMPARE(events, (std::vector<QString>{"tools", "resources", "prompts", "servers:1"}));
    // The first server to connect becomes the active one without being asked. The same check after
    // the other three connects shows that later ones do not take its place.
    QCOMPARE(service->activeServerId(), std::optional<QString>(QStringLiteral("a")));
    const size_t toolsOfOne = service->allTools().size();
    QVERIFY(toolsOfOne > 0);
    for (const QString id : {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("t")})
        awaitTask(service->connectToServer(id), 60000);
    QCOMPARE(service->activeServerId(), std::optional<QString>(QStringLiteral("a")));
    const ConnectedServerMap connected = service->connectedServers();
    QCOMPARE(connected.size(), size_t(4));
    QCOMPARE(connected[0].serverInfo.name, QStringLiteral("mcp-servers/everything"));
    QCOMPARE(connected[3].id(), QStringLiteral("t"));
    QVERIFY(connected[3].getTool(QStringLiteral("sequentialthinking")) || !connected[3].tools.empty());
    // Three reference servers offer the same tools: each name once, from the first of them.
    QSet<QString> names;
    // Servers "b" and "c" add nothing new, so a tool known to "a" must be credited to "a", and
    // whatever is left can come just from "t".
    for (const McpTool& tool : service->allTools()) {
        QVERIFY2(!names.contains(tool.name), qPrintable(tool.name));
        names.insert(tool.name);
        QCOMPARE(tool.serverId, connected[0].getTool(tool.name) ? QStringLiteral("a") : QStringLiteral("t"));
    }
    // If the reference server offers 10 tools and the thinking server 1, the merged list holds 11
    // entries, not the 31 that simple joining would give.
    QCOMPARE(service->allTools().size(), toolsOfOne + connected[3].tools.size());
    const size_t aggregated = service->allTools().size();
    // Handing out the cached list leaves it in place for the next caller.
    QCOMPARE(awaitTask(service->getTools()).size(), aggregated);
    QCOMPARE(service->allTools().size(), aggregated);

    // Calls route to the first server offering the tool; after its disconnect, to the next.
    LogCapture capture;
    Json args = Json::object();
    args["message"] = "hi";
    McpCallToolResult echo = awaitTask(service->callTool(QStringLiteral("echo"), args));
    QCOMPARE(echo.content.at(0).text(), QStringLiteral("Echo: hi"));
    // The echoed text would be the same from "a", "b" or "c", so the log line is the evidence of
    // which server was called.
    QVERIFY(capture.contains(QStringLiteral("Calling tool \"echo\" on server \"a\"")));
    const QString thinkingTool = connected[3].tools.front().name;
    QVERIFY(!awaitTask(service->callToolOnServer(QStringLiteral("t"), thinkingTool, Json::parse(
        R"({"thought": "x", "nextThoughtNeeded": false, "thoughtNumber": 1, "totalThoughts": 1})"))).content.empty());

    Json promptArgs = Json::object();
    promptArgs["city"] = "Paris";
    promptArgs["state"] = "Texas";
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        const McpGetPromptResult prompt = awaitTask(service->getPromptFromServer(id, QStringLiteral("args-prompt"), promptArgs));
        QCOMPARE(prompt.messages.at(0).content.text(), QStringLiteral("What's weather in Paris, Texas?"));
        // The address is copied into a QString within the same expression, so it stays valid even
        // if the map it was found in is a temporary.
        const QString uri = findConnectedServer(service->connectedServers(), id)->resources.front().uri;
        QCOMPARE(awaitTask(service->readResourceFromServer(id, uri)).contents.front().uri, uri);
    }
    // Only what the server listed at connect is asked for.
    QCOMPARE(failureOf(service->getPromptFromServer(QStringLiteral("t"), QStringLiteral("args-prompt"))),
             QStringLiteral("Prompt \"args-prompt\" not found on server \"t\""));
    // Unlike the prompt lookup above, this call names no server, so the error speaks of all
    // connected servers instead of one.
    QCOMPARE(failureOf(service->callTool(QStringLiteral("nope"), Json::object())),
             QStringLiteral("Tool \"nope\" not found on any connected server"));

    // Both records are emptied so that the earlier echo call and the connect events cannot satisfy
    // or upset the checks that follow.
    capture.clear();
    events.clear();
    awaitTask(service->disconnectFromServer(QStringLiteral("a")));
    QCOMPARE(events, (std::vector<QString>{"tools", "resources", "prompts", "servers:3"}));
    // The active server has just gone, so the role passes to "b", the next one connected.
    QCOMPARE(service->activeServerId(), std::optional<QString>(QStringLiteral("b")));
    echo = awaitTask(service->callTool(QStringLiteral("echo"), args));
    QVERIFY(capture.contains(QStringLiteral("Calling tool \"echo\" on server \"b\"")));
    // setActiveServer() throws directly instead of returning a task, so failureOf() does not fit
    // here. QFAIL leaves the test if no exception comes.
    try {
        service->setActiveServer(QStringLiteral("a"));
        QFAIL("a disconnected server became active");
    } catch (const McpException& e) {
        QCOMPARE(e.message(), QStringLiteral("Server \"a\" is not connected"));
    }
    service->setActiveServer(QStringLiteral("c"));

    events.clear();
    awaitTask(service->disconnectAll());
    // Servers "b", "c" and "t" are still connected at this point, and the map is published once
    // for each of them, not once for the whole operation.
    QCOMPARE(std::count_if(events.begin(), events.end(), [](const QString& e) { return e.startsWith("servers:"); }), 3);
    QVERIFY(!service->activeServerId());
    QVERIFY(service->allTools().empty());
    // Only the two HTTP servers of this test are left.
    const QSet<qint64> httpServers{sse.process.processId(), http.process.processId()};
    // Processes and workers end some time after the disconnect has returned, so both checks poll
    // with the event loop running instead of comparing once.
    QTRY_COMPARE_WITH_TIMEOUT(childPids(), httpServers, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000);
}

// Checks the header list the service would send, without connecting: port 1 just gives the URLs a
// host and port to match. The order and the spelling of the names are both part of the
// expectation.
void TestMultiMcpService::headerOrder()
{
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(QStringLiteral(
        R"({"servers": {"s": {"transport": "http", "url": "http://127.0.0.1:1/mcp", "headers": {"accept": "text/plain"}},
                        "k": {"transport": "sse", "url": "http://127.0.0.1:1/sse", "headers": {"X-API-KEY": "${input:own}", "Accept": "x"}}},
            "inputs": [{"id": "own"}, {"id": "zarn_api_key"}]})")));
    awaitTask(service->updateInputValue(QStringLiteral("own"), QStringLiteral("mine")));
    awaitTask(service->updateInputValue(QStringLiteral("zarn_api_key"), QStringLiteral("backend")));
    // The host setting matches both URLs, so both servers qualify for the backend key. That makes
    // the second one a real test of a configured key winning over it.
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(QStringLiteral("http://127.0.0.1:1")));

    QStringList names;
    for (const auto& header : service->headersFor(service->servers()[0]))
        names << header.first;
    // Names are matched by exact case, so the configured "accept" stands beside the default
    // "Accept" instead of replacing it. The backend key is added last, after the configured
    // headers.
    QCOMPARE(names, (QStringList{"Accept", "Content-Type", "accept", "X-API-KEY"}));
    // A configured key is never replaced.
    const HttpHeaders own = service->headersFor(service->servers()[1]);
    // "${input:own}" is resolved to "mine", and the value "backend" does not appear although this
    // server is on the ZARN host. The configured headers keep the order of the document.
    QCOMPARE(own, (HttpHeaders{{"Content-Type", "application/json"}, {"X-API-KEY", "mine"}, {"Accept", "x"}}));
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(SettingsService::defaultZarnMcpHost()));
}

// The backend key must reach the configured host and port and nothing else. Three fakes record
// their requests: the right one, one at another address, and one at the same address on another
// port.
void TestMultiMcpService::backendKeyOnlyToZarnHost()
{
    TestHttpServer zarn;
    QVERIFY(zarn.listen());
    serveFakeMcp(zarn);
    TestHttpServer other;
    QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    serveFakeMcp(other);
    // The same host on another port is another program.
    TestHttpServer sameHost;
    QVERIFY(sameHost.listen());
    serveFakeMcp(sameHost);
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(zarn.baseUrl()));

    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(QStringLiteral(
        R"({"servers": {"zarn": {"transport": "http", "url": "%1/mcp"},
                        "other": {"transport": "http", "url": "http://127.0.0.2:%2/127.0.0.1/mcp?host=127.0.0.1"},
                        "samehost": {"transport": "http", "url": "%3/mcp"}},
            "inputs": [{"id": "zarn_api_key", "type": "password"}]})").arg(zarn.baseUrl()).arg(other.port()).arg(sameHost.baseUrl())));
    awaitTask(service->updateInputValue(QStringLiteral("zarn_api_key"), QStringLiteral("backend-key")));
    awaitTask(service->connectToServer(QStringLiteral("zarn")));
    awaitTask(service->connectToServer(QStringLiteral("other")));
    awaitTask(service->connectToServer(QStringLiteral("samehost")));
    QCOMPARE(service->connectedServers()[0].serverInfo.name, QStringLiteral("fake"));
    // The three servers offer the same "probe", so whichever gets the call, a tool call is among
    // the requests checked below and not just the handshakes.
    QCOMPARE(awaitTask(service->callTool(QStringLiteral("probe"), Json::object())).isError, false);

    // Without the emptiness checks the loops would pass for a server that was not contacted at
    // all.
    QVERIFY(!zarn.requests().isEmpty());
    for (const TestHttpRequest& request : zarn.requests())
        QCOMPARE(request.header("X-API-KEY"), QByteArray("backend-key"));
    QVERIFY(!other.requests().isEmpty());
    for (const TestHttpRequest& request : other.requests())
        QVERIFY(!request.hasHeader("X-API-KEY"));
    QVERIFY(!sameHost.requests().isEmpty());
    for (const TestHttpRequest& request : sameHost.requests())
        QVERIFY(!request.hasHeader("X-API-KEY"));
    awaitTask(service->disconnectAll());
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(SettingsService::defaultZarnMcpHost()));
}

// Connecting must be refused before anything is started. Three reasons are tried: an input without
// a value, a disabled server and an unknown id. Afterwards there may be no child process, no log
// line and no entry in the map.
void TestMultiMcpService::missingInputStartsNothing()
{
    std::unique_ptr<MultiMcpService> service(newService());
    // The placeholder sits inside a longer value, "--key=${input:k}", so the check for needed
    // inputs has to search within values and not compare them whole.
    awaitTask(service->loadConfiguration(
        QStringLiteral(R"({"servers": {"s": %1, "off": {"transport": "stdio", "command": "node", "enabled": false}},
                           "inputs": [{"id": "k"}]})")
            .arg(stdioEntry(QStringLiteral(R"(, "env": {"TOKEN": "--key=${input:k}"})")))));
    // Storing a null string for the input does not count as filling it in: "k" is still reported
    // as required.
    awaitTask(service->updateInputValue(QStringLiteral("k"), QString()));
    // Capturing starts after loading, so the empty message list below speaks for the three refused
    // connects alone.
    LogCapture capture;
    QCOMPARE(failureOf(service->connectToServer(QStringLiteral("s"))), QStringLiteral("Server \"s\" requires inputs: k"));
    QCOMPARE(failureOf(service->connectToServer(QStringLiteral("off"))), QStringLiteral("Server \"off\" is disabled"));
    QCOMPARE(failureOf(service->connectToServer(QStringLiteral("x"))), QStringLiteral("Unknown server \"x\""));
    QVERIFY(childPids().isEmpty());
    QVERIFY(capture.messages().isEmpty());
    QVERIFY(service->connectedServers().empty());
}

// Covers two ways one server could end up with several clients: overlapping connects, and a
// reconnect after its process has died.
void TestMultiMcpService::killedServerReconnects()
{
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(QStringLiteral(R"({"servers": {"s": %1}})").arg(stdioEntry())));
    // Two connects at once make one client.
    bool firstDone = false;
    // Parameters, not captures: the lambda object is gone once the coroutine first suspends.
    [](MultiMcpService* s, bool* done) -> QCoro::Task<> {
        // QCoro tasks start at once and run to their first suspension, so control returns to the
        // test with this connect still in progress. The one awaited next then overlaps it.
        co_await s->connectToServer(QStringLiteral("s"));
        *done = true;
    }(service.get(), &firstDone);
    awaitTask(service->connectToServer(QStringLiteral("s")), 60000);
    // The awaited connect may finish before the first one has set its flag. Waiting here also
    // keeps firstDone alive until the coroutine has written to it.
    QTRY_VERIFY(firstDone);
    QCOMPARE(service->connectedServers().size(), size_t(1));
    QCOMPARE(childPids().size(), 1);

    // The cast gives null for another kind of transport, so it is verified before the process id
    // is read from it.
    auto* stdio = qobject_cast<StdioTransport*>(service->connectedServers()[0].client->transport());
    QVERIFY(stdio);
    ::kill(static_cast<pid_t>(stdio->processId()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!service->isServerConnected(QStringLiteral("s")), 5000);
    // A dead server keeps its entry in the map while isServerConnected() already says no. Map size
    // and live connections are therefore different things.
    QCOMPARE(service->connectedServers().size(), size_t(1));

    awaitTask(service->connectToServer(QStringLiteral("s")), 60000);
    QVERIFY(service->isServerConnected(QStringLiteral("s")));
    // The reconnect replaces the dead entry. A second entry under the same id would make this 2.
    QCOMPARE(service->connectedServers().size(), size_t(1));
    Json args = Json::object();
    args["message"] = "again";
    QCOMPARE(awaitTask(service->callTool(QStringLiteral("echo"), args)).content.at(0).text(), QStringLiteral("Echo: again"));
    awaitTask(service->disconnectAll());
    QTRY_VERIFY_WITH_TIMEOUT(childPids().isEmpty(), 5000);
}

// A secret written straight into a configuration must be moved to the secret store and replaced by
// a placeholder, in the stored text, in the text the service hands out and in what it publishes,
// while requests still carry the real value.
void TestMultiMcpService::literalKeyMovesToSecureStore()
{
    TestHttpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    serveFakeMcp(server);
    std::unique_ptr<MultiMcpService> service(newService());
    QStringList published;
    // Each published version is collected, not just the last, so a secret that appeared for a
    // moment before the rewrite would be caught too.
    connect(service.get(), &MultiMcpService::configStream, this, [&](const std::vector<McpServerConfig>& servers) {
        for (const McpServerConfig& s : servers)
            published << QString::fromStdString(s.toJson().dump());
    });
    const QString secret = QStringLiteral("literal-secret-4711");
    awaitTask(service->loadConfiguration(
        QStringLiteral(R"({"servers": {"my server": {"transport": "http", "url": "http://127.0.0.2:%1/mcp",
                                                     "headers": {"X-API-KEY": "%2"}}}})")
            .arg(server.port())
            .arg(secret)));
    const QString stored = serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration")).value_or(QString());
    // An empty text would also contain no secret, so this check gives the next one its meaning.
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(secret));
    QVERIFY(!service->configurationJson()->contains(secret));
    QVERIFY(!published.join(QString()).contains(secret));
    // The input id is built from server and header name: "my server" with "X-API-KEY" gives
    // "my_server_api_key". The secret store files it under that id with "mcp_input_" in front.
    QVERIFY(stored.contains(QStringLiteral("${input:my_server_api_key}")));
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_my_server_api_key")), secret);
    QCOMPARE(service->inputs().size(), size_t(1));

    awaitTask(service->connectToServer(QStringLiteral("my server")));
    QVERIFY(!server.requests().isEmpty());
    for (const TestHttpRequest& request : server.requests())
        QCOMPARE(request.header("X-API-KEY"), secret.toUtf8());
    awaitTask(service->disconnectAll());

    // Any header or environment value whose name says secret moves the same way; others stay.
    const qsizetype before = server.requests().size();
    // Three literals are expected to move: Authorization, GITHUB_TOKEN and DB_PASSWORD. X-Trace
    // and LOG_LEVEL stay as they are, and API_KEY is already a placeholder, so it must not be
    // wrapped again.
    awaitTask(service->loadConfiguration(
        QStringLiteral(R"({"servers": {
            "web": {"transport": "http", "url": "http://127.0.0.2:%1/mcp",
                    "headers": {"Authorization": "Bearer sk-web-1", "X-Trace": "on"}},
            "local": {"transport": "stdio", "command": "node", "args": ["x"],
                      "env": {"GITHUB_TOKEN": "ghp-local-2", "DB_PASSWORD": "pw-3", "LOG_LEVEL": "debug",
                              "API_KEY": "${input:given}"}}},
            "inputs": [{"id": "given", "type": "password"}]})")
            .arg(server.port())));
    const QString rewritten = *service->configurationJson();
    for (const QString literal : {QStringLiteral("sk-web-1"), QStringLiteral("ghp-local-2"), QStringLiteral("pw-3")}) {
        QVERIFY2(!rewritten.contains(literal), qPrintable(literal));
        QVERIFY(!serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration"))->contains(literal));
    }
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_web_authorization")), QStringLiteral("Bearer sk-web-1"));
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_local_github_token")), QStringLiteral("ghp-local-2"));
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_local_db_password")), QStringLiteral("pw-3"));
    QVERIFY(rewritten.contains(QStringLiteral("\"X-Trace\": \"on\"")));
    QVERIFY(rewritten.contains(QStringLiteral("\"LOG_LEVEL\": \"debug\"")));
    QVERIFY(rewritten.contains(QStringLiteral("\"API_KEY\": \"${input:given}\"")));
    // The declared input "given" plus the three new ones make 4. New inputs are appended, so the
    // last belongs to DB_PASSWORD, the last value moved.
    QCOMPARE(service->inputs().size(), size_t(4));
    QCOMPARE(service->inputs().back().description, std::optional<QString>(QStringLiteral("DB_PASSWORD of MCP server \"local\"")));
    // The moved values still reach the server.
    awaitTask(service->connectToServer(QStringLiteral("web")));
    // The fake has kept the requests of the first half, so the count taken before points at the
    // first request of this connect.
    QCOMPARE(server.requests().at(before).header("Authorization"), QByteArray("Bearer sk-web-1"));
    awaitTask(service->disconnectAll());

    // On the ZARN MCP host the key becomes the value of the input "zarn_api_key".
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(QStringLiteral("mcp.example.test")));
    awaitTask(service->loadConfiguration(QStringLiteral(
        R"({"servers": {"zarn": {"transport": "http", "url": "https://MCP.example.test/mcp", "headers": {"X-API-KEY": "zk-1"}}}})")));
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_zarn_api_key")), QStringLiteral("zk-1"));
    QVERIFY(service->configurationJson()->contains(QStringLiteral("${input:zarn_api_key}")));
    // The moved value is known to the service at once; it does not have to be entered again before
    // connecting.
    QCOMPARE(service->missingInputs(QStringLiteral("zarn")), QStringList());
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(SettingsService::defaultZarnMcpHost()));

    // A document without literal keys is stored byte for byte.
    const QString plain = QStringLiteral("{\"servers\":{\"s\":{\"type\":\"stdio\",\"command\":\"x\"}}}");
    awaitTask(service->loadConfiguration(plain));
    QCOMPARE(serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration")), std::optional<QString>(plain));
}

// Starts services on text that is already stored, as after a restart, instead of passing a
// document to loadConfiguration().
void TestMultiMcpService::storedConfiguration()
{
    // A readable stored text is rewritten in the two-space form; an unreadable one is kept and logged.
    awaitTask(serviceLocator().get<StorageService>().setString(QStringLiteral("mcp_configuration"),
                                                   QStringLiteral("{\"servers\":{\"s\":{\"type\":\"stdio\",\"command\":\"x\"}},\"inputs\":[{\"id\":\"a\"},{\"id\":\"b\"}]}")));
    // The document declares "a" and "b", while values exist for "a" and "c". After init() "a" has
    // its value, "b" is listed without one, and "c" is absent because no declared input refers to
    // it.
    m_secrets->values.insert(QStringLiteral("mcp_input_a"), QStringLiteral("va"));
    m_secrets->values.insert(QStringLiteral("mcp_input_c"), QStringLiteral("vc"));
    {
        std::unique_ptr<MultiMcpService> service(newService());
        awaitTask(service->init());
        const QString stored = *serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration"));
        QVERIFY(stored.startsWith(QStringLiteral("{\n  \"servers\": {\n    \"s\": {")));
        QCOMPARE(service->inputValues().value(QStringLiteral("a")), std::optional<QString>(QStringLiteral("va")));
        QVERIFY(service->inputValues().contains(QStringLiteral("b")));
        QVERIFY(!service->inputValues().value(QStringLiteral("b")));
        QVERIFY(!service->inputValues().contains(QStringLiteral("c")));

        // With true, the values of the declared inputs are deleted along with the text. The value
        // of "c" survives, as the configuration did not declare it.
        awaitTask(service->clearConfiguration(true));
        QVERIFY(!serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration")));
        QVERIFY(!m_secrets->values.contains(QStringLiteral("mcp_input_a")));
        QVERIFY(m_secrets->values.contains(QStringLiteral("mcp_input_c")));
        QVERIFY(service->servers().empty());
    }
    // This is well-formed JSON, yet it is rejected because it holds no server. Unreadable
    // therefore covers more than syntax errors.
    const QString broken = QStringLiteral("{\"servers\": {}}");
    awaitTask(serviceLocator().get<StorageService>().setString(QStringLiteral("mcp_configuration"), broken));
    LogCapture capture;
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->init());
    QCOMPARE(messagesOf(capture, QStringLiteral("Failed to load persisted MCP configuration")).size(), 1);
    // The raw text is still handed out while the parsed configuration and the server list are
    // empty, so callers must not take the presence of text as a sign of a usable configuration.
    QCOMPARE(service->configurationJson(), std::optional<QString>(broken));
    QVERIFY(service->servers().empty());
    QVERIFY(!service->configuration());
    QCOMPARE(serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration")), std::optional<QString>(broken));
    QCOMPARE(failureOf(service->connectToServer(QStringLiteral("s"))), QStringLiteral("Unknown server \"s\""));
}

void TestMultiMcpService::bundledEnvironment()
{
    const QMap<QString, QString> system = MultiMcpService::bundledEnvironment(QStringLiteral("zarn-local-system"));
    QVERIFY(system.contains(QStringLiteral("APP_DOCUMENTS")));
    QVERIFY(system.contains(QStringLiteral("DOWNLOADS")));
    QVERIFY(MultiMcpService::bundledEnvironment(QStringLiteral("zarn-thinking")).isEmpty());

    std::unique_ptr<MultiMcpService> service(newService());
    // An unknown entry point is accepted when the configuration is loaded; the failure comes when
    // the server is connected.
    awaitTask(service->loadConfiguration(QStringLiteral(R"({"servers": {"x": {"type": "bundled_isolate", "command": "nope"}}})")));
    QCOMPARE(failureOf(service->connectToServer(QStringLiteral("x"))), QStringLiteral("Entry point \"nope\" not found in registry"));
}

// Contrasts two listing errors after a good handshake. A failing tool list ends the whole connect,
// while a resource list answered with "method not found" counts as having no resources and the
// connection stands.
void TestMultiMcpService::failedToolListingClosesSession()
{
    TestHttpServer broken;
    QVERIFY(broken.listen());
    serveFakeMcp(broken, {.failTools = true});
    TestHttpServer quiet;
    QVERIFY(quiet.listen());
    serveFakeMcp(quiet, {.resourcesUnknown = true});
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(QStringLiteral(
        R"({"servers": {"broken": {"transport": "http", "url": "%1/mcp"},
                        "quiet": {"transport": "http", "url": "%2/mcp", "timeout": 45000}}})").arg(broken.baseUrl(), quiet.baseUrl())));
    LogCapture capture;
    // The caller gets the server's own error text, without anything added.
    QCOMPARE(failureOf(service->connectToServer(QStringLiteral("broken"))), QStringLiteral("tools are broken"));
    QVERIFY(service->connectedServers().empty());
    QVERIFY(!service->activeServerId());
    // The session the handshake opened is ended, not left behind.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(broken.requests().begin(), broken.requests().end(),
                                         [](const TestHttpRequest& r) { return r.method == "DELETE"; }), 5000);

    awaitTask(service->connectToServer(QStringLiteral("quiet")));
    QVERIFY(service->connectedServers()[0].resources.empty());
    QVERIFY(capture.contains(QStringLiteral("Server \"quiet\" does not support resources")));
    // The entry's "timeout" of 45000 is in milliseconds and is logged as 45s.
    QVERIFY(capture.contains(QStringLiteral("timeout=45s")));
    awaitTask(service->disconnectAll());
}

// Checks that a changed configuration also ends connections it no longer covers, by way of
// updateServers(), loadConfiguration() and clearConfiguration().
void TestMultiMcpService::updateServersDisconnectsDroppedAndDisabled()
{
    TestHttpServer fake;
    QVERIFY(fake.listen());
    serveFakeMcp(fake);
    std::unique_ptr<MultiMcpService> service(newService());
    awaitTask(service->loadConfiguration(QStringLiteral(
        R"({"servers": {"a": {"transport": "http", "url": "%1/a"}, "b": {"transport": "http", "url": "%1/b"},
                        "c": {"transport": "http", "url": "%1/c"}}})").arg(fake.baseUrl())));
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        awaitTask(service->connectToServer(id));
    // Copied before the update, so the new list can be put together from the old entries.
    const std::vector<McpServerConfig> current = service->servers();
    // Server "a" is passed on as disabled, "b" is left out and "c" is unchanged. Disabled and
    // missing lead to the same disconnect, but "a" remains configured, which is why two servers
    // are counted below.
    awaitTask(service->updateServers({current[0].copyWith(false), current[2]}));
    QCOMPARE(service->connectedServers().size(), size_t(1));
    QCOMPARE(service->connectedServers()[0].id(), QStringLiteral("c"));
    // "a" was active as the first to connect. With "a" and "b" gone, the role falls to "c".
    QCOMPARE(service->activeServerId(), std::optional<QString>(QStringLiteral("c")));
    QCOMPARE(service->servers().size(), size_t(2));
    const QString stored = *serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration"));
    QVERIFY(stored.contains(QStringLiteral("\"enabled\": false")));
    // The pattern is the end of the URL of "b" with its closing quote, which shows that the entry
    // is gone from the stored text as well.
    QVERIFY(!stored.contains(QStringLiteral("/b\"")));

    // A replaced document (the quick setup's bundled servers, the editor) and a cleared one leave
    // connected only what they still configure, and the counts say so.
    for (const QString id : {QStringLiteral("a"), QStringLiteral("b")}) {
        // Loading enables "a" again but does not connect it. On the second pass the same document
        // is loaded while "a" and "c" are connected; both must survive, or the count after the
        // loop would fall short of 3.
        awaitTask(service->loadConfiguration(QStringLiteral(
            R"({"servers": {"a": {"transport": "http", "url": "%1/a"}, "b": {"transport": "http", "url": "%1/b"},
                            "c": {"transport": "http", "url": "%1/c"}}})").arg(fake.baseUrl())));
        awaitTask(service->connectToServer(id));
    }
    QCOMPARE(service->connectedServerCount(), 3);
    awaitTask(service->loadConfiguration(QStringLiteral(R"({"servers": {"b": {"transport": "http", "url": "%1/b"}}})").arg(fake.baseUrl())));
    QCOMPARE(service->connectedServerCount(), 1);
    QCOMPARE(service->connectedServers()[0].id(), QStringLiteral("b"));
    // The shared tool "probe" is still offered, now by "b", so the merged list was rebuilt and not
    // emptied when the other two went.
    QCOMPARE(service->allTools().size(), size_t(1));
    // Clearing disconnects with false as well.
    awaitTask(service->clearConfiguration(false));
    QCOMPARE(service->connectedServerCount(), 0);
    QVERIFY(service->allTools().empty());
}

#endif

// Runs the tests with an event loop but without a GUI, which the awaited tasks and timed waits
// need. The moc output is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestMultiMcpService)
#include "test_multi_mcp_service.moc"
