// Our client against the npm reference server, in its stdio, sse and streamableHttp modes.
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/stdio_transport.h"
#include "core/mcp/streamable_http_transport.h"
#include "core/services/service_locator.h"
#include "log_capture.h"
#include "mcp_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <cerrno>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {


// A small stdio server: answers initialize (as a batch in "batch" mode) and tools/list; in "huge" mode
// the tool list comes as one line over the message limit; tools/call is never answered.
const char* kScriptedStdioServer = R"(
const mode = process.argv[1];
const out = m => process.stdout.write(JSON.stringify(m) + '\n');
require('readline').createInterface({input: process.stdin}).on('line', l => {
  const m = JSON.parse(l);
  if (m.id === undefined) return;
  if (m.method === 'initialize') {
    const a = {jsonrpc: '2.0', id: m.id, result: {protocolVersion: '2025-03-26', capabilities: {tools: {}}, serverInfo: {name: 's', version: '1'}}};
    out(mode === 'batch' ? [a] : a);
  } else if (m.method === 'tools/list' && mode === 'batch') {
    out([{jsonrpc: '2.0', method: 'notifications/message', params: {}}, {jsonrpc: '2.0', id: m.id, result: {tools: [{name: 'a'}, {name: 'b'}]}}]);
  } else if (m.method === 'tools/list' && mode === 'huge') {
    process.stdout.write('{"jsonrpc":"2.0","id":' + m.id + ',"result":{"tools":[],"pad":"' + 'x'.repeat(65 * 1024 * 1024) + '"}}\n');
  }
});
)";

// Node run with -e puts the first extra argument at process.argv[1], so mode picks the script's
// branch. A mode the script has no branch for, such as "silent", still gets its initialize
// answered, so connecting works, and then tools/list stays without an answer.
StdioTransportSettings scriptedStdio(const QString& mode)
{
    StdioTransportSettings stdio;
    stdio.command = QStringLiteral("node");
    stdio.args = QStringList{QStringLiteral("-e"), QString::fromUtf8(kScriptedStdioServer), mode};
    return stdio;
}

// Leaves the number of attempts and the pause between them at their defaults. The tests that need
// a failure quickly build their own settings or pass a time-out with the request.
McpClientSettings testSettings()
{
    McpClientSettings settings;
    settings.requestTimeoutMs = 15000;
    return settings;
}

}  // namespace

// Qt Test runs each private slot as a test, once for each row of the slot of the same name ending
// in _data. Checks return from the slot when they fail, so a size or presence check placed before
// an index or a dereference also guards it. Many tests end by asking for an empty childPids(), so
// a process left over from one test can show up in a later one.
class TestMcpEverything : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot before the others, and a failure here keeps the test functions from
    // running.
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
    }

    void fullSession_data()
    {
        // The same word serves twice: it picks the transport settings in the test, and it is the
        // argument that tells the npm server which mode to run in.
        QTest::addColumn<QString>("mode");
        QTest::newRow("stdio") << QStringLiteral("stdio");
        QTest::newRow("sse") << QStringLiteral("sse");
        QTest::newRow("streamableHttp") << QStringLiteral("streamableHttp");
    }

    // One session from handshake to close, with the same expectations for the three transports.
    // Only building the settings at the start and proving at the end that the server side is gone
    // depend on the mode.
    void fullSession()
    {
        QFETCH(QString, mode);
        // Declared before the client, so on leaving the function the client is destroyed first,
        // while its server is still running. Stays null in stdio mode, where the transport starts
        // the process itself.
        std::unique_ptr<EverythingHttpServer> httpServer;
        McpTransportSettings transportSettings;
        // Handed to both HTTP transports. restartedServerGetsANewSession connects without setting
        // any headers, so they are not a condition for a connection.
        HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json, text/event-stream")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        if (mode == QLatin1String("stdio")) {
            StdioTransportSettings stdio;
            stdio.command = QStringLiteral("node");
            stdio.args = QStringList{everythingServerScript(), QStringLiteral("stdio")};
            transportSettings = stdio;
        } else {
            httpServer = std::make_unique<EverythingHttpServer>(mode);
            // The server is a separate process and needs time to open its port, and connecting
            // earlier could be refused. On failure its own output becomes the test message.
            QVERIFY2(httpServer->waitUntilListening(), httpServer->output().constData());
            const QString base = QStringLiteral("http://127.0.0.1:%1").arg(httpServer->port);
            if (mode == QLatin1String("sse")) {
                SseTransportSettings sse;
                sse.url = QUrl(base + QStringLiteral("/sse"));
                sse.headers = headers;
                transportSettings = sse;
            } else {
                StreamableHttpTransportSettings http;
                http.url = QUrl(base + QStringLiteral("/mcp"));
                http.headers = headers;
                transportSettings = http;
            }
        }

        std::unique_ptr<McpClient> client = runTask(McpClient::connectWithRetry(testSettings(), transportSettings));
        QVERIFY(client->isConnected());
        QStringList logMessages;
        // Connected straight after the handshake, because the wait for the "Roots updated" message
        // further down depends on this list. The data of a log notification may be any JSON value,
        // so its type is checked before it is read as a string.
        QObject::connect(client.get(), &McpClient::notificationReceived, client.get(),
                         [&](const QString& method, const Json& params) {
                             if (method == QLatin1String("notifications/message") && params.contains("data")
                                 && params["data"].is_string())
                                 logMessages << fromStd(params["data"].get<std::string>());
                         });

        // The handshake's report is there for a listener that comes afterwards, without a wait.
        const auto report = client->lastConnectReport();
        QVERIFY(report.has_value());
        QCOMPARE(report->name, QStringLiteral("mcp-servers/everything"));
        QCOMPARE(report->version, QStringLiteral("2.0.0"));
        QCOMPARE(report->protocolVersion, QStringLiteral("2025-03-26"));
        QElapsedTimer waited;
        waited.start();
        // A report that is already there has to end the wait at once. Were the call to wait for a
        // fresh report, it would use up its 5000 ms and break the 1000 ms bound below.
        const auto later = runTask(client->waitForConnectReport(5000));
        QVERIFY(later.has_value());
        QVERIFY(waited.elapsed() < 1000);

        const std::vector<McpTool> tools = runTask(client->listTools());
        QVERIFY(std::any_of(tools.begin(), tools.end(), [](const McpTool& t) { return t.name == QLatin1String("echo"); }));
        const std::vector<McpPrompt> prompts = runTask(client->listPrompts());
        const auto argsPrompt = std::find_if(prompts.begin(), prompts.end(),
                                             [](const McpPrompt& p) { return p.name == QLatin1String("args-prompt"); });
        // Guards the iterator: the lines below dereference it, which is undefined for end().
        QVERIFY(argsPrompt != prompts.end());
        QCOMPARE(argsPrompt->arguments.size(), size_t(2));
        QVERIFY(argsPrompt->arguments[0].required);
        const std::vector<McpResource> resources = runTask(client->listResources());
        QVERIFY(!resources.empty());

        // The echo tool puts "Echo: " before the message it is given, so "hi" has to come back as
        // exactly one text item, "Echo: hi".
        Json echoArgs = Json::object();
        echoArgs["message"] = "hi";
        const McpCallToolResult echo = runTask(client->callTool(QStringLiteral("echo"), echoArgs));
        QCOMPARE(echo.content.size(), size_t(1));
        QCOMPARE(echo.content[0].type(), QStringLiteral("text"));
        QCOMPARE(echo.content[0].text(), QStringLiteral("Echo: hi"));
        QVERIFY(!echo.isError);

        Json promptArgs = Json::object();
        // Both values show up in the prompt's text, so the comparison below proves that each
        // argument arrived under its own name.
        promptArgs["city"] = "Paris";
        promptArgs["state"] = "Texas";
        const McpGetPromptResult prompt = runTask(client->getPrompt(QStringLiteral("args-prompt"), promptArgs));
        QCOMPARE(prompt.messages.size(), size_t(1));
        QCOMPARE(prompt.messages[0].role, QStringLiteral("user"));
        QCOMPARE(prompt.messages[0].content.text(), QStringLiteral("What's weather in Paris, Texas?"));

        // The list was checked to be non-empty above, so front() is valid. A resource comes back
        // either as text or as a blob, and which one the first resource has does not matter here.
        const McpReadResourceResult read = runTask(client->readResource(resources.front().uri));
        QVERIFY(!read.contents.empty());
        QCOMPARE(read.contents.front().uri, resources.front().uri);
        QVERIFY(read.contents.front().text.has_value() || read.contents.front().blob.has_value());

        // The server asks for our roots shortly after the handshake and reports what it got.
        QTRY_VERIFY_WITH_TIMEOUT(logMessages.contains(QStringLiteral("Roots updated: 0 root(s) received from client")), 5000);
        // Asked only after the log line above has shown that the client's empty answer reached the
        // server, so the tool reports a known list and not one still on its way.
        const McpCallToolResult roots = runTask(client->callTool(QStringLiteral("get-roots-list"), Json::object()));
        QVERIFY(!roots.isError);
        QVERIFY(roots.content.at(0).text().contains(QLatin1String("no roots are currently configured")));

        // Clean close.
        qint64 pid = 0;
        // The process id and the session id are taken while the client is still connected, for the
        // checks after the disconnect. A cast that does not fit the transport gives null and
        // leaves the value at 0 or empty.
        QString sessionId;
        if (auto* stdio = qobject_cast<StdioTransport*>(client->transport()))
            pid = stdio->processId();
        if (auto* http = qobject_cast<StreamableHttpTransport*>(client->transport()))
            sessionId = http->sessionId();
        runTask(client->disconnect());
        QVERIFY(!client->isConnected());
        // A closed client turns a request down with a fixed message, and the request does not open
        // a new connection.
        QCOMPARE(failureOf(client->listTools()), QStringLiteral("Client is not initialized"));

        if (mode == QLatin1String("stdio")) {
            QVERIFY(pid > 0);
            // Signal 0 delivers nothing and only asks whether the process exists. An ended child
            // that nobody has waited for still counts as existing, so ESRCH shows that the child
            // has both ended and been reaped.
            QVERIFY(::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH);
            QVERIFY(childPids().isEmpty());
        } else if (mode == QLatin1String("streamableHttp")) {
            // The session is gone on the server: a request naming it is refused.
            QVERIFY(!sessionId.isEmpty());
            // A plain network request goes around the client, which has dropped its session by
            // now, and so shows the server's own view of the old id.
            QNetworkAccessManager network;
            QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(httpServer->port)));
            request.setRawHeader("Mcp-Session-Id", sessionId.toUtf8());
            request.setRawHeader("Accept", "application/json, text/event-stream");
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            QNetworkReply* reply = network.post(request, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
            // The reply belongs to the network manager, which deletes it if a check above returns
            // early. Deleting it here is fine because its status has already been read.
            delete reply;
            QTRY_VERIFY_WITH_TIMEOUT(httpServer->output().contains("removing from transports map"), 5000);
        } else {
            // The event stream closed: the server drops the session.
            QTRY_VERIFY_WITH_TIMEOUT(httpServer->output().contains("Client Disconnected"), 5000);
        }
    }

    // "<no failure>" is what failureOf gives for a task that succeeds, so good and bad outcomes
    // fit in one column.
    void stdioServerAnswers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("failure");
        QTest::newRow("batch answers") << "batch" << "<no failure>";
        // The script pads its answer with 65 * 1024 * 1024 = 68157440 characters, which is over
        // the limit of 64 * 1024 * 1024 = 67108864 even before the JSON around it is counted.
        QTest::newRow("line over the limit") << "huge" << "Connection closed: The server sent a message larger than 64 MB";
        QTest::newRow("never answers") << "silent" << "Request timed out";
    }

    void stdioServerAnswers()
    {
        QFETCH(QString, mode);
        QFETCH(QString, failure);
        // The script answers initialize in each of the three modes, so connecting succeeds and the
        // expected failure can only come from the tools/list request. In "batch" mode the
        // handshake already comes as an array of one, and the tool list shares its array with a
        // notification, so the client has to take arrays apart.
        auto client = runTask(McpClient::connectWithRetry(testSettings(), scriptedStdio(mode)));
        QElapsedTimer timer;
        timer.start();
        if (mode == QLatin1String("silent")) {
            // A short time-out for this one request; node's start-up may be slow on a busy machine.
            QCOMPARE(failureOf(client->request(QStringLiteral("tools/list"), Json(), 300)), failure);
            // The bound is 1800 ms, far below the 15000 ms from testSettings(), so the test fails
            // if the request's own time-out is ignored. The timer starts after the connect and
            // does not count node's start-up.
            QVERIFY2(timer.elapsed() < 300 + 1500, qPrintable(QString::number(timer.elapsed())));
        } else {
            QCOMPARE(failureOf(client->listTools()), failure);
        }
        // An oversized line costs the whole connection, not just the request it was meant to
        // answer. The disconnect below then runs on a client that is already closed and still has
        // to finish.
        if (mode == QLatin1String("huge"))
            QVERIFY(!client->isConnected());
        runTask(client->disconnect());
        QVERIFY(childPids().isEmpty());
    }

    void launchedServerLeavesNoProcess_data()
    {
        // Launchers that ignore SIGTERM, like their children; the server ends on end of input.
        QTest::addColumn<QString>("launcher");
        // With sh -c, the first argument after the command text becomes $0, here the path of the
        // server script. When node ends, the shell goes on to sleep 1000, so the end of the server
        // is not the end of the launcher.
        QTest::newRow("launcher runs on after the server") << "trap '' TERM; node \"$0\" stdio; sleep 1000";
        // Here exec turns the shell into node, while the sleep started before it stays in the
        // background. The process that was started does end, but its child would live on for 1000
        // seconds.
        QTest::newRow("server leaves a child behind") << "trap '' TERM; sleep 1000 & exec node \"$0\" stdio";
    }

    // Ending the process that was started is not enough in these cases: the whole process group
    // has to go. An ignored SIGTERM is inherited by children, so the sleep ends early only through
    // a signal it cannot ignore.
    void launchedServerLeavesNoProcess()
    {
        QFETCH(QString, launcher);
        StdioTransportSettings stdio;
        stdio.command = QStringLiteral("sh");
        stdio.args = QStringList{QStringLiteral("-c"), launcher, everythingServerScript()};
        auto client = runTask(McpClient::connectWithRetry(testSettings(), stdio));
        Json echoArgs = Json::object();
        echoArgs["message"] = "hi";
        QCOMPARE(runTask(client->callTool(QStringLiteral("echo"), echoArgs)).content.at(0).text(), QStringLiteral("Echo: hi"));
        // Read before the disconnect, since the group has to be counted again afterwards.
        // livingInGroup is static and needs only this number.
        const qint64 group = qobject_cast<StdioTransport*>(client->transport())->processGroup();
        // Shows that there is something to clean up: shell and node in the first row, node and
        // sleep in the second, so two processes each time.
        QVERIFY(StdioTransport::livingInGroup(group) >= 2);
        QElapsedTimer timer;
        timer.start();
        runTask(client->disconnect());
        QCOMPARE(StdioTransport::livingInGroup(group), 0);
        QVERIFY(childPids().isEmpty());
        // The sleeps last 1000 seconds, so finishing within 6 seconds means they were ended and
        // not waited for.
        QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
    }

    void serverClosingItsOutputIsGone()
    {
        StdioTransportSettings stdio;
        stdio.command = QStringLiteral("sh");
        // The shell closes its standard output and then runs on, and sleep inherits the closed
        // output. With no writer left, the reading end sees end of file although both processes
        // are alive.
        stdio.args = QStringList{QStringLiteral("-c"), QStringLiteral("exec 1>&-; trap '' TERM; sleep 1000")};
        StdioTransport transport(stdio);
        // Created before start(), so a close signal sent early is counted too.
        QSignalSpy closed(&transport, &McpTransport::closed);
        runTask(transport.start());
        const qint64 group = transport.processGroup();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 3000);
        QCOMPARE(transport.closeReason(), QStringLiteral("MCP server process \"sh\" closed its output"));
        // close() has not been called yet, so the transport must end the group by itself once the
        // output is closed. The close() below then has to cope with a transport that is already
        // closed.
        QTRY_COMPARE_WITH_TIMEOUT(StdioTransport::livingInGroup(group), 0, 6000);
        runTask(transport.close());
        QVERIFY(childPids().isEmpty());
    }

    // A server that restarts forgets its sessions. The client must notice this on its next
    // request, shake hands again and repeat the call, while the caller sees only the normal
    // answer.
    void restartedServerGetsANewSession()
    {
        auto server = std::make_unique<EverythingHttpServer>(QStringLiteral("streamableHttp"));
        QVERIFY2(server->waitUntilListening(), server->output().constData());
        StreamableHttpTransportSettings http;
        http.url = QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(server->port));
        auto client = runTask(McpClient::connectWithRetry(testSettings(), http));
        const QString firstSession = qobject_cast<StreamableHttpTransport*>(client->transport())->sessionId();
        Json echoArgs = Json::object();
        echoArgs["message"] = "before";
        runTask(client->callTool(QStringLiteral("echo"), echoArgs));

        // Copied out because the next line destroys the server object. The new server has to use
        // the same port, as the client's URL does not change.
        const quint16 port = server->port;
        // The old server must be gone before the new one is built. With the assignment alone,
        // make_unique would start the second process while the first still held the port.
        server.reset();
        server = std::make_unique<EverythingHttpServer>(QStringLiteral("streamableHttp"), port);
        QVERIFY2(server->waitUntilListening(), server->output().constData());
        echoArgs["message"] = "after";
        QCOMPARE(runTask(client->callTool(QStringLiteral("echo"), echoArgs)).content.at(0).text(), QStringLiteral("Echo: after"));
        QVERIFY(client->isConnected());
        const QString secondSession = qobject_cast<StreamableHttpTransport*>(client->transport())->sessionId();
        QVERIFY(!secondSession.isEmpty() && secondSession != firstSession);
        // The output belongs to the new process alone, so a count of 1 means that the client
        // renewed its session once and not several times.
        QCOMPARE(server->output().count("Session initialized"), 1);
        runTask(client->disconnect());
    }

    void stdioSettingsReachTheChild()
    {
        // A tiny server that reports its environment, arguments and folder in its initialize answer.
        const QString script = QStringLiteral(
            "require('readline').createInterface({input: process.stdin}).on('line', l => {"
            " const m = JSON.parse(l); if (m.method !== 'initialize') return;"
            " console.error('probe says hello');"
            " process.stdout.write(JSON.stringify({jsonrpc: '2.0', id: m.id, result: {protocolVersion: '2024-11-05',"
            " capabilities: {}, serverInfo: {name: process.env.ZARN_PROBE + '|' + process.argv.slice(1).join(','),"
            " version: process.cwd()}}}) + '\\n'); });");
        QTemporaryDir folder;
        StdioTransportSettings stdio;
        stdio.command = QStringLiteral("node");
        // The argument "a b" holds a space on purpose: it has to arrive as one argument, without a
        // shell splitting it.
        stdio.args = QStringList{QStringLiteral("-e"), script, QStringLiteral("a b"), QStringLiteral("c")};
        stdio.workingDirectory = folder.path();
        stdio.environment = QMap<QString, QString>{{QStringLiteral("ZARN_PROBE"), QStringLiteral("probe-value")}};
        // Starts before the connect, because the script writes its standard error line while it
        // handles initialize.
        LogCapture capture;
        auto client = runTask(McpClient::connectWithRetry(McpClientSettings{}, stdio));
        // The script joins ZARN_PROBE, a bar and its arguments from process.argv[1] on. With "a b"
        // and "c" this gives "probe-value|a b,c"; a split argument would give "a,b,c" after the
        // bar.
        QCOMPARE(client->serverInfo()->name, QStringLiteral("probe-value|a b,c"));
        // The temporary folder may be reached through a symbolic link, while process.cwd() names
        // the resolved folder, so both sides are made canonical before they are compared.
        QCOMPARE(QFileInfo(client->serverInfo()->version).canonicalFilePath(), QFileInfo(folder.path()).canonicalFilePath());
        QCOMPARE(client->serverInfo()->protocolVersion, QStringLiteral("2024-11-05"));
        // Its standard error goes to the debug log.
        QTRY_VERIFY(capture.contains(QStringLiteral("[node stderr] probe says hello")));
        runTask(client->disconnect());
        QVERIFY(childPids().isEmpty());
    }

    void serverThatExitsSaysWhy()
    {
        McpClientSettings settings;
        // One attempt is enough, since the script exits in the same way each time, and it puts
        // "after 1 attempts" into the expected text.
        settings.maxAttempts = 1;
        StdioTransportSettings stdio;
        stdio.command = QStringLiteral("node");
        stdio.args = QStringList{QStringLiteral("-e"), QStringLiteral("console.error('no API key given'); process.exit(3)")};
        // The text is built up in layers: the count of attempts, the closed connection, the exit
        // code 3, and last what the process wrote to its standard error, which is the part that
        // tells a user what to do.
        QCOMPARE(failureOf(McpClient::connectWithRetry(settings, stdio)),
                 QStringLiteral("Failed to connect after 1 attempts: Connection closed: MCP server process \"node\" exited "
                                "with code 3: no API key given"));
        QVERIFY(childPids().isEmpty());
    }

    void missingCommandFailsAfterThreeAttempts()
    {
        StdioTransportSettings stdio;
        stdio.command = QStringLiteral("/nonexistent/zarn-no-such-server");
        QElapsedTimer timer;
        // The default settings make three attempts with two pauses between them, 2 * 1000 = 2000
        // ms in all. The check below asks for 1900 ms to leave room for timer inaccuracy.
        timer.start();
        const QString failure = failureOf(McpClient::connectWithRetry(McpClientSettings{}, stdio));
        QVERIFY2(failure.startsWith(QLatin1String("Failed to connect after 3 attempts: ")), qPrintable(failure));
        QVERIFY2(failure.contains(QLatin1String("zarn-no-such-server")), qPrintable(failure));
        // Three attempts, one second apart.
        QVERIFY(timer.elapsed() >= 1900);
        QVERIFY(childPids().isEmpty());
    }

    // A start that fails (a missing program, a folder that is not there) leaves no descriptor behind.
    void failedStartsKeepNoDescriptor()
    {
        // Each entry of this Linux folder is one open descriptor. Those for pipes and sockets link
        // to no ordinary file, so QDir lists them only with the System filter. Reading the folder
        // opens a descriptor as well, but it does so in both counts and cancels out.
        const auto descriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
        StdioTransportSettings missing;
        missing.command = QStringLiteral("zarn-no-such-program");
        StdioTransportSettings noFolder;
        noFolder.command = QStringLiteral("node");
        noFolder.workingDirectory = QStringLiteral("/nonexistent/zarn-folder");
        McpClientSettings once;
        once.maxAttempts = 1;
        const qsizetype before = descriptors();
        // Twenty failed starts, two in each round, so even one descriptor lost per start would put
        // the count clearly above the first one.
        for (int round = 0; round < 10; ++round) {
            QCOMPARE(failureOf(McpClient::connectWithRetry(once, missing)),
                     QStringLiteral("Failed to connect after 1 attempts: Failed to start process \"zarn-no-such-program\": "
                                    "execvp: No such file or directory"));
            // The program exists here and only the folder is missing, so the message must name
            // chdir and not execvp.
            QVERIFY(failureOf(McpClient::connectWithRetry(once, noFolder)).endsWith(QLatin1String("chdir: No such file or directory")));
        }
        // Lets events still queued from the last start run before the descriptors are counted.
        QCoreApplication::processEvents();
        QCOMPARE(descriptors(), before);
    }

    void serverThatNeverAnswersLeavesNoChild()
    {
        // A process that starts but never speaks: each attempt times out and its child is ended.
        McpClientSettings settings;
        settings.maxAttempts = 2;
        settings.retryDelayMs = 50;
        // This limit also covers the initialize request, which sleep never answers. Two attempts
        // and the pause take about 300 + 50 + 300 = 650 ms.
        settings.requestTimeoutMs = 300;
        StdioTransportSettings stdio;
        stdio.command = QStringLiteral("sleep");
        stdio.args = QStringList{QStringLiteral("60")};
        const QString failure = failureOf(McpClient::connectWithRetry(settings, stdio));
        QCOMPARE(failure, QStringLiteral("Failed to connect after 2 attempts: Request timed out"));
        // Polled, because the last child may still be ending when the failure is reported. The
        // sleep would run for 60 seconds, so an empty list within 5 seconds means that it was
        // ended.
        QTRY_VERIFY_WITH_TIMEOUT(childPids().isEmpty(), 5000);
    }
};

// Creates a QCoreApplication without a GUI, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMcpEverything)
#include "test_mcp_everything.moc"
