// The MCP tester: its log format, its checks, its state holder over a scripted repository, and its
// real connection against the npm reference server in both HTTP modes, a closed port and a silent one.
#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "features/mcp_tester/data/mcp_test_repository.h"
#include "features/mcp_tester/domain/mcp_tester_log.h"
#include "features/mcp_tester/presentation/mcp_tester_forms.h"
#include "features/mcp_tester/presentation/mcp_tester_notifier.h"
#include "log_capture.h"
#include "mcp_test_support.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// Matches only at the start of a line and includes the colon and blank, so the captured length is
// exactly what must be cut off. The fraction has three or six digits, because whole milliseconds
// are written as "09.123" and finer times as "09.123456".
const QRegularExpression kStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?: "));

// The messages of the log, time stamps removed.
QStringList messages(const McpTesterNotifier& tester)
{
    QStringList out;
    for (const QString& line : tester.state().logs) {
        // A line without a stamp is kept whole behind a visible marker, so a missing stamp makes
        // the list comparisons fail instead of passing unnoticed.
        const auto match = kStamp.match(line);
        out << (match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("<no stamp> ") + line);
    }
    return out;
}

// Goes through the JSON parser with a name and a description only, so these tests also depend on
// fromJson accepting a tool that has no other fields.
mcp::McpTool tool(const QString& name, const QString& description)
{
    return mcp::McpTool::fromJson(Json{{"name", toStd(name)}, {"description", toStd(description)}});
}

// A repository that answers as told.
class ScriptedRepository : public McpTestRepository {
public:
    // Handed out by testConnection on every call. Tests change it between runs through their own
    // shared pointer to the repository.
    TestConnectionResult connection;
    // Empty means that executeTool throws toolFailure; a default-constructed result is a
    // successful answer without content.
    std::optional<mcp::McpCallToolResult> toolResult;
    QString toolFailure = QStringLiteral("Tool exploded");
    QString disconnectFailure;
    QString lastTool;
    Json lastArguments;
    int disconnects = 0;

    QCoro::Task<TestConnectionResult> testConnection(TestConnectionConfig) override { co_return connection; }
    QCoro::Task<mcp::McpCallToolResult> executeTool(QString name, Json arguments) override
    {
        // Recorded before the possible throw, so a failing call still shows that it arrived.
        // jsonCheck relies on lastTool to tell a sent call from a refused one.
        lastTool = name;
        lastArguments = arguments;
        // The exception is kept in the returned task and surfaces where the caller awaits it, as a
        // failure of a real connection would.
        if (!toolResult)
            throw mcp::McpProtocolException(toolFailure);
        co_return *toolResult;
    }
    QCoro::Task<> disconnect() override
    {
        // Counted before the possible throw, so the number means attempts and not successes.
        ++disconnects;
        if (!disconnectFailure.isEmpty())
            throw std::runtime_error(disconnectFailure.toStdString());
        co_return;
    }
    // Follows the scripted answer and is not changed by disconnect(). The scripted tests therefore
    // ask the notifier, which has to track the closed connection in its own state.
    bool isConnected() const override { return connection.success; }
};

TestConnectionResult connectedResult()
{
    TestConnectionResult result;
    result.success = true;
    result.serverInfo = mcp::McpServerInfo{QStringLiteral("Fake"), QStringLiteral("3.1"), QStringLiteral("2025-03-26")};
    result.tools = {tool(QStringLiteral("echo"), QStringLiteral("Echoes back")), tool(QStringLiteral("add"), QStringLiteral("Adds"))};
    // Deliberately not a whole number of milliseconds: 12987 microseconds must appear as 12 ms,
    // cut off and not rounded up to 13.
    result.duration = std::chrono::microseconds(12'987);
    return result;
}

// The second character is an invisible variation selector, hence the escapes. This tag is followed
// by two blanks where the other tags have one, and the comparisons are exact.
const QString kInfo = QStringLiteral("\u2139\uFE0F  ");
const QString kRule = QString(41, QChar(0x2501));

// Always four lines: an empty one, a rule, the title and a rule. The slices and line counts in the
// tests below rely on that number.
QStringList section(const QString& title) { return {QString(), kRule, QStringLiteral("📊 ") + title, kRule}; }

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name. The scripted tests keep a shared pointer to the repository they give to the
// notifier, so they can change its answers between calls and read what it recorded. realServer,
// unreachableServer and resetDuringTest use the real repository over loopback instead.
class TestMcpTester : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The notifiers are given this same logger, whose entries can
    // still be read through LogCapture.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void timeStamps_data()
    {
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("tail");
        QTest::newRow("microseconds shown") << 123456 << "09.123456";
        // With nothing below the millisecond the fraction shrinks to three digits, but it never
        // disappears: zero still gives ".000".
        QTest::newRow("whole milliseconds") << 123000 << "09.123";
        QTest::newRow("zero") << 0 << "09.000";
    }
    void timeStamps()
    {
        QFETCH(int, micros);
        QFETCH(QString, tail);
        const QDateTime local(QDate(2025, 3, 1), QTime(14, 5, 9));
        // The time stamp is counted in microseconds since the epoch. The base time has no fraction
        // of its own, so micros becomes the whole fraction: 14:05:09 plus 123456 gives
        // "14:05:09.123456". Starting from local time keeps the expected text the same in every
        // time zone.
        const qint64 at = local.toMSecsSinceEpoch() * 1000 + micros;
        QCOMPARE(mcp_tester::timestamp(at), QStringLiteral("2025-03-01T14:05:") + tail);
    }

    void tags()
    {
        QCOMPARE(mcp_tester::tagged(mcp_tester::LogKind::Info, QStringLiteral("x")), kInfo + QStringLiteral("x"));
        QCOMPARE(mcp_tester::tagged(mcp_tester::LogKind::Success, QStringLiteral("x")), QStringLiteral("✅ x"));
        QCOMPARE(mcp_tester::tagged(mcp_tester::LogKind::Error, QStringLiteral("x")), QStringLiteral("❌ x"));
        QCOMPARE(mcp_tester::tagged(mcp_tester::LogKind::Debug, QStringLiteral("x")), QStringLiteral("🔍 x"));
        QCOMPARE(mcp_tester::sectionMessages(QStringLiteral("T")), section(QStringLiteral("T")));
        // An empty message still gets a full stamp with its colon and blank, so the empty first
        // line of a section can be stripped like the others.
        QVERIFY(kStamp.match(mcp_tester::logLine(QString())).hasMatch());
        QVERIFY(mcp_tester::logLine(QString()).endsWith(QStringLiteral(": ")));
    }

    void lineTones_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("tone");
        // The line carries both signs, so the result depends on the order of the checks: success
        // has to be tested before info.
        QTest::newRow("success wins over info") << QStringLiteral("✅ \u2139\uFE0F") << "success";
        QTest::newRow("error") << QStringLiteral("t: ❌ Connection failed") << "error";
        QTest::newRow("info") << QStringLiteral("t: \u2139\uFE0F  URL: x") << "info";
        QTest::newRow("debug") << QStringLiteral("t: 🔍 Sending") << "debug";
        QTest::newRow("warning") << QStringLiteral("t: \u26A0\uFE0F careful") << "warning";
        // Here the tone comes from the rule characters, as the line has no tag.
        QTest::newRow("rule") << QStringLiteral("t: ") + kRule << "rule";
        QTest::newRow("title has its own tag only") << QStringLiteral("t: 📊 Capabilities") << "plain";
        QTest::newRow("empty") << QStringLiteral("t: ") << "plain";
    }
    void lineTones()
    {
        QFETCH(QString, line);
        QFETCH(QString, tone);
        QCOMPARE(mcp_tester::lineTone(line), tone);
    }

    void argumentRendering_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "{}" << "{}";
        // Strings and names lose their quotes. The members keep the order in which they were
        // written, with "ok" before "none", so Json must not sort its keys.
        QTest::newRow("flat") << R"({"message":"hi","n":2,"ok":true,"none":null})" << "{message: hi, n: 2, ok: true, none: null}";
        QTest::newRow("nested") << R"({"a":[1,"b",{"c":[]}]})" << "{a: [1, b, {c: []}]}";
    }
    void argumentRendering()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(mcp_tester::renderArguments(Json::parse(json.toStdString())), text);
    }

    void urlCheck_data()
    {
        // An empty error text means that the address is accepted.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "URL is required";
        QTest::newRow("blanks") << "   " << "URL is required";
        // Without a scheme the address counts as malformed. The message about HTTP/HTTPS is kept
        // for well-formed addresses with another scheme, such as the ftp row.
        QTest::newRow("no scheme") << "example.com/mcp" << "Invalid URL format";
        QTest::newRow("not a URI") << "http://exa mple.com/[" << "Invalid URL format";
        // This parses as a scheme and a path, but with a single slash there is no host, so parsing
        // alone is not enough to accept an address.
        QTest::newRow("no host") << "http:/mcp" << "Invalid URL format";
        QTest::newRow("ftp") << "ftp://example.com/mcp" << "Only HTTP/HTTPS URLs are supported";
        QTest::newRow("http") << "http://127.0.0.1:3001/mcp" << "";
        // Blanks around the address are ignored, while a blank inside the host, as in the "not a
        // URI" row, is an error.
        QTest::newRow("https, blanks around") << "  https://example.com/mcp " << "";
    }
    void urlCheck()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        QCOMPARE(mcp_tester::checkServerUrl(url), error);
    }

    void jsonCheck_data()
    {
        QTest::addColumn<QString>("text");
        // Tells whether the text parses as JSON, not whether it can be sent. "42" is valid, yet it
        // has an error and is refused because arguments must be an object.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        QTest::newRow("object") << R"({"message": "hi"})" << true << "" << true;
        QTest::newRow("empty object") << "{}" << true << "" << true;
        QTest::newRow("array") << "[1, 2]" << true << "Arguments must be a JSON object" << false;
        QTest::newRow("number") << "42" << true << "Arguments must be a JSON object" << false;
        QTest::newRow("text") << "\"hi\"" << true << "Arguments must be a JSON object" << false;
        QTest::newRow("null") << "null" << true << "Arguments must be a JSON object" << false;
        QTest::newRow("false") << "false" << true << "Arguments must be a JSON object" << false;
        QTest::newRow("broken") << "{\"a\": " << false << "Invalid JSON" << false;
        // An empty field is invalid and blocks sending, but shows no message.
        QTest::newRow("empty field") << "" << false << "" << false;
    }
    void jsonCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, error);
        QFETCH(bool, sent);
        auto repository = std::make_shared<ScriptedRepository>();
        repository->connection = connectedResult();
        repository->toolResult = mcp::McpCallToolResult{};
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        // Connecting and selecting a tool first removes the notifier's own reasons to refuse, so
        // whether the call is sent depends on the text alone.
        runTask(tester.testConnection({}, TransportType::Sse, QStringLiteral("http://x/mcp")));
        tester.selectToolAt(0);
        ToolExecutionForm form;
        QCOMPARE(form.argumentsText(), QStringLiteral("{}"));
        form.setTester(&tester);
        form.setArgumentsText(text);
        QCOMPARE(form.argumentsValid(), valid);
        QCOMPARE(form.argumentsError(), error);
        QCOMPARE(form.execute(), sent);
        // The form only starts the call and returns a bool, so the test polls until the repository
        // has seen the tool name.
        QTRY_COMPARE(repository->lastTool.isEmpty(), !sent);
    }

    void headerRows()
    {
        ConnectionForm form;
        HeaderRowsModel& rows = *form.headers();
        for (int i = 0; i < 4; ++i)
            rows.add();
        rows.setName(0, QStringLiteral("Authorization"));
        rows.setValue(0, QStringLiteral("first"));
        rows.setValue(1, QStringLiteral("nameless"));
        rows.setName(2, QStringLiteral("Accept"));
        rows.setValue(2, QStringLiteral("application/json"));
        rows.setName(3, QStringLiteral("Authorization"));
        rows.setValue(3, QStringLiteral("second"));
        // Four rows give two headers: the row without a name is dropped, and of the two
        // "Authorization" rows the later value wins.
        const HttpHeaders expected{{QStringLiteral("Authorization"), QStringLiteral("second")},
                                   {QStringLiteral("Accept"), QStringLiteral("application/json")}};
        QCOMPARE(rows.headers(), expected);
        // Masking is decided by the header name, so a row changes its masking when its name
        // changes.
        QVERIFY(rows.index(0).data(HeaderRowsModel::MaskedRole).toBool());
        QVERIFY(!rows.index(2).data(HeaderRowsModel::MaskedRole).toBool());
        // The name is compared without regard to case: both the upper-case and the lower-case
        // spelling are masked.
        QVERIFY(HeaderRowsModel::masks(QStringLiteral("X-API-KEY")));
        QVERIFY(HeaderRowsModel::masks(QStringLiteral("x-auth-token")));
        rows.remove(1);
        QCOMPARE(rows.rowCount(), 3);
    }

    // The form refuses a bad address before anything is logged.
    void formCheckStopsTheTest()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        ConnectionForm form;
        form.setTester(&tester);
        form.setUrl(QStringLiteral("ftp://example.com/mcp"));
        QVERIFY(!form.test());
        QCOMPARE(form.urlError(), QStringLiteral("Only HTTP/HTTPS URLs are supported"));
        // A started test logs its section title first, so an empty log shows that the notifier was
        // not called.
        QVERIFY(tester.state().logs.isEmpty());
    }

    void connectionLog()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        repository->connection = connectedResult();
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        // Captures the application log, which is separate from the log the tester shows to the
        // user. Header values must stay out of both.
        LogCapture log;
        // The values are distinctive so that a search finds any leak. Only the names may appear,
        // joined on the "Headers:" line below.
        HttpHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer s3cret-value")},
                            {QStringLiteral("X-Env"), QStringLiteral("env-value")}};
        runTask(tester.testConnection(headers, TransportType::Http, QStringLiteral("http://x/mcp")));
        QStringList expected = section(QStringLiteral("Testing MCP Server Connection"));
        expected << kInfo + QStringLiteral("URL: http://x/mcp") << kInfo + QStringLiteral("Transport: http")
                 << kInfo + QStringLiteral("Headers: Authorization, X-Env") << QStringLiteral("🔍 Initiating connection...")
                 << QStringLiteral("✅ Connected successfully!");
        expected << section(QStringLiteral("Server Information")) << kInfo + QStringLiteral("Name: Fake")
                 << kInfo + QStringLiteral("Version: 3.1") << kInfo + QStringLiteral("Protocol: 2025-03-26");
        expected << section(QStringLiteral("Capabilities")) << kInfo + QStringLiteral("Tools: 2")
                 << kInfo + QStringLiteral("Resources: 0") << kInfo + QStringLiteral("Prompts: 0")
                 << kInfo + QStringLiteral("Connection time: 12ms");
        expected << section(QStringLiteral("Available Tools")) << QStringLiteral("🔍 • echo: Echoes back")
                 << QStringLiteral("🔍 • add: Adds");
        // Compares the whole log, so an added, missing or moved line fails here.
        QCOMPARE(messages(tester), expected);
        QVERIFY(tester.isConnected());
        QCOMPARE(tester.connectionTimeMs(), 12);
        QCOMPARE(tester.tools()->rowCount(), 2);
        QCOMPARE(tester.logs()->rowCount(), expected.size());
        QVERIFY(!log.anyContains(QStringLiteral("s3cret-value")));
        QVERIFY(!log.anyContains(QStringLiteral("env-value")));
        QVERIFY(!tester.logText().contains(QStringLiteral("s3cret-value")));

        // Clear leaves one line, disconnect one line, reset none.
        tester.clearLogs();
        QCOMPARE(messages(tester), QStringList{kInfo + QStringLiteral("Logs cleared")});
        // Clearing the log must not touch the connection.
        QVERIFY(tester.isConnected());
        runTask(tester.disconnect());
        // The whole log is this one line: a successful disconnect also drops the earlier lines and
        // its own section title. After a failure the title stays, as failedDisconnect checks.
        QCOMPARE(messages(tester), QStringList{QStringLiteral("✅ Disconnected successfully")});
        QVERIFY(!tester.isConnected());
        QCOMPARE(tester.tools()->rowCount(), 0);
        runTask(tester.testConnection({}, TransportType::Sse, QStringLiteral("http://x/mcp")));
        QVERIFY(messages(tester).contains(kInfo + QStringLiteral("Transport: sse")));
        // Without headers the line is left out altogether instead of being shown empty.
        QVERIFY(!messages(tester).join(QLatin1Char('\n')).contains(QStringLiteral("Headers:")));
        tester.reset();
        QVERIFY(tester.state() == McpTesterState{});
        QCOMPARE(tester.logs()->rowCount(), 0);
        // Leaving the page closes the connection too.
        QTRY_COMPARE(repository->disconnects, 2);
    }

    void failedConnection()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        // Only the error is set. The success flag stays at its default, which the notifier must
        // treat as a failure.
        repository->connection.error = QStringLiteral("Connection refused");
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        LogCapture log;
        runTask(tester.testConnection({}, TransportType::Sse, QStringLiteral("http://x/sse")));
        QVERIFY(!tester.isConnected());
        QVERIFY(!tester.isConnecting());
        QCOMPARE(tester.error(), QStringLiteral("Connection refused"));
        QCOMPARE(messages(tester).constLast(), QStringLiteral("❌ Connection failed: Connection refused"));
        QVERIFY(log.contains(QStringLiteral("MCP connection test failed")));
        repository->connection.error.reset();
        runTask(tester.testConnection({}, TransportType::Sse, QStringLiteral("http://x/sse")));
        // The words appear twice because the first pair is the fixed prefix and the second is the
        // fallback used when the repository gives no error text.
        QCOMPARE(messages(tester).constLast(), QStringLiteral("❌ Connection failed: Connection failed"));
    }

    void toolRuns()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        repository->connection = connectedResult();
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());

        // Without a tool, and without a connection: one error line each, nothing else.
        runTask(tester.executeTool(Json::object()));
        // Both the tool and the connection are missing here, so this line also fixes the order of
        // the checks: the tool comes first.
        QCOMPARE(messages(tester), QStringList{QStringLiteral("❌ No tool selected")});
        tester.selectTool(tool(QStringLiteral("echo"), QString()));
        // Taken after the selection, so the refused run is the only thing that can make a
        // difference.
        McpTesterState before = tester.state();
        runTask(tester.executeTool(Json::object()));
        QCOMPARE(messages(tester).constLast(), QStringLiteral("❌ Not connected to server"));
        // Copies the new log into the old snapshot, so the comparison that follows covers all of
        // the state except the log.
        before.logs = tester.state().logs;
        QVERIFY(tester.state() == before);

        runTask(tester.testConnection({}, TransportType::Sse, QStringLiteral("http://x/sse")));
        tester.selectToolAt(0);
        QCOMPARE(tester.selectedToolName(), QStringLiteral("echo"));
        QCOMPARE(messages(tester).constLast(), QStringLiteral("🔍 Selected tool: echo"));
        QCOMPARE(tester.tools()->index(0).data(McpTesterToolModel::SelectedRole).toBool(), true);

        mcp::McpCallToolResult answer;
        answer.content = {mcp::McpContent::text(QStringLiteral("Echo: hi"))};
        repository->toolResult = answer;
        // The log keeps growing over several runs. This is the index of the first line that the
        // next run adds.
        const qsizetype start = tester.state().logs.size();
        LogCapture log;
        runTask(tester.executeTool(Json{{"message", "private words"}}));
        QCOMPARE(repository->lastTool, QStringLiteral("echo"));
        QCOMPARE(tester.toolResultText(), QStringLiteral(R"({"content":[{"type":"text","text":"Echo: hi"}]})"));
        QVERIFY(tester.state().lastExecutionTime.has_value());
        const QStringList run = messages(tester).mid(start);
        QCOMPARE(run.mid(0, 7), section(QStringLiteral("Executing Tool: echo"))
                                     << kInfo + QStringLiteral("Arguments: {message: private words}")
                                     << QStringLiteral("🔍 Sending request...")
                                     << run.at(6));
        QVERIFY(QRegularExpression(QStringLiteral("^✅ Tool executed successfully \\(\\d+ms\\)$")).match(run.at(6)).hasMatch());
        QCOMPARE(run.mid(7, 4), section(QStringLiteral("Tool Result")));
        QVERIFY(run.at(11).startsWith(kInfo + QStringLiteral("Result (")));
        QVERIFY(run.at(11).contains(QStringLiteral("Echo: hi")));
        QCOMPARE(run.size(), 12);
        // The typed arguments stay out of the application log.
        QVERIFY(!log.anyContains(QStringLiteral("private words")));

        // Selecting again drops the result; a run without content items leaves none.
        tester.selectToolAt(1);
        QVERIFY(!tester.hasToolResult());
        // A default result is a success without content. The run is logged as successful, but
        // there is nothing to show as a result.
        repository->toolResult = mcp::McpCallToolResult{};
        runTask(tester.executeTool(Json::object()));
        QVERIFY(!tester.hasToolResult());
        QVERIFY(messages(tester).join(QLatin1Char('\n')).contains(QStringLiteral("✅ Tool executed successfully")));

        // An error result is not reported as a success.
        mcp::McpCallToolResult refusal;
        // The call itself succeeds and the tool reports the error inside its answer. This is a
        // different path from the exception thrown further down.
        refusal.isError = true;
        refusal.content = {mcp::McpContent::text(QStringLiteral("bad input"))};
        repository->toolResult = refusal;
        runTask(tester.executeTool(Json::object()));
        QVERIFY(messages(tester).filter(QStringLiteral("Tool reported an error")).size() == 1);

        // A failing call: an error line, nothing else changes.
        repository->toolResult.reset();
        // With no scripted result the repository throws. The busy flag must be cleared on this
        // path as well, and nothing may remain of the previous run's result.
        runTask(tester.executeTool(Json::object()));
        QVERIFY(!tester.isExecuting());
        QVERIFY(!tester.hasToolResult());
        QCOMPARE(messages(tester).constLast(), QStringLiteral("❌ Tool execution failed: Tool exploded"));
        QVERIFY(tester.isConnected());
    }

    void failedDisconnect()
    {
        auto repository = std::make_shared<ScriptedRepository>();
        repository->connection = connectedResult();
        repository->disconnectFailure = QStringLiteral("socket stuck");
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        runTask(tester.testConnection({}, TransportType::Sse, QStringLiteral("http://x/sse")));
        runTask(tester.disconnect());
        QCOMPARE(tester.error(), QStringLiteral("socket stuck"));
        QCOMPARE(messages(tester).constLast(), QStringLiteral("❌ Disconnect failed: socket stuck"));
        // The last six lines are the four of the section, one more line and the failure. With 30
        // lines the section would be at indexes 24 to 27 and the failure at 29.
        QCOMPARE(messages(tester).mid(messages(tester).size() - 6, 4), section(QStringLiteral("Disconnecting")));
    }

    // The reference server over both HTTP transports: the real description and tools, "echo" runs,
    // leaving closes the server's session.
    void realServer_data()
    {
        QTest::addColumn<QString>("mode");
        // Stored as an int so that the enum need not be registered with Qt's meta-type system; the
        // test casts it back.
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("path");
        // Text that the server process prints when it drops the session, which proves the closing
        // from the server's side.
        QTest::addColumn<QByteArray>("closedMark");
        QTest::newRow("streamable HTTP") << "streamableHttp" << int(TransportType::Http) << "/mcp" << QByteArray("removing from transports map");
        QTest::newRow("SSE") << "sse" << int(TransportType::Sse) << "/sse" << QByteArray("Client Disconnected");
    }
    void realServer()
    {
        QFETCH(QString, mode);
        QFETCH(int, transport);
        QFETCH(QString, path);
        QFETCH(QByteArray, closedMark);
        EverythingHttpServer server(mode);
        QVERIFY(server.waitUntilListening());
        auto repository = std::make_shared<McpTestRepositoryImpl>(serviceLocator().get<LoggerService>(), 10000);
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        LogCapture log;
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.port) + path;
        HttpHeaders headers{{QStringLiteral("X-API-KEY"), QStringLiteral("tester-secret-4711")}};
        runTask(tester.testConnection(headers, TransportType(transport), url));
        QVERIFY2(tester.isConnected(), qPrintable(tester.error()));
        QCOMPARE(tester.serverName(), QStringLiteral("mcp-servers/everything"));
        QCOMPARE(tester.serverVersion(), QStringLiteral("2.0.0"));
        // The protocol version is agreed between client and server, so only its presence is
        // checked.
        QVERIFY(!tester.serverProtocol().isEmpty());
        QVERIFY(tester.resourceCount() > 0);
        QVERIFY(tester.promptCount() > 0);
        QVERIFY(messages(tester).contains(kInfo + QStringLiteral("Name: mcp-servers/everything")));
        // Finds the tool by name, as the order of the server's list is not ours to rely on. If it
        // is missing, the row stays -1 and the check after the loop fails.
        int echo = -1;
        for (int row = 0; row < tester.tools()->rowCount(); ++row)
            if (tester.tools()->index(row).data(McpTesterToolModel::NameRole).toString() == QLatin1String("echo"))
                echo = row;
        QVERIFY(echo >= 0);
        tester.selectToolAt(echo);
        runTask(tester.executeTool(Json{{"message", "hello tester"}}));
        QVERIFY(tester.toolResultText().contains(QStringLiteral("Echo: hello tester")));
        // Only the result line matches. The arguments line contains "message: hello tester",
        // without the "Echo: " that the server adds.
        QVERIFY(messages(tester).filter(QStringLiteral("Echo: hello tester")).size() == 1);
        QVERIFY(!log.anyContains(QStringLiteral("tester-secret-4711")));
        QVERIFY(!log.anyContains(QStringLiteral("hello tester")));

        // Leaving the page: the tester is reset and the server's session ends.
        tester.reset();
        // reset() returns before the connection is closed, and the server's output arrives later
        // still, so both are polled for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!repository->isConnected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(server.output().contains(closedMark), 5000);
        // Checked after the connection has closed, so a late line from the closing would be
        // noticed.
        QVERIFY(tester.state().logs.isEmpty());
    }

    // A closed port and a server that never answers both end in words within the time-out.
    void unreachableServer_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("transport");
        QTest::newRow("closed port, http") << false << int(TransportType::Http);
        QTest::newRow("closed port, sse") << false << int(TransportType::Sse);
        QTest::newRow("silent, http") << true << int(TransportType::Http);
        QTest::newRow("silent, sse") << true << int(TransportType::Sse);
    }
    void unreachableServer()
    {
        QFETCH(bool, silent);
        QFETCH(int, transport);
        // Listens only in the silent rows. In the other rows it stays unused and the port is one
        // on which no server is expected.
        QTcpServer quiet;
        quint16 port = freeLoopbackPort();
        if (silent) {
            // Takes the connection and says nothing.
            QVERIFY(quiet.listen(QHostAddress::LocalHost, 0));
            // Listening on port 0 lets the system choose a free port, so the number has to be read
            // back.
            port = quiet.serverPort();
        }
        auto repository = std::make_shared<McpTestRepositoryImpl>(serviceLocator().get<LoggerService>(), 1500);
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        QElapsedTimer clock;
        clock.start();
        runTask(tester.testConnection({}, TransportType(transport), QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)));
        // The limit is four times the 1500 given to the repository, so this catches a test that
        // hangs, not one that is a little slow.
        QVERIFY(clock.elapsed() < 6000);
        QVERIFY(!tester.isConnected());
        QVERIFY(!tester.isConnecting());
        QVERIFY(!tester.error().isEmpty());
        QVERIFY2(messages(tester).constLast().startsWith(QStringLiteral("❌ Connection failed: ")), qPrintable(messages(tester).constLast()));
        QVERIFY(!tester.hasServerInfo());
        QVERIFY(!repository->isConnected());
        // The user must be able to tell the two cases apart: a refused connection says that
        // nothing answers, a silent server says that the time ran out.
        if (!silent)
            QVERIFY2(tester.error().startsWith(QStringLiteral("Nothing answers at this address")), qPrintable(tester.error()));
        else
            QVERIFY2(tester.error().contains(QStringLiteral("timed out"), Qt::CaseInsensitive), qPrintable(tester.error()));
    }

    // Leaving the page while a test still waits: the late answer changes nothing and keeps nothing open.
    void resetDuringTest()
    {
        QTcpServer quiet;
        QVERIFY(quiet.listen(QHostAddress::LocalHost, 0));
        auto repository = std::make_shared<McpTestRepositoryImpl>(serviceLocator().get<LoggerService>(), 1000);
        McpTesterNotifier tester(repository, serviceLocator().get<LoggerService>());
        // The coroutine runs at once up to its first wait, so the tester is already connecting on
        // the next line. The task is kept so that its end can be awaited after the reset.
        QCoro::Task<> pending = tester.testConnection({}, TransportType::Http, QStringLiteral("http://127.0.0.1:%1/mcp").arg(quiet.serverPort()));
        QVERIFY(tester.isConnecting());
        tester.reset();
        // Waits until the attempt ends by itself, since the server never answers. Without this the
        // checks below would run before the late failure had a chance to write an error or a log
        // line.
        runTask(std::move(pending));
        QVERIFY(tester.state() == McpTesterState{});
        QVERIFY(!repository->isConnected());
    }
};

// Supplies main() with the application object that the event loop needs. The moc file is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMcpTester)
#include "test_mcp_tester.moc"
