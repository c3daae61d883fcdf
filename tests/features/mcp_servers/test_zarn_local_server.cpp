// The local assistant server: its listing over the worker, the machine managers on temporary trees
// and real children on Linux, and the Windows forms (PowerShell, tasklist, taskkill, ipconfig) from
// recorded outputs replayed by the fake runner.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/mcp_server_registry.h"
#include "core/services/environment_service.h"
#include "core/services/service_locator.h"
#include "features/mcp_servers/zarn_local/power_shell.h"
#include "features/mcp_servers/zarn_local/zarn_local_server.h"
#include "fake_process_runner.h"
#include "file_access_override.h"
#include "mcp_test_support.h"
#include "test_http_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

// Keeps JSON arguments readable in the calls below. Malformed text throws from parse(), so a
// typing mistake in a test does not pass as an empty object.
Json args(const char* text) { return Json::parse(text); }

// Replaces whatever the file held, since WriteOnly truncates. QVERIFY returns only from this
// helper: a file that cannot be opened marks the test as failed, but the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives 0 both for a file that cannot be opened and for text that is no number, so a caller must
// test for a value above 0 before using it as a process ID. The trim removes the line end that
// echo writes.
qint64 readPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// Reads a PowerShell single-quoted literal starting at `start` the way PowerShell does: any of the
// four single-quote characters ends it unless doubled. Gives the literal's value and where it ends.
std::pair<QString, qsizetype> readPsLiteral(const QString& script, qsizetype start)
{
    // Besides the ASCII apostrophe, the range covers U+2018 to U+201B: the left, right, low and
    // reversed single quotes. The quoting rows further down use each of them.
    auto isQuote = [](QChar c) { return c == QLatin1Char('\'') || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B); };
    // An end of -1 means that no complete literal was read, either because no quote stands at the
    // start or, at the bottom, because none closes it.
    if (start >= script.size() || !isQuote(script[start]))
        return {QString(), -1};
    QString value;
    for (qsizetype i = start + 1; i < script.size(); ++i) {
        if (!isQuote(script[i])) {
            value += script[i];
            continue;
        }
        // Two quotes in a row are one character of the value: the first is kept and the second
        // skipped. From 'Bob''s' this reads Bob's and does not stop in the middle.
        if (i + 1 < script.size() && isQuote(script[i + 1])) {
            value += script[i];
            ++i;
            continue;
        }
        // The end is one past the closing quote, so script.mid(end) is the text after the literal.
        // For '' the value is empty and the end is start + 2.
        return {value, i + 1};
    }
    return {QString(), -1};
}

// The order is part of what is tested: the listing is compared as a whole list and then read by
// index, with check_firewall at 8 and write_file at 19. A new tool has to be added here at its
// listed place.
const QStringList kToolNames{
    "get_system_info", "list_directory", "read_file_snippet", "search_files",    "list_printers",
    "get_print_queue", "check_internet", "list_processes",    "check_firewall",  "check_antivirus",
    "check_pending_updates", "kill_process", "flush_dns",     "list_network_interfaces", "clear_print_queue",
    "get_os_logs",     "get_clipboard",  "fetch_url",         "execute_command", "write_file"};
const QStringList kPromptNames{"printer_diagnose", "system_tuneup", "security_audit", "network_fix"};

}  // namespace

// Tests the local server by two routes. connectLocal() goes through the registry, a worker and an
// McpClient and so meets the real machine; windowsServer() builds the server on the test's own
// thread with recorded process results and calls its methods directly. A test that connects also
// disconnects, because cleanup() waits for the worker count to fall to 0 before the next test.
class TestZarnLocalServer : public QObject {
    Q_OBJECT

    std::unique_ptr<McpClient> connectLocal(QMap<QString, QString> environment = {})
    {
        // The registry result is dereferenced unchecked, so initTestCase() must have registered
        // the servers. The environment given here is the source of the "Available Roots" text; by
        // default it is empty.
        auto transport = std::make_unique<IsolateTransport>(*McpServerRegistry::getEntryPoint(QStringLiteral("zarn-local")),
                                                            std::move(environment));
        runTask(transport->start());
        auto client = std::make_unique<McpClient>();
        runTask(client->connect(std::move(transport)));
        return client;
    }


    // A server on the test's thread with Windows facts and recorded tool outputs.
    static std::unique_ptr<ZarnLocalServer> windowsServer(std::shared_ptr<FakeProcessScript> script,
                                                          std::shared_ptr<FakeSystemInfo> info = std::make_shared<FakeSystemInfo>(),
                                                          QMap<QString, QString> environment = {})
    {
        // Only the facts about the machine are replaced. File tools called on this server still
        // work on the real file system, which is how the snippet rows can use it.
        ZarnLocalPlatform platform;
        platform.systemInfo = std::move(info);
        // The interpreter kind picks the command forms: this one leads to cmd.exe /c and taskkill,
        // while the Posix kind in killProcessOnLinux() leads to kill.
        platform.interpreter = CommandInterpreter(CommandInterpreter::Kind::Windows);
        // The caller keeps its own pointer to the same script. It can therefore queue results
        // after the server is built and read the recorded calls afterwards.
        platform.runnerFactory = FakeProcessRunner::factory(std::move(script));
        platform.internetCheckHost = QStringLiteral("localhost");
        return std::make_unique<ZarnLocalServer>(std::move(environment), std::move(platform));
    }

    // The PowerShell script of a recorded call, after checking the call's form.
    static QString scriptOf(const ProcessRequest& request)
    {
        // The size is tested before the parts are looked at, so arguments[3] exists whenever the
        // return below is reached. Another form of call gives a marked text instead of a failure
        // here, and the caller's QCOMPARE then prints the call that was really made.
        if (request.program != QLatin1String("powershell") || request.arguments.size() != 4 ||
            request.arguments.mid(0, 3) != QStringList{"-NoProfile", "-NonInteractive", "-Command"})
            return QStringLiteral("<not a PowerShell call: %1 %2>").arg(request.program, request.arguments.join(QLatin1Char(' ')));
        return request.arguments[3];
    }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // The internet check resolves a name from the hosts file: no test asks a name server.
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("INTERNET_CHECK_HOST=localhost\n"));
        // Has to run before the first connectLocal(), which expects "zarn-local" to be in the
        // registry.
        registerBuiltInServers();
    }
    // Qt Test runs this after each test function and also after each data row. A worker left
    // behind by one row is thus noticed there, within 5 seconds, and not in a later test.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000); }

    void listsToolsPromptsAndNoResources();
    void systemInfo();
    void healthRecord();
    void listDirectory();
    void readFileSnippet_data();
    void readFileSnippet();
    void readFileSnippetDefaultsAndFailures();
    void searchFiles();
    void unreadableFolder();
    void writeFileTool();
    void fetchUrl();
    void executeCommandOnLinux_data();
    void executeCommandOnLinux();
    void windowsToolsOnLinux();
    void killProcessOnLinux();
    void linuxProcessList();
    void internetCheckAndInterfaces();
    void interfaceMap();
    void wrongArguments();
    void printersFromRecordedOutputs();
    void printerNameStaysData_data();
    void printerNameStaysData();
    void securityFromRecordedOutputs();
    void systemToolsFromRecordedOutputs();
    void promptsFromRecordedOutputs();
    void promptsOverTheWorker();
    void commandKilledWhenConnectionCloses();
};

#ifndef Q_MOC_RUN

void TestZarnLocalServer::listsToolsPromptsAndNoResources()
{
    auto client = connectLocal();
    QCOMPARE(client->serverInfo()->name, QStringLiteral("zarn-local"));
    QCOMPARE(client->serverInfo()->version, QStringLiteral("1.0.0"));
    const auto tools = runTask(client->listTools());
    QStringList names;
    // The schemas are looked up by tool name, so the comparisons below do not depend on the
    // position in the listing.
    QHash<QString, QString> schemas;
    for (const McpTool& tool : tools) {
        names << tool.name;
        schemas.insert(tool.name, fromStd(tool.inputSchema.dump()));
    }
    // This comparison comes first for a reason: when it fails the test ends, so the fixed indexes
    // used below are sure to exist.
    QCOMPARE(names, kToolNames);
    QCOMPARE(tools[0].description, QStringLiteral("Get comprehensive system information, including OS, hardware, and app directory roots."));
    QCOMPARE(tools[8].description,
             QStringLiteral("Checks if the operating system's firewall is active. Returns the status of Domain, Private, and Public profiles."));
    QCOMPARE(tools[9].description,
             QStringLiteral("Checks the status of the built-in antivirus (Windows Defender or macOS Gatekeeper/XProtect)."));
    QCOMPARE(tools[19].description, QStringLiteral("Write text to a file (Overwrite)."));
    // A tool without arguments still lists an empty "properties" object, and it has no "required"
    // key. A missing schema would come out of value() as an empty string and fail.
    for (const QString& bare : {"get_system_info", "list_printers", "check_internet", "list_processes", "check_firewall",
                                "check_antivirus", "check_pending_updates", "flush_dns", "list_network_interfaces", "get_clipboard"})
        QCOMPARE(schemas.value(bare), QStringLiteral(R"({"type":"object","properties":{}})"));
    // The default of 50 is announced in the schema and must agree with what the tool does when
    // max_lines is left out. readFileSnippetDefaultsAndFailures() checks that side with a file of
    // 60 lines.
    QCOMPARE(schemas.value("read_file_snippet"),
             QStringLiteral(R"({"type":"object","properties":{"path":{"type":"string","description":"Absolute path to file"},)"
                            R"("max_lines":{"type":"integer","description":"Maximum lines to read","default":50}},"required":["path"]})"));
    QCOMPARE(schemas.value("search_files"),
             QStringLiteral(R"({"type":"object","properties":{"directory":{"type":"string","description":"Root directory to search in"},)"
                            R"("search_term":{"type":"string","description":"Partial filename to look for"}},)"
                            R"("required":["directory","search_term"]})"));
    QCOMPARE(schemas.value("get_print_queue"),
             QStringLiteral(R"({"type":"object","properties":{"printer_name":{"type":"string","description":"Exact name of the printer"}},)"
                            R"("required":["printer_name"]})"));
    QCOMPARE(schemas.value("clear_print_queue"),
             QStringLiteral(R"({"type":"object","properties":{"printer_name":{"type":"string","description":"Name of the printer"}},)"
                            R"("required":["printer_name"]})"));
    QCOMPARE(schemas.value("kill_process"),
             QStringLiteral(R"({"type":"object","properties":{"pid":{"type":"integer","description":"The Process ID to kill"}},)"
                            R"("required":["pid"]})"));
    // The count has a default and there is no other argument, so no "required" list appears.
    QCOMPARE(schemas.value("get_os_logs"),
             QStringLiteral(R"({"type":"object","properties":{"count":{"type":"integer","description":"Number of log entries to retrieve",)"
                            R"("default":50}}})"));
    // Header values are declared as text only. fetchUrl() shows the matching behaviour at run
    // time, where the number 1 as a value is refused.
    QCOMPARE(schemas.value("fetch_url"),
             QStringLiteral(R"({"type":"object","properties":{"url":{"type":"string","description":"The URL to fetch"},)"
                            R"("headers":{"type":"object","description":"Optional HTTP headers","additionalProperties":{"type":"string"}}},)"
                            R"("required":["url"]})"));
    QCOMPARE(schemas.value("execute_command"),
             QStringLiteral(R"({"type":"object","properties":{"command":{"type":"string","description":"The command to execute"},)"
                            R"("args":{"type":"array","items":{"type":"string"},"description":"Arguments for the command"},)"
                            R"("workingDirectory":{"type":"string","description":"Working directory for execution"}},)"
                            R"("required":["command"]})"));
    QCOMPARE(schemas.value("write_file"),
             QStringLiteral(R"({"type":"object","properties":{"path":{"type":"string","description":"Absolute path to the file"},)"
                            R"("content":{"type":"string","description":"Text content to write"}},"required":["path","content"]})"));
    QCOMPARE(schemas.value("list_directory"),
             QStringLiteral(R"({"type":"object","properties":{"path":{"type":"string","description":"Directory path"}},"required":["path"]})"));

    const auto prompts = runTask(client->listPrompts());
    QStringList promptNames;
    for (const McpPrompt& prompt : prompts) {
        promptNames << prompt.name;
        // The prompts gather their data themselves, so none of them announces an argument.
        QVERIFY(prompt.arguments.empty());
    }
    QCOMPARE(promptNames, kPromptNames);
    QCOMPARE(prompts[0].description, QStringLiteral("Diagnose printer issues with auto-scan."));
    QCOMPARE(prompts[1].description, QStringLiteral("Check why the computer is slow."));
    QCOMPARE(prompts[2].description, QStringLiteral("Run a quick security audit of the local machine."));
    QCOMPARE(prompts[3].description, QStringLiteral("Diagnose and suggest network fixes."));
    QVERIFY(runTask(client->listResources()).empty());
    runTask(client->disconnect());
}

void TestZarnLocalServer::systemInfo()
{
    auto client = connectLocal();
    ToolAnswer answer = callTool(*client, QStringLiteral("get_system_info"), Json::object());
    // The numbers belong to the machine that runs the test, so only the fixed frame of the answer
    // is compared: its start, its end and the "os" line.
    QVERIFY2(answer.text.startsWith(QLatin1String("System Diagnostics:\n{\n  \"totalMemory\": ")), qPrintable(answer.text));
    // connectLocal() passed no environment, so there are no roots and the map prints as {}.
    QVERIFY2(answer.text.endsWith(QLatin1String("\n}\n\nAvailable Roots:\n{}")), qPrintable(answer.text));
    QVERIFY(answer.text.contains(QLatin1String("\n  \"os\": \"linux\",\n")));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());

    // The roots come from the start-up environment, documents first.
    auto server = windowsServer(std::make_shared<FakeProcessScript>(), std::make_shared<FakeSystemInfo>(),
                                {{QStringLiteral("DOWNLOADS"), QStringLiteral("C:\\Users\\u\\Downloads")},
                                 {QStringLiteral("APP_DOCUMENTS"), QStringLiteral("C:\\Users\\u\\Documents")}});
    answer = answerOf(runTask(server->getSystemInfo(Json::object())));
    // With the fake facts the whole text is known. JSON doubles each backslash of the paths and
    // puts a backslash before the quotes inside osVersion; the C++ literal doubles them once more,
    // hence the runs of four.
    QCOMPARE(answer.text, QStringLiteral("System Diagnostics:\n{\n  \"totalMemory\": 16384,\n  \"freeMemory\": 5119,\n  \"cores\": 8,\n"
                                         "  \"os\": \"windows\",\n  \"osVersion\": \"\\\"Windows 10 Pro\\\" 10.0 (Build 19045)\",\n"
                                         "  \"arch\": \"X86_64\"\n}\n\nAvailable Roots:\n{\n"
                                         "  \"Documents\": \"C:\\\\Users\\\\u\\\\Documents\",\n"
                                         "  \"Downloads\": \"C:\\\\Users\\\\u\\\\Downloads\"\n}"));
}

void TestZarnLocalServer::healthRecord()
{
    // The test keeps this pointer after handing it to the server, so it can change the facts
    // between two calls.
    auto info = std::make_shared<FakeSystemInfo>();
    // Zero memory is an ordinary figure, not a failure: the record prints 0 for both and keeps its
    // other fields.
    info->figures = MemoryFigures{0, 0};
    info->arch = QStringLiteral("UNKNOWN");
    auto server = windowsServer(std::make_shared<FakeProcessScript>(), info);
    McpGetPromptResult prompt = runTask(server->systemTuneup(Json::object()));
    QCOMPARE(prompt.description, QStringLiteral("System health context"));
    QCOMPARE(prompt.messages.size(), size_t(1));
    QCOMPARE(prompt.messages[0].role, QStringLiteral("user"));
    QCOMPARE(prompt.messages[0].content.text(),
             QStringLiteral("Identify bottlenecks in the system:\n\nHealth Metrics:\n{\n  \"totalMemory\": 0,\n  \"freeMemory\": 0,\n"
                            "  \"cores\": 8,\n  \"os\": \"windows\",\n  \"osVersion\": \"\\\"Windows 10 Pro\\\" 10.0 (Build 19045)\",\n"
                            "  \"arch\": \"UNKNOWN\"\n}"));

    // The facility itself fails: the record carries the failure and is given all the same.
    info->memoryFailure = QStringLiteral("GlobalMemoryStatusEx failed");
    // The same server is asked again and gives a different record, so the facts are read anew for
    // each prompt and not stored when the server is built.
    prompt = runTask(server->systemTuneup(Json::object()));
    // The failure takes the place of the whole record. Cores and system name are left out as well,
    // although they could still be read.
    QCOMPARE(prompt.messages[0].content.text(),
             QStringLiteral("Identify bottlenecks in the system:\n\nHealth Metrics:\n{\n  \"error\": \"GlobalMemoryStatusEx failed\"\n}"));
}

void TestZarnLocalServer::listDirectory()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("empty")));
    writeFile(root + QStringLiteral("/plain.txt"), "x");
    // The link's target does not exist, so it is no folder and is listed as [FILE]. The next link
    // leads to a folder and is listed as [DIR]: the target decides, not the link.
    QVERIFY(QFile::link(root + QStringLiteral("/missing"), root + QStringLiteral("/dangling")));
    QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/linked")));
    auto client = connectLocal();

    Json list = Json::object();
    list["path"] = toStd(root);
    ToolAnswer answer = callTool(*client, QStringLiteral("list_directory"), list);
    // Each entry ends with a line break, so the split gives one empty last element. It is taken
    // off below together with the heading, and only the entries remain to be sorted.
    QStringList lines = answer.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeFirst(), QStringLiteral("Contents of %1:").arg(root));
    QCOMPARE(lines.takeLast(), QString());
    // The order of the entries depends on the file system, so both sides are compared sorted.
    lines.sort();
    QCOMPARE(lines, (QStringList{"[DIR] empty", "[DIR] linked", "[DIR] sub", "[FILE] dangling", "[FILE] plain.txt"}));
    QVERIFY(!answer.hasFlag);

    // An empty folder gives the heading and its line break with nothing after it; there is no
    // separate text for "no entries".
    list["path"] = toStd(root + QStringLiteral("/empty"));
    QCOMPARE(callTool(*client, QStringLiteral("list_directory"), list).text, QStringLiteral("Contents of %1/empty:\n").arg(root));

    // Trouble is told in the text; the flag stays unset.
    list["path"] = toStd(root + QStringLiteral("/plain.txt"));
    answer = callTool(*client, QStringLiteral("list_directory"), list);
    QCOMPARE(answer.text, QStringLiteral("Directory not found: %1/plain.txt").arg(root));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::readFileSnippet_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("expected");
    // Line ends separate the kept lines and do not close them: two of three lines give "one\ntwo"
    // without a final break.
    QTest::newRow("LF") << QByteArray("one\ntwo\nthree\n") << 2 << "one\ntwo";
    QTest::newRow("CRLF") << QByteArray("one\r\ntwo\r\nthree\r\n") << 2 << "one\ntwo";
    QTest::newRow("lone CR") << QByteArray("one\rtwo\rthree") << 2 << "one\ntwo";
    // The three kinds of line end may be mixed in one file. Each becomes \n in the answer, and CR
    // LF counts once, so four lines come out here.
    QTest::newRow("mixed ends") << QByteArray("a\rb\r\nc\nd") << 10 << "a\nb\nc\nd";
    QTest::newRow("empty lines kept") << QByteArray("a\n\n\nb\n") << 10 << "a\n\n\nb";
    // Two CRs are two line ends with an empty line between them. Only a CR directly before an LF
    // is joined with it.
    QTest::newRow("CR CR is two ends") << QByteArray("a\r\rb") << 10 << "a\n\nb";
    QTest::newRow("fewer lines than asked") << QByteArray("a\nb\n") << 50 << "a\nb";
    QTest::newRow("last line without end") << QByteArray("a\nb") << 50 << "a\nb";
    // A CR at the very end could still be the first half of CR LF. When nothing follows it closes
    // the line, and no empty line is added.
    QTest::newRow("final CR opens no line") << QByteArray("a\r") << 50 << "a";
    // Zero is a valid limit with an empty answer. It means neither "no limit" nor the default of
    // 50.
    QTest::newRow("zero lines") << QByteArray("a\nb\n") << 0 << "";
    QTest::newRow("empty file") << QByteArray() << 5 << "";
    QTest::newRow("UTF-8") << QByteArray("gr\xC3\xBC\xC3\x9F\n") << 1 << QString::fromUtf8("gr\u00fc\u00df");
    // Reading stops at the last wanted line: what follows is never decoded.
    QTest::newRow("malformed after the wanted lines") << QByteArray("ok\nbad \xC3\x28\n") << 1 << "ok";
    // The position counts bytes from the start of the file: "ok\n" is 3 and "bad " is 4, so the
    // faulty byte is at 7. The good first line is not given, because the error text replaces the
    // answer.
    QTest::newRow("malformed within") << QByteArray("ok\nbad \xC3\x28\n") << 2 << "Error reading file: Invalid UTF-8 data at byte 7";
    // CRLF split across two reads of the file.
    QTest::newRow("CRLF across chunks") << QByteArray(65535, 'a') + "\r\nb" << 5 << QString(65535, QLatin1Char('a')) + "\nb";
    // What a call keeps is bounded, also for a file without line breaks (read once, not over and over).
    const QString note = QStringLiteral("\n[Cut at 1 MB: the rest of the file was not read.]");
    // The budget is 1048576 bytes. The rows below stand right at this edge, so changing the limit
    // means changing them too.
    const qsizetype limit = 1024 * 1024;
    // Eight times the budget without a single line break: the line limit of 5 never takes hold,
    // and only the byte limit ends the reading.
    QTest::newRow("one line of 8 MB") << QByteArray(8 * limit, 'a') << 5 << QString(limit, QLatin1Char('a')) + note;
    // The two-byte character would start at the last byte of the budget and end one past it. It is
    // dropped whole, so the kept text is one byte shorter than the limit.
    QTest::newRow("cut never splits a character")
        << QByteArray(limit - 1, 'a') + "\xC3\xBC" << 5 << QString(limit - 1, QLatin1Char('a')) + note;
    // The budget counts across lines: limit - 2 letters, one line break and the "b" fill it
    // exactly. The "c" is the first byte too many, so the second line is cut although only two of
    // five lines were used.
    QTest::newRow("lines filling the budget") << QByteArray(limit - 2, 'a') + "\nbc\n" << 5
                                              << QString(limit - 2, QLatin1Char('a')) + "\nb" + note;
}

void TestZarnLocalServer::readFileSnippet()
{
    QFETCH(QByteArray, content);
    QFETCH(int, maxLines);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file.txt");
    writeFile(path, content);
    // Calling the method directly spares a worker for each row. The empty script is enough because
    // reading a file needs no recorded process result.
    auto server = windowsServer(std::make_shared<FakeProcessScript>());
    Json arguments = Json::object();
    arguments["path"] = toStd(path);
    arguments["max_lines"] = maxLines;
    const ToolAnswer answer = answerOf(runTask(server->readFileSnippet(arguments)));
    QCOMPARE(answer.text, expected);
    // This holds for the malformed row too: trouble with reading is told in the text and never
    // through the flag.
    QVERIFY(!answer.hasFlag);
}

void TestZarnLocalServer::readFileSnippetDefaultsAndFailures()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/long.txt");
    QByteArray content;
    for (int i = 1; i <= 60; ++i)
        content += "line " + QByteArray::number(i) + "\n";
    writeFile(path, content);
    auto client = connectLocal();
    Json arguments = Json::object();
    arguments["path"] = toStd(path);
    const QStringList lines = callTool(*client, QStringLiteral("read_file_snippet"), arguments).text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 50);
    QCOMPARE(lines.last(), QStringLiteral("line 50"));

    // A folder exists but is not a file, so it gets the same "not found" text as a missing path.
    arguments["path"] = toStd(dir.path());
    ToolAnswer answer = callTool(*client, QStringLiteral("read_file_snippet"), arguments);
    QCOMPARE(answer.text, QStringLiteral("Error: File not found at %1").arg(dir.path()));
    QVERIFY(!answer.hasFlag);

    runTask(client->disconnect());

    // Empty permissions are mode 000. They need not be restored, because removing a file depends
    // on the rights of its folder and not on its own.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    DropFileAccessOverride asUser;
    QFile probe(path);
    // If the file opens even now, the refusal cannot be brought about here. The skip comes while
    // no client is connected, so cleanup() still finds no worker.
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("this process reads files of mode 000");
    // Started after the drop, the worker cannot read the file either.
    client = connectLocal();
    arguments["path"] = toStd(path);
    answer = callTool(*client, QStringLiteral("read_file_snippet"), arguments);
    QCOMPARE(answer.text, QStringLiteral("Error reading file: Permission denied"));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::searchFiles()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("a/b")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("report")));
    // Odd numbers go to "a" and even ones to "a/b", 75 files each. The 100 hits asked for below
    // are more than either folder holds, so the search has to descend and gather from both.
    for (int i = 0; i < 150; ++i)
        writeFile(QStringLiteral("%1/%2/Hit_%3.log").arg(root, i % 2 ? QStringLiteral("a") : QStringLiteral("a/b")).arg(i), "x");
    writeFile(root + QStringLiteral("/annual_report.txt"), "x");
    QVERIFY(QFile::link(root + QStringLiteral("/annual_report.txt"), root + QStringLiteral("/report_link.txt")));
    auto client = connectLocal();

    Json search = Json::object();
    search["directory"] = toStd(root);
    // The files are named "Hit_" and the term is in small letters, so a search that minds the case
    // would find nothing.
    search["search_term"] = "hit_";
    ToolAnswer answer = callTool(*client, QStringLiteral("search_files"), search);
    const QStringList found = answer.text.split(QLatin1Char('\n'));
    // 150 files match, but the answer stops at the limit and says nothing about the rest.
    QCOMPARE(found.size(), FileManager::kSearchLimit);
    // The set drops repeated lines, so a size of 100 shows that no file was listed twice.
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), 100);
    QVERIFY(!answer.hasFlag);

    // Only the regular file: not the folder named report, not the link.
    search["search_term"] = "REPORT";
    // Three names contain "report" in this tree: a folder, a text file and a link to that file.
    // Only the regular file may come back.
    answer = callTool(*client, QStringLiteral("search_files"), search);
    QCOMPARE(answer.text, root + QStringLiteral("/annual_report.txt"));

    // The not-found text keeps the term as it was given.
    search["search_term"] = "Missing";
    answer = callTool(*client, QStringLiteral("search_files"), search);
    QCOMPARE(answer.text, QStringLiteral("No files found matching \"Missing\" in %1").arg(root));
    QVERIFY(!answer.hasFlag);

    search["directory"] = toStd(root + QStringLiteral("/nope"));
    answer = callTool(*client, QStringLiteral("search_files"), search);
    QCOMPARE(answer.text, QStringLiteral("Error: Directory not found at %1/nope").arg(root));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::unreadableFolder()
{
    QTemporaryDir dir;
    const QString locked = dir.path() + QStringLiteral("/locked");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("locked/inner")));
    writeFile(dir.path() + QStringLiteral("/found.txt"), "x");
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Without its rights the temporary tree could not be removed, since "inner" lies within the
    // locked folder. The guard is declared after dir and before asUser, so it runs once file
    // access is back and before dir deletes the tree.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
    DropFileAccessOverride asUser;
    // Mode 000 does not stop every process. Where the folder can still be read, the expected
    // errors cannot occur and the test is skipped.
    if (!DropFileAccessOverride::unreadable(locked))
        QSKIP("this process reads folders of mode 000");
    auto client = connectLocal();
    Json search = Json::object();
    search["directory"] = toStd(dir.path());
    // found.txt lies beside the locked folder and would match, so an answer that listed partial
    // results would differ from the expected error.
    search["search_term"] = "found";
    ToolAnswer answer = callTool(*client, QStringLiteral("search_files"), search);
    // What was found before the failure is dropped.
    QCOMPARE(answer.text, QStringLiteral("Error searching files: Cannot open directory %1: Permission denied").arg(locked));
    QVERIFY(!answer.hasFlag);

    Json list = Json::object();
    list["path"] = toStd(locked);
    answer = callTool(*client, QStringLiteral("list_directory"), list);
    QCOMPARE(answer.text, QStringLiteral("Error listing directory: Cannot open directory %1: Permission denied").arg(locked));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::writeFileTool()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/out.txt");
    // The old text is longer than the new one on purpose: a write that did not truncate would
    // leave its tail in the file, and the byte comparison below would fail.
    writeFile(path, "old content that is longer");
    auto client = connectLocal();
    Json write = Json::object();
    write["path"] = toStd(path);
    write["content"] = "new \u00e9";
    ToolAnswer answer = callTool(*client, QStringLiteral("write_file"), write);
    QCOMPARE(answer.text, QStringLiteral("Successfully wrote to %1").arg(path));
    QVERIFY(!answer.hasFlag);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Raw bytes are compared, so this checks the encoding as well: the accented letter is two
    // bytes in UTF-8, and nothing such as a byte order mark or a final line break is added.
    QCOMPARE(written.readAll(), QByteArray("new \xC3\xA9"));

    // The parent folder does not exist. The tool reports that and does not create the missing
    // folder, as the check for "/no" below confirms.
    write["path"] = toStd(dir.path() + QStringLiteral("/no/such.txt"));
    answer = callTool(*client, QStringLiteral("write_file"), write);
    // Only the opening words are compared, because the reason that follows is not fixed by this
    // test.
    QVERIFY2(answer.text.startsWith(QLatin1String("Error writing file: ")), qPrintable(answer.text));
    QVERIFY(!answer.hasFlag);
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/no")));
    runTask(client->disconnect());
}

void TestZarnLocalServer::fetchUrl()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
        // The byte FF cannot occur in UTF-8. Paths other than this one get a 404 with a readable
        // body.
        if (request.path() == "/bad-bytes")
            responder->respond(200, "ab\xFF", {{"Content-Type", "text/plain"}});
        else
            responder->respond(404, "no such page", {{"Content-Type", "text/plain"}});
    });
    auto client = connectLocal();
    Json fetch = Json::object();
    fetch["url"] = toStd(server.url(QStringLiteral("/page")).toString());
    fetch["headers"] = Json::object({{"X-Probe", "yes"}});
    ToolAnswer answer = callTool(*client, QStringLiteral("fetch_url"), fetch);
    // A 404 is an answer and not a failure: the status and the body are given as they came,
    // without the "Error fetching URL" opening.
    QCOMPARE(answer.text, QStringLiteral("Status: 404\n\nno such page"));
    QVERIFY(!answer.hasFlag);
    // An answer has already arrived, so there is at least one recorded request and index 0 exists.
    QVERIFY(server.requests()[0].headers.contains(qMakePair(QByteArray("X-Probe"), QByteArray("yes"))));

    // The headers argument is an object as required, and only one of its values is wrong. That is
    // told in the answer's text, while a list in place of the object makes the call itself fail in
    // wrongArguments().
    fetch["headers"] = Json::object({{"X-Probe", 1}});
    answer = callTool(*client, QStringLiteral("fetch_url"), fetch);
    QCOMPARE(answer.text, QStringLiteral("Error fetching URL: The header \"X-Probe\" must be text"));
    QVERIFY(!answer.hasFlag);

    Json plain = Json::object();
    plain["url"] = toStd(server.url(QStringLiteral("/bad-bytes")).toString());
    // The body is "ab" and then the bad byte, so the position is 2. The status of 200 does not
    // help: a body that cannot be decoded makes the whole fetch an error.
    answer = callTool(*client, QStringLiteral("fetch_url"), plain);
    QCOMPARE(answer.text, QStringLiteral("Error fetching URL: Invalid UTF-8 data at byte 2"));
    QVERIFY(!answer.hasFlag);

    // Other schemes are refused by name, so this tool cannot be used to read a local file.
    plain["url"] = "file:///etc/passwd";
    QCOMPARE(callTool(*client, QStringLiteral("fetch_url"), plain).text, QStringLiteral("Error fetching URL: Unsupported URL: file:///etc/passwd"));
    // Port 1 of this machine is expected to have no listener. The text after the opening words
    // comes from the failed connection and is left open.
    plain["url"] = "http://127.0.0.1:1/";
    answer = callTool(*client, QStringLiteral("fetch_url"), plain);
    QVERIFY2(answer.text.startsWith(QLatin1String("Error fetching URL: ")), qPrintable(answer.text));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::executeCommandOnLinux_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected");
    // A stream that stayed empty gets no heading. Exit code 1 is not mentioned either, since there
    // is output to show.
    QTest::newRow("stderr only, exit 1") << R"({"command": "echo oops >&2; exit 1"})" << "STDERR:\noops\n\n";
    // Only when both streams are empty does the answer name the exit code.
    QTest::newRow("silent, exit 3") << R"({"command": "exit 3"})" << "Command completed with exit code 3 (No output).\n";
    // echo alone writes one line break, which counts as output. The answer is the heading with its
    // break, that line break, and the break that closes the section.
    QTest::newRow("blank output counts") << R"({"command": "echo"})" << "STDOUT:\n\n\n";
    QTest::newRow("both streams") << R"({"command": "echo out; echo err >&2"})" << "STDOUT:\nout\n\nSTDERR:\nerr\n\n";
    // printf repeats its format for each remaining argument, so the bars show where one ends. "a
    // b" stays one word, $HOME is not expanded and ";true" starts no second command; only the
    // command text itself is read by the shell.
    QTest::newRow("arguments stay words") << R"({"command": "printf '%s|'", "args": ["a b", "$HOME", ";true"]})" << "STDOUT:\na b|$HOME|;true|\n";
    QTest::newRow("working folder") << R"({"command": "pwd", "workingDirectory": "/"})" << "STDOUT:\n/\n\n";
    // The list is checked element by element, and the number 1 is refused, not turned into text.
    // Unlike a wrong type of the whole argument, this is told in the answer.
    QTest::newRow("argument not text") << R"({"command": "echo", "args": [1]})"
                                       << "Error executing command: Every element of \"args\" must be text";
    QTest::newRow("missing folder") << R"({"command": "true", "workingDirectory": "/no/such/folder"})" << "Error executing command: ";
}

void TestZarnLocalServer::executeCommandOnLinux()
{
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    auto client = connectLocal();
    const ToolAnswer answer = callTool(*client, QStringLiteral("execute_command"), Json::parse(arguments.toStdString()));
    // An expected text that ends in ": " is only an opening, used where the system words the
    // reason. Other rows are compared in full, so no complete answer in the table may end this
    // way.
    if (expected.endsWith(QLatin1String(": ")))
        QVERIFY2(answer.text.startsWith(expected), qPrintable(answer.text));
    else
        QCOMPARE(answer.text, expected);
    // A failing command is still an answer: the flag is never set.
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::windowsToolsOnLinux()
{
    // Neither PowerShell nor ipconfig is on this machine: every tool answers at once in its failure form.
    auto client = connectLocal();
    for (const char* tool : {"list_printers", "check_firewall", "check_antivirus", "check_pending_updates"}) {
        const ToolAnswer answer = callTool(*client, QLatin1String(tool), Json::object());
        // "Error: " has 7 characters, so a longer text means that some reason follows it.
        QVERIFY2(answer.text.startsWith(QLatin1String("Error: ")) && answer.text.size() > 7, qPrintable(answer.text));
        QVERIFY2(answer.isError && answer.hasFlag, tool);
    }
    // With no PowerShell to start, even the queue tool reports an error. A PowerShell that runs
    // and exits with 1 gives an empty queue instead, as the recorded outputs show.
    ToolAnswer answer = callTool(*client, QStringLiteral("get_print_queue"), args(R"({"printer_name": "Office"})"));
    QVERIFY2(answer.text.startsWith(QLatin1String("Error: ")), qPrintable(answer.text));
    QVERIFY(answer.isError);
    answer = callTool(*client, QStringLiteral("clear_print_queue"), args(R"({"printer_name": "Office"})"));
    QVERIFY2(answer.text.startsWith(QLatin1String("Error: ")), qPrintable(answer.text));
    QVERIFY(answer.isError);
    // The clipboard and log tools put the same failure into words of their own and leave the flag
    // unset, unlike the printer and security tools above.
    answer = callTool(*client, QStringLiteral("get_clipboard"), Json::object());
    QVERIFY2(answer.text.startsWith(QLatin1String("Error accessing clipboard: ")), qPrintable(answer.text));
    QVERIFY(!answer.hasFlag);
    answer = callTool(*client, QStringLiteral("get_os_logs"), Json::object());
    QVERIFY2(answer.text.startsWith(QLatin1String("Error retrieving logs: ")), qPrintable(answer.text));
    QVERIFY(!answer.hasFlag);
    // Here the reason is lost: a program that cannot be started reads the same as an ipconfig that
    // ran and failed.
    answer = callTool(*client, QStringLiteral("flush_dns"), Json::object());
    QCOMPARE(answer.text, QStringLiteral("Failed to flush DNS cache."));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::killProcessOnLinux()
{
    // A real child that would run for five minutes, so its early end can only come from the kill.
    // It belongs to the test and not to the server, which knows nothing but its process ID.
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    QVERIFY(sleeper.waitForStarted());
    auto client = connectLocal();
    Json kill = Json::object();
    kill["pid"] = sleeper.processId();
    ToolAnswer answer = callTool(*client, QStringLiteral("kill_process"), kill);
    QCOMPARE(answer.text, QStringLiteral("Process terminated."));
    QVERIFY(!answer.hasFlag);
    // Its end may already have been seen while the call was awaited.
    QTRY_COMPARE_WITH_TIMEOUT(sleeper.state(), QProcess::NotRunning, 5000);
    // A process ended by a signal counts as a crash to QProcess. Being no longer running also
    // means that QProcess has collected the child; until then a finished process still holds its
    // ID, and a second kill could succeed.
    QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);

    // Gone already: no flag, just the false answer.
    answer = callTool(*client, QStringLiteral("kill_process"), kill);
    QCOMPARE(answer.text, QStringLiteral("Failed to terminate process."));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());

    // 0 and -1 name the caller's group and every process to kill(1): never run.
    auto script = std::make_shared<FakeProcessScript>();
    // windowsServer() would choose the Windows forms, so the Posix server is put together by hand.
    // The fake runner makes it possible to pass IDs that must never reach a real kill.
    ZarnLocalPlatform platform;
    platform.systemInfo = std::make_shared<FakeSystemInfo>();
    platform.interpreter = CommandInterpreter(CommandInterpreter::Kind::Posix);
    platform.runnerFactory = FakeProcessRunner::factory(script);
    ZarnLocalServer posix({}, std::move(platform));
    // -4312 would mean the process group 4312 to kill(1), so the refusal covers negative numbers
    // in general and not only -1.
    for (const char* pid : {R"({"pid": 0})", R"({"pid": -1})", R"({"pid": -4312})"})
        QCOMPARE(answerOf(runTask(posix.killProcess(args(pid)))).text, QStringLiteral("Failed to terminate process."));
    // Checked before the valid call below, so the empty record shows that the three IDs were
    // refused without starting any process.
    QVERIFY(script->calls().empty());
    // Only the recorded command matters here, so the answer is not looked at.
    runTask(posix.killProcess(args(R"({"pid": 4312})")));
    QCOMPARE(script->calls().at(0).program, QStringLiteral("kill"));
    QCOMPARE(script->calls().at(0).arguments, (QStringList{"-KILL", "4312"}));
}

void TestZarnLocalServer::linuxProcessList()
{
    auto client = connectLocal();
    const ToolAnswer answer = callTool(*client, QStringLiteral("list_processes"), Json::object());
    QVERIFY2(answer.text.startsWith(QLatin1String("COMMAND ")), qPrintable(answer.text.left(200)));
    // The blanks on both sides keep the ID from matching inside a longer number. The test process
    // itself is certain to be running, so the list has to name it.
    QVERIFY(answer.text.contains(QStringLiteral(" %1 ").arg(QCoreApplication::applicationPid())));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestZarnLocalServer::internetCheckAndInterfaces()
{
    // The check host of the settings (here the hosts file's localhost) resolves.
    auto client = connectLocal();
    ToolAnswer answer = callTool(*client, QStringLiteral("check_internet"), Json::object());
    QCOMPARE(answer.text, QStringLiteral("Internet is accessible."));
    QVERIFY(!answer.hasFlag);

    answer = callTool(*client, QStringLiteral("list_network_interfaces"), Json::object());
    // With exceptions turned off, parse() marks bad text as discarded. is_object() is then false,
    // and the next check fails with the answer as its message.
    const Json map = Json::parse(answer.text.toStdString(), nullptr, false);
    QVERIFY2(map.is_object(), qPrintable(answer.text));
    // An empty map prints as {} even with indenting; otherwise the text opens with a line break
    // and two blanks before the first name.
    QVERIFY(map.empty() ? answer.text == QLatin1String("{}") : answer.text.startsWith(QLatin1String("{\n  \"")));
    for (const auto& [name, entry] : map.items()) {
        // {"addresses": is 13 characters long, so this checks that the addresses come before the
        // type in the entry.
        QCOMPARE(fromStd(Json(entry).dump()).left(13), QStringLiteral("{\"addresses\":"));
        for (const Json& address : entry["addresses"]) {
            const QHostAddress parsed(fromStd(address.get<std::string>()));
            // What interfaces exist depends on the machine, so only the rule is tested: the
            // entries can be read as addresses, and neither loopback nor link-local ones are among
            // them.
            QVERIFY(!parsed.isNull() && !parsed.isLoopback() && !parsed.isLinkLocal());
        }
    }
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());

    // A name that resolves to nothing: no connection.
    ZarnLocalPlatform platform;
    platform.systemInfo = std::make_shared<FakeSystemInfo>();
    platform.runnerFactory = FakeProcessRunner::factory(std::make_shared<FakeProcessScript>());
    platform.internetCheckHost = QString();
    ZarnLocalServer offline({}, std::move(platform));
    answer = answerOf(runTask(offline.checkInternet(Json::object())));
    QCOMPARE(answer.text, QStringLiteral("No internet connection detected."));
    QVERIFY(!answer.hasFlag);
    // The interfaces are asked from the same server first and then put into the expected prompt.
    // The whole prompt can be compared this way, as long as the machine's network does not change
    // between the two calls.
    const QString interfaces = answerOf(runTask(offline.listNetworkInterfaces(Json::object()))).text;
    // Being offline does not make the prompt fail. It becomes the word OFFLINE in the text, and
    // the interfaces are listed all the same.
    const McpGetPromptResult prompt = runTask(offline.networkFix(Json::object()));
    QCOMPARE(prompt.description, QStringLiteral("Network fixing context"));
    QCOMPARE(prompt.messages.size(), size_t(1));
    QCOMPARE(prompt.messages[0].content.text(),
             QStringLiteral("You are a Network Engineer. Help the user fix their connection.\n\nINTERNET CONNECTIVITY: OFFLINE\n\n"
                            "INTERFACES:\n%1\n\nINSTRUCTIONS:\n1. If OFFLINE, check if they have local IP addresses.\n"
                            "2. Suggest 'flush_dns' if they have an IP but no internet.\n"
                            "3. Suggest checking physical cables or Wi-Fi if no local IP is present.\n")
                 .arg(interfaces));
}

void TestZarnLocalServer::interfaceMap()
{
    // The entries cover mixed families, link-local addresses alone, no address, loopback alone and
    // a name that comes twice. Working on a given listing makes the result independent of the
    // machine.
    std::vector<InterfaceAddresses> listing{
        {QStringLiteral("Ethernet"),
         {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("192.168.1.20")), QHostAddress(QStringLiteral("2001:db8::5"))}},
        {QStringLiteral("Wi-Fi"), {QHostAddress(QStringLiteral("2001:db8::9")), QHostAddress(QStringLiteral("10.0.0.7"))}},
        {QStringLiteral("Autoconfig"), {QHostAddress(QStringLiteral("169.254.10.1"))}},
        {QStringLiteral("Down"), {}},
        {QStringLiteral("Loop"), {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1"))}},
        {QStringLiteral("Ethernet"), {QHostAddress(QStringLiteral("192.168.1.21"))}},
    };
    // The second "Ethernet" replaces the addresses of the first but keeps its place in front. The
    // type follows the first address kept, so "Wi-Fi" is IPv6 although an IPv4 address comes after
    // it. Interfaces whose addresses were all dropped stay in the map with an empty list and the
    // type "unknown".
    QCOMPARE(fromStd(NetworkManager::interfaceMap(listing).dump()),
             QStringLiteral(R"({"Ethernet":{"addresses":["192.168.1.21"],"type":"IPv4"},)"
                            R"("Wi-Fi":{"addresses":["2001:db8::9","10.0.0.7"],"type":"IPv6"},)"
                            R"("Autoconfig":{"addresses":[],"type":"unknown"},"Down":{"addresses":[],"type":"unknown"},)"
                            R"("Loop":{"addresses":[],"type":"unknown"}})"));
    // With an indent of 2 an empty map still prints as {} with no line break, which is the form
    // the tool shows when there are no interfaces.
    QCOMPARE(fromStd(NetworkManager::interfaceMap({}).dump(2)), QStringLiteral("{}"));
}

void TestZarnLocalServer::wrongArguments()
{
    auto client = connectLocal();
    // Arguments are not converted: the text "5" is no integer, and 2.5 is not rounded. Each pair
    // belongs to the text at the same index in the list below.
    const QList<QPair<const char*, const char*>> failing{
        {"list_directory", R"({})"},
        {"list_directory", R"({"path": 5})"},
        {"read_file_snippet", R"({"path": "/etc/hostname", "max_lines": "5"})"},
        {"read_file_snippet", R"({"path": "/etc/hostname", "max_lines": 2.5})"},
        {"search_files", R"({"directory": "/"})"},
        {"kill_process", R"({"pid": "12"})"},
        {"kill_process", R"({})"},
        {"get_os_logs", R"({"count": "many"})"},
        {"fetch_url", R"({"url": "http://x", "headers": []})"},
        {"fetch_url", R"({})"},
        {"execute_command", R"({"command": "true", "args": "x"})"},
        {"execute_command", R"({"command": "true", "workingDirectory": 1})"},
        {"write_file", R"({"path": "/tmp/x"})"},
    };
    // Must stay in step with the calls above, since the two lists are joined by index only. A new
    // call needs its text at the same place.
    const QStringList expected{
        "Tool execution error: The argument \"path\" is missing",
        "Tool execution error: The argument \"path\" must be text",
        "Tool execution error: The argument \"max_lines\" must be an integer",
        "Tool execution error: The argument \"max_lines\" must be an integer",
        "Tool execution error: The argument \"search_term\" is missing",
        "Tool execution error: The argument \"pid\" must be an integer",
        "Tool execution error: The argument \"pid\" is missing",
        "Tool execution error: The argument \"count\" must be an integer",
        "Tool execution error: The argument \"headers\" must be an object",
        "Tool execution error: The argument \"url\" is missing",
        "Tool execution error: The argument \"args\" must be a list",
        "Tool execution error: The argument \"workingDirectory\" must be text",
        "Tool execution error: The argument \"content\" is missing",
    };
    // These mistakes make the call itself fail, so failureOf() is used in place of an answer. The
    // prefix "Tool execution error" is part of the expected text.
    for (qsizetype i = 0; i < failing.size(); ++i)
        QCOMPARE(failureOf(client->callTool(QLatin1String(failing[i].first), args(failing[i].second))), expected[i]);

    // The queue tools answer with an error result instead.
    ToolAnswer answer = callTool(*client, QStringLiteral("get_print_queue"), Json::object());
    QCOMPARE(answer.text, QStringLiteral("Error: The argument \"printer_name\" is missing"));
    QVERIFY(answer.isError && answer.hasFlag);
    answer = callTool(*client, QStringLiteral("clear_print_queue"), args(R"({"printer_name": ["a"]})"));
    QCOMPARE(answer.text, QStringLiteral("Error: The argument \"printer_name\" must be text"));
    QVERIFY(answer.isError);
    runTask(client->disconnect());
}

void TestZarnLocalServer::printersFromRecordedOutputs()
{
    auto script = std::make_shared<FakeProcessScript>();
    auto server = windowsServer(script);
    // ConvertTo-Json writes a single object without a list around it, followed by a line end. This
    // is that form for a machine with one printer.
    const QByteArray one = R"({"Name":"HP LaserJet M404","PrinterStatus":0,"JobCount":2,"DriverName":"HP Universal Printing PCL 6"})"
                           "\r\n";
    // Each add() queues the result of one process run: exit code, standard output and, where
    // given, error output. Results are used up in the order they were added.
    script->add(0, one);
    ToolAnswer answer = answerOf(runTask(server->listPrinters(Json::object())));
    // The single object comes back inside a list and without the line end, so a reader of the
    // answer meets a list whether there is one printer or several.
    QCOMPARE(answer.text, QStringLiteral(R"([{"Name":"HP LaserJet M404","PrinterStatus":0,"JobCount":2,"DriverName":"HP Universal Printing PCL 6"}])"));
    QVERIFY(!answer.hasFlag);

    // Two printers already arrive as a list, which must not be wrapped a second time.
    script->add(0, R"([{"Name":"Microsoft Print to PDF","PrinterStatus":0,"JobCount":0,"DriverName":"Microsoft Print To PDF"},)"
                   R"({"Name":"Fax","PrinterStatus":0,"JobCount":0,"DriverName":"Microsoft Shared Fax Driver"}])"
                   "\r\n");
    answer = answerOf(runTask(server->listPrinters(Json::object())));
    QCOMPARE(answer.text, QStringLiteral(R"([{"Name":"Microsoft Print to PDF","PrinterStatus":0,"JobCount":0,"DriverName":"Microsoft Print To PDF"},)"
                                         R"({"Name":"Fax","PrinterStatus":0,"JobCount":0,"DriverName":"Microsoft Shared Fax Driver"}])"));

    // With no printers PowerShell writes nothing at all. Empty text is not JSON, so it has to
    // become an empty list rather than a parse error.
    script->add(0, "");
    QCOMPARE(answerOf(runTask(server->listPrinters(Json::object()))).text, QStringLiteral("[]"));

    const QByteArray spoolerDown = "Get-Printer : The spooler service is not reachable.\r\n";
    // An exit code of 1 with error output makes listing fail, and the error text is passed on
    // whole, with its line end.
    script->add(1, {}, spoolerDown);
    answer = answerOf(runTask(server->listPrinters(Json::object())));
    QCOMPARE(answer.text, QStringLiteral("Error: Exception: PowerShell Error: ") + QString::fromLatin1(spoolerDown));
    QVERIFY(answer.isError && answer.hasFlag);

    // A printer that does not exist: PowerShell fails, the queue is empty all the same.
    const QByteArray noPrinter = "Get-PrintJob : No printer named 'Nowhere' was found.\r\n";
    script->add(1, {}, noPrinter);
    answer = answerOf(runTask(server->getPrintQueue(args(R"({"printer_name": "Nowhere"})"))));
    QCOMPARE(answer.text, QStringLiteral("[]"));
    QVERIFY(!answer.hasFlag);

    // In JSON "\/" is just another way to write "/". The output is parsed and written again, so
    // the backslashes are gone from the answer.
    script->add(0, R"({"Id":4,"DocumentName":"report.pdf","JobStatus":"Printing","Owner":"u","SubmittedTime":"\/Date(1734170000000)\/"})");
    answer = answerOf(runTask(server->getPrintQueue(args(R"({"printer_name": "HP LaserJet M404"})"))));
    QCOMPARE(answer.text, QStringLiteral(R"([{"Id":4,"DocumentName":"report.pdf","JobStatus":"Printing","Owner":"u","SubmittedTime":"/Date(1734170000000)/"}])"));

    // The same PowerShell failure that gave an empty queue above is an error here: claiming a
    // cleared queue would be wrong when nothing was cleared.
    script->add(1, {}, noPrinter);
    answer = answerOf(runTask(server->clearPrintQueue(args(R"({"printer_name": "Nowhere"})"))));
    QCOMPARE(answer.text, QStringLiteral("Error: Exception: Failed to clear queue: ") + QString::fromLatin1(noPrinter));
    QVERIFY(answer.isError && answer.hasFlag);

    // No output and exit code 0 is the normal course for clearing, and the tool answers with a
    // fixed sentence.
    script->add(0, {});
    answer = answerOf(runTask(server->clearPrintQueue(args(R"({"printer_name": "HP LaserJet M404"})"))));
    QCOMPARE(answer.text, QStringLiteral("Print queue cleared."));
    QVERIFY(!answer.hasFlag);

    // A program that cannot be started is another kind of failure than an exit code. It reaches
    // the caller as an error, even from the queue tool that treats exit code 1 as an empty queue.
    script->addStartFailure(QStringLiteral("The system cannot find the file specified."));
    answer = answerOf(runTask(server->getPrintQueue(args(R"({"printer_name": "x"})"))));
    QCOMPARE(answer.text, QStringLiteral("Error: The system cannot find the file specified."));
    QVERIFY(answer.isError);

    const std::vector<ProcessRequest> calls = script->calls();
    // Four listings are calls 0 to 3, followed by two queue queries, two clearings and the query
    // whose start failed. The failed start is recorded too, which brings the count to nine.
    QCOMPARE(calls.size(), size_t(9));
    const QString list = QStringLiteral("Get-Printer | Select-Object Name, PrinterStatus, JobCount, DriverName | ConvertTo-Json -Compress");
    QCOMPARE(scriptOf(calls[0]), list);
    QCOMPARE(scriptOf(calls[3]), list);
    QCOMPARE(scriptOf(calls[4]), QStringLiteral("Get-PrintJob -PrinterName 'Nowhere' | Select-Object Id, DocumentName, JobStatus, Owner, "
                                                "SubmittedTime | ConvertTo-Json -Compress"));
    QCOMPARE(scriptOf(calls[6]), QStringLiteral("Get-PrintJob -PrinterName 'Nowhere' | Remove-PrintJob -Confirm:$false"));
    QCOMPARE(scriptOf(calls[7]), QStringLiteral("Get-PrintJob -PrinterName 'HP LaserJet M404' | Remove-PrintJob -Confirm:$false"));
    // The PowerShell calls set neither a working folder nor an environment of their own.
    for (const ProcessRequest& request : calls)
        QVERIFY(request.workingDirectory.isEmpty() && !request.environment);
}

void TestZarnLocalServer::printerNameStaysData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("literal");
    QTest::newRow("apostrophe") << "Bob's Printer" << "'Bob''s Printer'";
    // The final apostrophe is doubled and then the closing one follows, so three stand at the end.
    // With fewer, the literal would run on into the fixed text or end too soon.
    QTest::newRow("closing apostrophe ends") << "x'" << "'x'''";
    // PowerShell lets a typographic quote close a literal that an apostrophe opened. Doubling only
    // the ASCII sign would end this name after the "a".
    QTest::newRow("left single quote") << "a\u2018b" << "'a\u2018\u2018b'";
    QTest::newRow("right single quote") << "Bob\u2019s" << "'Bob\u2019\u2019s'";
    QTest::newRow("low single quote") << "\u201Ax" << "'\u201A\u201Ax'";
    QTest::newRow("reversed single quote") << "x\u201B" << "'x\u201B\u201B'";
    // Inside single quotes PowerShell expands neither variables nor subexpressions, so the dollar
    // sign stays as it is and nothing has to be added.
    QTest::newRow("variable") << "$env:USERNAME" << "'$env:USERNAME'";
    QTest::newRow("subexpression") << "$(Remove-Item C:\\x)" << "'$(Remove-Item C:\\x)'";
    QTest::newRow("statement end") << "a; Stop-Computer" << "'a; Stop-Computer'";
    QTest::newRow("double quote") << "HP \"Laser\"" << "'HP \"Laser\"'";
    // A backtick has no special meaning inside single quotes and does not protect the apostrophe
    // after it. The apostrophe must be doubled like any other, or "calc" would stand outside the
    // literal as a command.
    QTest::newRow("escape character") << "a`'; calc; '" << "'a`''; calc; '''";
    // An empty name still gives a complete literal, so the parameter has a value and does not
    // swallow the next word of the script.
    QTest::newRow("empty") << "" << "''";
}

void TestZarnLocalServer::printerNameStaysData()
{
    QFETCH(QString, name);
    QFETCH(QString, literal);
    QCOMPARE(PowerShell::quoted(name), literal);

    auto script = std::make_shared<FakeProcessScript>();
    auto server = windowsServer(script);
    Json arguments = Json::object();
    arguments["printer_name"] = toStd(name);
    // No results were queued and the answers are not looked at: only the scripts that the two
    // calls would have run are of interest.
    runTask(server->getPrintQueue(arguments));
    runTask(server->clearPrintQueue(arguments));
    const QString prefix = QStringLiteral("Get-PrintJob -PrinterName ");
    // Listed in the order of the two calls above, so index 0 is the queue query and index 1 the
    // clearing.
    const QStringList suffixes{QStringLiteral(" | Select-Object Id, DocumentName, JobStatus, Owner, SubmittedTime | ConvertTo-Json -Compress"),
                               QStringLiteral(" | Remove-PrintJob -Confirm:$false")};
    for (int i = 0; i < 2; ++i) {
        const QString text = scriptOf(script->calls().at(i));
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        // Read as PowerShell reads it: the literal is the whole name and ends where the fixed text resumes.
        const auto [value, end] = readPsLiteral(text, prefix.size());
        // Compares the name as PowerShell would read it, not the quoted text. This would also
        // catch a mistake in the expected literals of the table.
        QCOMPARE(value, name);
        // What follows the literal must be the fixed rest of the script and nothing else. If part
        // of a name had ended up outside the quotes, it would stand in front of this rest.
        QCOMPARE(text.mid(end), suffixes[i]);
    }
}

void TestZarnLocalServer::securityFromRecordedOutputs()
{
    auto script = std::make_shared<FakeProcessScript>();
    auto server = windowsServer(script);
    // The profiles are already a list and come back unchanged but for the line end. A disabled
    // profile is a finding in the data, not an error of the tool.
    script->add(0, R"([{"Name":"Domain","Enabled":true},{"Name":"Private","Enabled":true},{"Name":"Public","Enabled":false}])"
                   "\r\n");
    ToolAnswer answer = answerOf(runTask(server->checkFirewall(Json::object())));
    QCOMPARE(answer.text, QStringLiteral(R"([{"Name":"Domain","Enabled":true},{"Name":"Private","Enabled":true},{"Name":"Public","Enabled":false}])"));
    QVERIFY(!answer.hasFlag);

    // As with the printers, a single object is put into a list.
    script->add(0, R"({"Name":"Domain","Enabled":true})");
    QCOMPARE(answerOf(runTask(server->checkFirewall(Json::object()))).text, QStringLiteral(R"([{"Name":"Domain","Enabled":true}])"));

    script->add(0, R"({"AMServiceEnabled":true,"RealTimeProtectionEnabled":true,"AntivirusSignatureLastUpdated":"\/Date(1734100000000)\/"})"
                   "\r\n");
    answer = answerOf(runTask(server->checkAntivirus(Json::object())));
    QCOMPARE(answer.text,
             QStringLiteral(R"([{"AMServiceEnabled":true,"RealTimeProtectionEnabled":true,"AntivirusSignatureLastUpdated":"/Date(1734100000000)/"}])"));

    const QByteArray noDefender = "Get-MpComputerStatus : The term 'Get-MpComputerStatus' is not recognized as the name of a cmdlet.\r\n";
    // On a machine without Defender the cmdlet is unknown. The tool reports that as an error
    // instead of an empty list, which could be read as "no antivirus".
    script->add(1, {}, noDefender);
    answer = answerOf(runTask(server->checkAntivirus(Json::object())));
    QCOMPARE(answer.text, QStringLiteral("Error: Exception: PowerShell Error: ") + QString::fromLatin1(noDefender));
    QVERIFY(answer.isError && answer.hasFlag);

    // Here the "[]" is written by the script itself, in the else branch checked below, so having
    // no updates is ordinary JSON output.
    script->add(0, "[]\r\n");
    QCOMPARE(answerOf(runTask(server->checkPendingUpdates(Json::object()))).text, QStringLiteral("[]"));
    script->add(0, R"({"Title":"2024-12 Cumulative Update","MsrcSeverity":"Critical"})");
    QCOMPARE(answerOf(runTask(server->checkPendingUpdates(Json::object()))).text,
             QStringLiteral(R"([{"Title":"2024-12 Cumulative Update","MsrcSeverity":"Critical"}])"));

    const std::vector<ProcessRequest> calls = script->calls();
    // Two calls for each of the three tools, which puts the first call of each at index 0, 2 and
    // 4.
    QCOMPARE(calls.size(), size_t(6));
    QCOMPARE(scriptOf(calls[0]), QStringLiteral("Get-NetFirewallProfile | Select-Object Name, Enabled | ConvertTo-Json -Compress"));
    QCOMPARE(scriptOf(calls[2]), QStringLiteral("Get-MpComputerStatus | Select-Object AMServiceEnabled, RealTimeProtectionEnabled, "
                                                "AntivirusSignatureLastUpdated | ConvertTo-Json -Compress"));
    // The script has several lines but is passed as one argument. scriptOf() would give its marked
    // text if it had been split.
    QCOMPARE(scriptOf(calls[4]), QStringLiteral("$Session = New-Object -ComObject Microsoft.Update.Session\n"
                                                "$Searcher = $Session.CreateUpdateSearcher()\n"
                                                "$Result = $Searcher.Search(\"IsInstalled=0 and Type='Software'\")\n"
                                                "$Updates = $Result.Updates | Select-Object Title, MsrcSeverity\n"
                                                "if ($Updates) { $Updates | ConvertTo-Json -Compress } else { \"[]\" }\n"));
}

void TestZarnLocalServer::systemToolsFromRecordedOutputs()
{
    auto script = std::make_shared<FakeProcessScript>();
    auto server = windowsServer(script);
    const QByteArray logs = R"([{"TimeGenerated":"\/Date(1734170000000)\/","Source":"Service Control Manager","Message":"started"}])"
                            "\r\n";
    script->add(0, logs);
    ToolAnswer answer = answerOf(runTask(server->getOsLogs(Json::object())));
    // Unlike the printer and security tools, the log tool gives the output as it came: "\/" keeps
    // its backslash and the line end stays.
    QCOMPARE(answer.text, QString::fromLatin1(logs));
    QVERIFY(!answer.hasFlag);
    // A PowerShell error gives PowerShell's (empty) output.
    script->add(1, {}, "Get-EventLog : Requested registry access is not allowed.\r\n");
    QCOMPARE(answerOf(runTask(server->getOsLogs(args(R"({"count": 5})")))).text, QString());

    // The exit code is 1 and yet the text is given: the clipboard tool goes by the output alone.
    // Blanks and line ends around the copied text are removed.
    script->add(1, "  copied text \r\n");
    answer = answerOf(runTask(server->getClipboard(Json::object())));
    QCOMPARE(answer.text, QStringLiteral("copied text"));
    QVERIFY(!answer.hasFlag);
    // Only a failure to start PowerShell gives the clipboard's error text.
    script->addStartFailure(QStringLiteral("The system cannot find the file specified."));
    QCOMPARE(answerOf(runTask(server->getClipboard(Json::object()))).text,
             QStringLiteral("Error accessing clipboard: The system cannot find the file specified."));

    script->add(0, "SUCCESS: The process with PID 4312 has been terminated.\r\n");
    QCOMPARE(answerOf(runTask(server->killProcess(args(R"({"pid": 4312})")))).text, QStringLiteral("Process terminated."));
    // taskkill's own message is not passed on. An unknown process ID gives the same plain sentence
    // on Windows as on Linux.
    script->add(128, {}, "ERROR: The process \"99999\" not found.\r\n");
    answer = answerOf(runTask(server->killProcess(args(R"({"pid": 99999})"))));
    QCOMPARE(answer.text, QStringLiteral("Failed to terminate process."));
    QVERIFY(!answer.hasFlag);

    script->add(0, "\r\nWindows IP Configuration\r\n\r\nSuccessfully flushed the DNS Resolver Cache.\r\n");
    QCOMPARE(answerOf(runTask(server->flushDns(Json::object()))).text, QStringLiteral("DNS cache flushed."));
    script->add(1, "\r\nWindows IP Configuration\r\n\r\nCould not flush the DNS Resolver Cache: Function failed during execution.\r\n");
    QCOMPARE(answerOf(runTask(server->flushDns(Json::object()))).text, QStringLiteral("Failed to flush DNS cache."));

    const QByteArray tasklist =
        "\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n"
        "========================= ======== ================ =========== ============\r\n"
        "explorer.exe                  4312 Console                    1    112,420 K\r\n";
    // Exit code 1 and a warning on the error stream are both set on purpose. Neither changes the
    // answer, which is the standard output with its layout kept.
    script->add(1, tasklist, "warning\r\n");
    answer = answerOf(runTask(server->listProcesses(Json::object())));
    QCOMPARE(answer.text, QString::fromLatin1(tasklist));
    QVERIFY(!answer.hasFlag);

    script->add(1, {}, "'frob' is not recognized as an internal or external command,\r\noperable program or batch file.\r\n");
    answer = answerOf(runTask(server->executeCommand(args(R"({"command": "frob", "args": ["/x"], "workingDirectory": "C:\\"})"))));
    // The error output keeps its own line ends, and one more \n closes the section, hence "\r\n\n"
    // at the end.
    QCOMPARE(answer.text, QStringLiteral("STDERR:\n'frob' is not recognized as an internal or external command,\r\noperable program or batch file.\r\n\n"));
    QVERIFY(!answer.hasFlag);

    const std::vector<ProcessRequest> calls = script->calls();
    // The order is two log reads, two clipboard reads, two kills, two flushes, the process list
    // and the command. The failed start of the second clipboard read is counted as call 3.
    QCOMPARE(calls.size(), size_t(10));
    // No count was given in the first call, so the default of 50 stands in the script; the second
    // call puts its 5 in the same place.
    QCOMPARE(scriptOf(calls[0]),
             QStringLiteral("Get-EventLog -LogName System -Newest 50 | Select-Object TimeGenerated, Source, Message | ConvertTo-Json -Compress"));
    QCOMPARE(scriptOf(calls[1]),
             QStringLiteral("Get-EventLog -LogName System -Newest 5 | Select-Object TimeGenerated, Source, Message | ConvertTo-Json -Compress"));
    QCOMPARE(scriptOf(calls[2]), QStringLiteral("Get-Clipboard"));
    QCOMPARE(calls[4].program, QStringLiteral("taskkill"));
    QCOMPARE(calls[4].arguments, (QStringList{"/PID", "4312", "/F"}));
    QCOMPARE(calls[6].program, QStringLiteral("ipconfig"));
    QCOMPARE(calls[6].arguments, QStringList{QStringLiteral("/flushdns")});
    QCOMPARE(calls[8].program, QStringLiteral("cmd.exe"));
    // The process list goes through the interpreter as a command, while taskkill and ipconfig
    // above are started directly.
    QCOMPARE(calls[8].arguments, (QStringList{"/c", "tasklist"}));
    QCOMPARE(calls[9].program, QStringLiteral("cmd.exe"));
    // The argument "/x" stays an element of its own and is not joined to the command text.
    QCOMPARE(calls[9].arguments, (QStringList{"/c", "frob", "/x"}));
    QCOMPARE(calls[9].workingDirectory, QStringLiteral("C:\\"));
}

void TestZarnLocalServer::promptsFromRecordedOutputs()
{
    auto script = std::make_shared<FakeProcessScript>();
    auto server = windowsServer(script);
    // One recorded output is enough, since this prompt runs the printer listing and nothing else.
    // The single object appears in the prompt as a list, just as the tool gives it.
    script->add(0, R"({"Name":"Office","PrinterStatus":7,"JobCount":3,"DriverName":"Generic"})");
    McpGetPromptResult prompt = runTask(server->printerDiagnose(Json::object()));
    QCOMPARE(prompt.description, QStringLiteral("Printer diagnostic context"));
    QCOMPARE(prompt.messages.size(), size_t(1));
    QCOMPARE(prompt.messages[0].role, QStringLiteral("user"));
    QCOMPARE(prompt.messages[0].content.text(),
             QStringLiteral("Analyze the printer status and help the user resolve issues:\n\nPrinters:\n"
                            R"([{"Name":"Office","PrinterStatus":7,"JobCount":3,"DriverName":"Generic"}])"));

    // The two results are used in the order added, so the firewall output has to be queued before
    // the antivirus output. Swapped, each would appear under the other's heading.
    script->add(0, R"([{"Name":"Domain","Enabled":true},{"Name":"Public","Enabled":false}])");
    script->add(0, R"({"AMServiceEnabled":true,"RealTimeProtectionEnabled":false})");
    prompt = runTask(server->securityAudit(Json::object()));
    QCOMPARE(prompt.description, QStringLiteral("Security audit context"));
    QCOMPARE(prompt.messages[0].content.text(),
             QStringLiteral("You are a Cyber Security Expert. I have run a quick audit of the local machine.\n\nFIREWALL STATUS:\n"
                            R"([{"Name":"Domain","Enabled":true},{"Name":"Public","Enabled":false}])"
                            "\n\nANTIVIRUS STATUS:\n"
                            R"([{"AMServiceEnabled":true,"RealTimeProtectionEnabled":false}])"
                            "\n\nINSTRUCTIONS:\n1. If Firewall is disabled, WARN the user immediately.\n"
                            "2. If Antivirus is disabled, tell them to enable Windows Defender or check their settings.\n"
                            "3. If everything is True/Enabled, give them a \"Green Shield\" emoji and reassure them.\n"));

    // One failing step fails the whole prompt.
    script->add(1, {}, "Access denied\r\n");
    QCOMPARE(failureOf(server->securityAudit(Json::object())), QStringLiteral("Exception: PowerShell Error: Access denied\r\n"));
    // The last recorded call is still the firewall script, so after that failure the antivirus
    // query was not even started.
    QCOMPARE(scriptOf(script->calls().back()), WindowsSecurityManager::firewallScript());
}

void TestZarnLocalServer::promptsOverTheWorker()
{
    auto client = connectLocal();
    // No PowerShell here: the printer prompt fails as a whole.
    const QString failure = failureOf(client->getPrompt(QStringLiteral("printer_diagnose"), Json::object()));
    // Over the connection the failure gets the prefix "Prompt execution error", which the direct
    // call in promptsFromRecordedOutputs() does not have.
    QVERIFY2(failure.startsWith(QLatin1String("Prompt execution error: ")), qPrintable(failure));
    const McpGetPromptResult tuneup = runTask(client->getPrompt(QStringLiteral("system_tuneup"), Json::object()));
    QVERIFY(tuneup.messages.at(0).content.text().startsWith(QLatin1String("Identify bottlenecks in the system:\n\nHealth Metrics:\n{\n")));
    const McpGetPromptResult network = runTask(client->getPrompt(QStringLiteral("network_fix"), Json::object()));
    // ONLINE is certain here because initTestCase() set the check host to localhost. The result
    // does not depend on the machine being connected.
    QVERIFY(network.messages.at(0).content.text().contains(QLatin1String("\nINTERNET CONNECTIVITY: ONLINE\n")));
    runTask(client->disconnect());
}

void TestZarnLocalServer::commandKilledWhenConnectionCloses()
{
    QTemporaryDir dir;
    // The file serves as a signal as well as a message: once it exists, the command is running and
    // the process ID can be read.
    const QString sleepPid = dir.path() + QStringLiteral("/sleep");
    auto client = connectLocal();
    Json command = Json::object();
    // The shell starts sleep in the background, writes its ID ($!) and then waits. The ID goes to
    // a temporary name first and is renamed, so the file never appears half written. The sleeper
    // is a child of the shell, so ending the shell alone would leave it running.
    command["command"] = toStd(QStringLiteral("sleep 300 & echo $! > %1.tmp; mv %1.tmp %1; wait").arg(sleepPid));
    // The call is started but not awaited, since it would not finish for 300 seconds. The task is
    // kept so that its failure can be collected after the disconnect.
    auto pending = client->callTool(QStringLiteral("execute_command"), command);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sleepPid), 10000);
    const qint64 sleeper = readPid(sleepPid);
    // Shows that the sleeper was alive before the disconnect; without this, a command that never
    // ran would pass the last check.
    QVERIFY(sleeper > 0 && processAlive(sleeper));

    runTask(client->disconnect());
    // A pending call must end with a failure when the connection closes, and within 10 seconds,
    // instead of waiting forever. "<no failure>" stands for a call that succeeded.
    const QString outcome = failureOf(std::move(pending), 10000);
    QVERIFY2(outcome != QLatin1String("<no failure>"), qPrintable(outcome));
    // The sleeper may take a moment to vanish after disconnect() is done, so its end is awaited
    // for up to 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(sleeper), 5000);
}

#endif

QTEST_GUILESS_MAIN(TestZarnLocalServer)
#include "test_zarn_local_server.moc"
