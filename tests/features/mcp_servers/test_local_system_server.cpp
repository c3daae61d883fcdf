// The local system server: its listing over the worker, folder trees, commands and children on
// Linux, fetch against a loopback server, and the Windows tool forms from recorded outputs.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/services/environment_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/mcp_server_registry.h"
#include "core/services/service_locator.h"
#include "features/mcp_servers/local_system/local_system_server.h"
#include "platform/linux_process_runner.h"
#include "fake_process_runner.h"
#include "file_access_override.h"
#include "mcp_test_support.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

// Exercises LocalSystemServer in two ways. Most tests reach it through an McpClient and an
// IsolateTransport worker, so arguments and answers cross the real protocol and commands run on
// the Linux host. The Windows forms, ping checks and resource figures instead call a server on the
// test's own thread, built with fake system facts and a scripted process runner.
// LinuxProcessRunner and LinuxSystemInfo are also tested directly. The built-in servers must be
// registered before a client can connect, and cleanup waits after each test for its workers to
// end.
Json args(const char* text) { return Json::parse(text); }

// Returns 0 both when the file cannot be opened and when its text is not a number, so a result
// above 0 means that a process id was really read.
qint64 readPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// Existing content is replaced, which linuxSystemFacts relies on when it writes its file a second
// time. A failed check returns from this helper alone: the test is marked as failed but its caller
// carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TestLocalSystemServer : public QObject {
    Q_OBJECT

    std::unique_ptr<McpClient> connect(McpEntryPoint entryPoint, QMap<QString, QString> environment = {})
    {
        auto transport = std::make_unique<IsolateTransport>(std::move(entryPoint), std::move(environment));
        // The transport is started before the client takes ownership of it. After the second wait
        // the client is connected and can be used for calls at once.
        runTask(transport->start());
        auto client = std::make_unique<McpClient>();
        runTask(client->connect(std::move(transport)));
        return client;
    }

    std::unique_ptr<McpClient> connectLocal(QMap<QString, QString> environment = {})
    {
        // The lookup result is dereferenced directly, so the name must already be registered,
        // which initTestCase takes care of.
        return connect(*McpServerRegistry::getEntryPoint(QStringLiteral("zarn-local-system")), std::move(environment));
    }


    // A server on the test's thread with Windows facts and recorded tool outputs.
    std::unique_ptr<LocalSystemServer> windowsServer(std::shared_ptr<FakeProcessScript> script,
                                                     std::shared_ptr<FakeSystemInfo> info = std::make_shared<FakeSystemInfo>())
    {
        LocalSystemPlatform platform;
        platform.systemInfo = std::move(info);
        // Selects the Windows command lines whatever the host is, which is how cmd.exe and
        // tasklist requests can be checked on Linux.
        platform.interpreter = CommandInterpreter(CommandInterpreter::Kind::Windows);
        // The script is shared with the caller, which can queue answers and read the recorded
        // requests after the server has been built.
        platform.runnerFactory = FakeProcessRunner::factory(std::move(script));
        return std::make_unique<LocalSystemServer>(QMap<QString, QString>{}, std::move(platform));
    }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        registerBuiltInServers();
    }
    // Qt Test runs this after every test function and data row, so a worker that fails to stop is
    // reported against the test that started it.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000); }

    void listsToolsPromptsAndNoResources();
    void platformInfo();
    void folderTrees();
    void unreadableFolder();
    void readAndWriteFiles();
    void executeCommandOnLinux_data();
    void executeCommandOnLinux();
    void linuxProcessList();
    void fetchUrl();
    void wrongArgumentTypes();
    void prompts();
    void windowsToolsFromRecordedOutputs();
    void pingRefusesOptions_data();
    void pingRefusesOptions();
    void systemResources();
    void linuxSystemFacts();
    void commandKilledWhenConnectionCloses();
    void runnerKillsTheWholeGroup();
    void outputsAreBounded();
    void commandStoppedAtItsTimeOut();
};

#ifndef Q_MOC_RUN

void TestLocalSystemServer::listsToolsPromptsAndNoResources()
{
    auto client = connectLocal();
    QCOMPARE(client->serverInfo()->name, QStringLiteral("zarn-local-system"));
    QCOMPARE(client->serverInfo()->version, QStringLiteral("1.0.0"));
    const auto tools = runTask(client->listTools());
    QStringList names;
    for (const McpTool& tool : tools)
        names << tool.name;
    QCOMPARE(names, (QStringList{"get_platform_info", "list_directory", "fetch_url", "execute_command", "read_file",
                                 "write_file", "search_files", "list_processes", "get_system_resources", "net_ping"}));
    // The schemas are compared as dumped text, so the order of the keys counts, not just their
    // content.
    QCOMPARE(fromStd(tools[0].inputSchema.dump()), QStringLiteral(R"({"type":"object","properties":{}})"));
    QCOMPARE(fromStd(tools[2].inputSchema.dump()),
             QStringLiteral(R"({"type":"object","properties":{"url":{"type":"string","description":"The URL to fetch"},)"
                            R"("headers":{"type":"object","description":"Optional HTTP headers","additionalProperties":{"type":"string"}}},)"
                            R"("required":["url"]})"));
    // Only "command" is required. executeCommandOnLinux depends on that, since most of its rows
    // leave out the arguments and the folder.
    QCOMPARE(fromStd(tools[3].inputSchema.dump()),
             QStringLiteral(R"({"type":"object","properties":{"command":{"type":"string","description":"The command to execute"},)"
                            R"("args":{"type":"array","items":{"type":"string"},"description":"Arguments for the command"},)"
                            R"("workingDirectory":{"type":"string","description":"Working directory for execution"}},)"
                            R"("required":["command"]})"));
    // The middle piece needs the raw string delimiter j because its text contains a closing
    // parenthesis followed by a quote, after "case-insensitive", which would end a plain raw
    // string there.
    QCOMPARE(fromStd(tools[6].inputSchema.dump()),
             QStringLiteral(R"({"type":"object","properties":{"path":{"type":"string","description":"Root directory to search in"},)"
                            R"j("pattern":{"type":"string","description":"Substring to match in filename (case-insensitive)"}},)j"
                            R"("required":["path","pattern"]})"));
    QCOMPARE(tools[5].description, QStringLiteral("Write text to a file (Overwrite). Be careful with this tool."));
    const auto prompts = runTask(client->listPrompts());
    QCOMPARE(prompts.size(), size_t(2));
    QCOMPARE(prompts[0].name, QStringLiteral("diagnose_error"));
    QCOMPARE(prompts[0].arguments.size(), size_t(1));
    QCOMPARE(prompts[0].arguments[0].name, QStringLiteral("error_context"));
    // Being optional, the argument may be left out, and the prompt then fills in a fallback text,
    // as prompts() checks.
    QVERIFY(!prompts[0].arguments[0].required);
    QCOMPARE(prompts[1].name, QStringLiteral("summarize_system"));
    QVERIFY(runTask(client->listResources()).empty());
    runTask(client->disconnect());
}

void TestLocalSystemServer::platformInfo()
{
    // The environment given to the transport stands in for the user's real folders, so the roots
    // in the answer are known in advance.
    auto client = connectLocal({{QStringLiteral("APP_DOCUMENTS"), QStringLiteral("/home/u/Documents")}});
    const ToolAnswer answer = callTool(*client, QStringLiteral("get_platform_info"), Json::object());
    const QStringList lines = answer.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Platform: linux"));
    QVERIFY(lines.value(1).startsWith(QLatin1String("Version: ")));
    QCOMPARE(lines.value(2), QStringLiteral("Qt Version: %1").arg(QLatin1String(qVersion())));
    // The worker is a thread of this process, so it reports the same current directory as the
    // test.
    QCOMPARE(lines.value(3), QStringLiteral("Current Directory: %1").arg(QDir::currentPath()));
    // No downloads folder: only the documents line under the roots.
    QCOMPARE(lines.mid(4), (QStringList{"", "Available Roots:", "Documents: /home/u/Documents", ""}));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());

    // The first connection is closed before the client is replaced. This second one adds a
    // downloads folder and expects it after the documents line.
    client = connectLocal({{QStringLiteral("APP_DOCUMENTS"), QStringLiteral("/d")}, {QStringLiteral("DOWNLOADS"), QStringLiteral("/dl")}});
    QVERIFY(callTool(*client, QStringLiteral("get_platform_info"), Json::object())
                .text.endsWith(QLatin1String("Available Roots:\nDocuments: /d\nDownloads: /dl\n")));
    runTask(client->disconnect());
}

void TestLocalSystemServer::folderTrees()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("a/b")));
    // Even numbers go to a/b and odd ones to a, 40 files each. The limit of 50 is more than either
    // folder holds, so a full result needs matches from both levels.
    for (int i = 0; i < 80; ++i)
        writeFile(QStringLiteral("%1/%2/Match_%3.txt").arg(root, i % 2 ? QStringLiteral("a") : QStringLiteral("a/b")).arg(i), "x");
    writeFile(root + QStringLiteral("/plain.txt"), "x");
    // The first link points at a file that does not exist and the second at a folder that does, so
    // both the search and the listing meet each kind of link.
    QVERIFY(QFile::link(root + QStringLiteral("/missing"), root + QStringLiteral("/dangling")));
    QVERIFY(QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/linked")));
    auto client = connectLocal();

    Json search = Json::object();
    search["path"] = toStd(root);
    // Upper case on purpose: the files are called "Match_", so they are found only if case is
    // ignored.
    search["pattern"] = "MATCH";
    ToolAnswer answer = callTool(*client, QStringLiteral("search_files"), search);
    const QStringList found = answer.text.split(QLatin1Char('\n'));
    // 80 files match, so reaching exactly this size shows that the search stops at its limit.
    QCOMPARE(found.size(), LocalSystemServer::kSearchLimit);
    // Only through real folders: nothing is found twice by way of the link.
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), 50);
    QVERIFY(found.first().startsWith(root + QLatin1String("/a/")));
    QVERIFY(!answer.hasFlag);

    search["pattern"] = "REPORT";
    answer = callTool(*client, QStringLiteral("search_files"), search);
    // The message quotes the pattern in lower case although "REPORT" was sent. Finding nothing is
    // an ordinary answer without an error flag, unlike the missing folder below.
    QCOMPARE(answer.text, QStringLiteral("No files found matching \"report\" in %1").arg(root));
    QVERIFY(!answer.hasFlag);

    search["path"] = toStd(root + QStringLiteral("/nope"));
    answer = callTool(*client, QStringLiteral("search_files"), search);
    QCOMPARE(answer.text, QStringLiteral("Error: Directory not found at %1/nope").arg(root));
    QVERIFY(answer.isError);

    Json list = Json::object();
    list["path"] = toStd(root);
    answer = callTool(*client, QStringLiteral("list_directory"), list);
    // The heading and the empty piece after the final line break are taken off first. The rest is
    // sorted because the order of directory entries depends on the file system.
    QStringList lines = answer.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.takeFirst(), QStringLiteral("Contents of %1:").arg(root));
    QCOMPARE(lines.takeLast(), QString());
    lines.sort();
    // The listing looks through links: the one to a folder counts as a folder, while the dangling
    // one is still listed, as a file.
    QCOMPARE(lines, (QStringList{"[DIR] a", "[DIR] linked", "[FILE] dangling", "[FILE] plain.txt"}));
    QVERIFY(!answer.hasFlag);

    list["path"] = toStd(root + QStringLiteral("/plain.txt"));
    answer = callTool(*client, QStringLiteral("list_directory"), list);
    // An existing file is no directory, so it gets the same answer as a missing path.
    QCOMPARE(answer.text, QStringLiteral("Directory not found: %1/plain.txt").arg(root));
    QVERIFY(answer.isError && answer.hasFlag);
    runTask(client->disconnect());
}

void TestLocalSystemServer::unreadableFolder()
{
    QTemporaryDir dir;
    const QString locked = dir.path() + QStringLiteral("/locked");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("locked/inner")));
    writeFile(dir.path() + QStringLiteral("/found.txt"), "x");
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Gives the rights back so that the temporary folder can be removed. Locals are destroyed in
    // reverse order, so this guard runs before the destructor of dir.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
    // The worker thread starts from this one and so inherits the lowered rights.
    DropFileAccessOverride asUser;
    // Checked after the rights were dropped, because a process that can still read the folder
    // would never see the errors expected below.
    if (!DropFileAccessOverride::unreadable(locked))
        QSKIP("this process reads folders of mode 000");
    auto client = connectLocal();
    Json search = Json::object();
    search["path"] = toStd(dir.path());
    search["pattern"] = "found";
    const ToolAnswer answer = callTool(*client, QStringLiteral("search_files"), search);
    // One unreadable folder fails the whole search: found.txt matches and lies right beside it,
    // yet the answer holds just the error with the folder's path.
    QCOMPARE(answer.text, QStringLiteral("Error searching files: Cannot open directory %1: Permission denied").arg(locked));
    QVERIFY(answer.isError);

    Json list = Json::object();
    list["path"] = toStd(locked);
    // The listing reports the same cause behind its own prefix.
    QCOMPARE(callTool(*client, QStringLiteral("list_directory"), list).text,
             QStringLiteral("Error listing directory: Cannot open directory %1: Permission denied").arg(locked));
    runTask(client->disconnect());
}

void TestLocalSystemServer::readAndWriteFiles()
{
    QTemporaryDir dir;
    const QString good = dir.path() + QStringLiteral("/good.txt");
    const QString bad = dir.path() + QStringLiteral("/bad.txt");
    writeFile(good, "h\xC3\xA9llo\n");
    // C3 opens a two-byte UTF-8 sequence, but 28 cannot continue one. The letters abc occupy bytes
    // 0 to 2, so the broken sequence starts at byte 3, the number given in the error.
    writeFile(bad, "abc\xC3\x28 rest");
    auto client = connectLocal();
    Json read = Json::object();
    read["path"] = toStd(good);
    ToolAnswer answer = callTool(*client, QStringLiteral("read_file"), read);
    QCOMPARE(answer.text, QStringLiteral("h\u00e9llo\n"));
    QVERIFY(!answer.hasFlag);

    read["path"] = toStd(bad);
    answer = callTool(*client, QStringLiteral("read_file"), read);
    QCOMPARE(answer.text, QStringLiteral("Error reading file: Invalid UTF-8 data at byte 3"));
    QVERIFY(answer.isError);

    read["path"] = toStd(dir.path());
    // A folder is reported as a missing file, just as list_directory reports a file as a missing
    // directory.
    QCOMPARE(callTool(*client, QStringLiteral("read_file"), read).text, QStringLiteral("Error: File not found at %1").arg(dir.path()));
    read["path"] = 7;
    answer = callTool(*client, QStringLiteral("read_file"), read);
    // A wrong type comes back as an error result from the tool itself here. For some other tools
    // it fails the whole call, as wrongArgumentTypes shows.
    QCOMPARE(answer.text, QStringLiteral("Error reading file: The argument \"path\" must be text"));
    QVERIFY(answer.isError);

    Json write = Json::object();
    write["path"] = toStd(good);
    write["content"] = "new \u00e9";
    answer = callTool(*client, QStringLiteral("write_file"), write);
    QCOMPARE(answer.text, QStringLiteral("Successfully wrote to %1").arg(good));
    QVERIFY(!answer.hasFlag);
    QFile written(good);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The old text took 7 bytes and the new one takes 6, with the accented letter stored as C3 A9.
    // An exact match therefore also proves that nothing of the old file is left at the end.
    QCOMPARE(written.readAll(), QByteArray("new \xC3\xA9"));

    // Missing folders are not created.
    write["path"] = toStd(dir.path() + QStringLiteral("/no/such.txt"));
    answer = callTool(*client, QStringLiteral("write_file"), write);
    // Just the prefix is fixed. What follows is the reason for the failure, which the test leaves
    // open.
    QVERIFY2(answer.text.startsWith(QLatin1String("Error writing file: ")), qPrintable(answer.text));
    QVERIFY(answer.isError);
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/no")));
    runTask(client->disconnect());
}

void TestLocalSystemServer::executeCommandOnLinux_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("isError");
    // The output already ends in a line break and the answer adds one more, which gives the blank
    // line. The error state follows the exit code: the "both streams" row writes to stderr as well
    // but exits with 0 and is no error.
    QTest::newRow("stderr only, failing") << R"({"command": "echo oops >&2; exit 3"})" << "STDERR:\noops\n\n" << true;
    QTest::newRow("silent success") << R"({"command": "true"})" << "Command completed with exit code 0 (No output).\n" << false;
    // An empty argument list is accepted, and the exit code is shown even though there is no
    // output.
    QTest::newRow("silent failure") << R"({"command": "exit 4", "args": []})" << "Command completed with exit code 4 (No output).\n" << true;
    QTest::newRow("both streams") << R"({"command": "echo out; echo err >&2"})" << "STDOUT:\nout\n\nSTDERR:\nerr\n\n" << false;
    // Each argument stays one word: the shell does not read it again.
    QTest::newRow("arguments") << R"({"command": "printf '%s|'", "args": ["a b", "$HOME", ";true"]})" << "STDOUT:\na b|$HOME|;true|\n" << false;
    QTest::newRow("working folder") << R"({"command": "pwd", "workingDirectory": "/"})" << "STDOUT:\n/\n\n" << false;
    QTest::newRow("argument not text") << R"({"command": "echo", "args": [1]})"
                                       << "Error executing command: Every element of \"args\" must be text" << true;
}

void TestLocalSystemServer::executeCommandOnLinux()
{
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    QFETCH(bool, isError);
    auto client = connectLocal();
    const ToolAnswer answer = callTool(*client, QStringLiteral("execute_command"), Json::parse(arguments.toStdString()));
    QCOMPARE(answer.text, expected);
    QCOMPARE(answer.isError, isError);
    // This tool sends the error flag on success too, set to false, where read_file and
    // list_directory leave it out.
    QVERIFY(answer.hasFlag);
    runTask(client->disconnect());
}

void TestLocalSystemServer::linuxProcessList()
{
    auto client = connectLocal();
    const ToolAnswer answer = callTool(*client, QStringLiteral("list_processes"), Json::object());
    QVERIFY2(answer.text.startsWith(QLatin1String("COMMAND ")), qPrintable(answer.text.left(200)));
    // The server runs inside this process, so the test's own id must be in the list. The blanks
    // around it prevent a match inside a longer number.
    QVERIFY(answer.text.contains(QStringLiteral(" %1 ").arg(QCoreApplication::applicationPid())));
    QVERIFY(!answer.hasFlag);
    runTask(client->disconnect());
}

void TestLocalSystemServer::fetchUrl()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    // Any HTTP status counts as a completed fetch: the 500 is reported as text along with its
    // body, and the answer carries no error flag.
    server.setHandler([](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
        responder->respond(500, "it broke", {{"Content-Type", "text/plain"}});
    });
    auto client = connectLocal();
    Json fetch = Json::object();
    fetch["url"] = toStd(server.url(QStringLiteral("/page")).toString());
    fetch["headers"] = Json::object({{"X-Probe", "yes"}});
    ToolAnswer answer = callTool(*client, QStringLiteral("fetch_url"), fetch);
    QCOMPARE(answer.text, QStringLiteral("Status Code: 500\n\nit broke"));
    QVERIFY(!answer.hasFlag);
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(server.requests()[0].headers.contains(qMakePair(QByteArray("X-Probe"), QByteArray("yes"))));

    fetch["headers"] = Json::object({{"X-Probe", 1}});
    answer = callTool(*client, QStringLiteral("fetch_url"), fetch);
    QCOMPARE(answer.text, QStringLiteral("Error fetching URL: The header \"X-Probe\" must be text"));
    QVERIFY(answer.isError);

    // Headers that would add a header, or another request, or move the request to another host are
    // refused before anything is sent.
    const std::pair<std::string, std::string> refused[] = {
        {"X-Probe", "yes\r\nInjected: 1"}, {"X-Probe", "yes\nInjected: 1"}, {"X-Probe\r\nInjected", "1"},
        {"Bad Name", "x"}, {"", "x"}, {"Host", "other.example"}, {"hOsT", "other.example"}, {"X-Probe", std::string("a\0b", 3)}};
    // The expected message repeats the name as it was sent, including an empty one or one with
    // line breaks. The last entry gives its length of 3 explicitly, since otherwise the text would
    // end at the zero byte and become a plain "a".
    for (const auto& [name, value] : refused) {
        fetch["headers"] = Json::object({{name, value}});
        answer = callTool(*client, QStringLiteral("fetch_url"), fetch);
        QVERIFY2(answer.text.startsWith(QStringLiteral("Error fetching URL: The header \"%1\" is not allowed: ").arg(fromStd(name))),
                 qPrintable(answer.text));
        QVERIFY(answer.isError);
    }
    // A tab inside a value is ordinary header text.
    fetch["headers"] = Json::object({{"X-Probe", "a\tb"}});
    answer = callTool(*client, QStringLiteral("fetch_url"), fetch);
    QCOMPARE(answer.text, QStringLiteral("Status Code: 500\n\nit broke"));
    // Two requests in total, the first one and the one with the tab. The numeric header and the
    // eight refused ones never reached the server.
    QCOMPARE(server.requests().size(), 2);

    Json local = Json::object();
    local["url"] = "file:///etc/passwd";
    answer = callTool(*client, QStringLiteral("fetch_url"), local);
    // Schemes other than those for the web are turned down, so this tool does not read local
    // files.
    QCOMPARE(answer.text, QStringLiteral("Error fetching URL: Unsupported URL: file:///etc/passwd"));
    QVERIFY(answer.isError);

    // Nothing listens there: a connection failure.
    local["url"] = "http://127.0.0.1:1/";
    answer = callTool(*client, QStringLiteral("fetch_url"), local);
    QVERIFY2(answer.text.startsWith(QLatin1String("Error fetching URL: ")), qPrintable(answer.text));
    QVERIFY(answer.isError);
    runTask(client->disconnect());
}

void TestLocalSystemServer::wrongArgumentTypes()
{
    auto client = connectLocal();
    // Here the failure ends the call itself, with the "Tool execution error" prefix, instead of
    // coming back as a result. That is why failureOf is used and not callTool.
    QCOMPARE(failureOf(client->callTool(QStringLiteral("list_directory"), args(R"({"path": 5})"))),
             QStringLiteral("Tool execution error: The argument \"path\" must be text"));
    QCOMPARE(failureOf(client->callTool(QStringLiteral("execute_command"), args(R"({"command": "true", "args": "x"})"))),
             QStringLiteral("Tool execution error: The argument \"args\" must be a list"));
    // An empty list is not accepted in place of an empty object, although neither holds a header.
    QCOMPARE(failureOf(client->callTool(QStringLiteral("fetch_url"), args(R"({"url": "http://x", "headers": []})"))),
             QStringLiteral("Tool execution error: The argument \"headers\" must be an object"));
    // A missing argument gets a message of its own, different from that for one of the wrong type.
    QCOMPARE(failureOf(client->callTool(QStringLiteral("fetch_url"), args(R"({})"))),
             QStringLiteral("Tool execution error: The argument \"url\" is missing"));
    // These four answer with their own error result instead.
    const ToolAnswer ping = callTool(*client, QStringLiteral("net_ping"), args(R"({"host": 1})"));
    QCOMPARE(ping.text, QStringLiteral("Error running ping: The argument \"host\" must be text"));
    QVERIFY(ping.isError);
    QCOMPARE(callTool(*client, QStringLiteral("search_files"), args(R"({"path": "/"})")).text,
             QStringLiteral("Error searching files: The argument \"pattern\" is missing"));
    runTask(client->disconnect());
}

void TestLocalSystemServer::prompts()
{
    auto client = connectLocal();
    McpGetPromptResult prompt = runTask(client->getPrompt(QStringLiteral("diagnose_error"), Json::object()));
    QCOMPARE(prompt.description, QStringLiteral("Diagnosis of system errors"));
    QCOMPARE(prompt.messages.size(), size_t(2));
    QCOMPARE(prompt.messages[0].role, QStringLiteral("user"));
    // Without an argument the context line is still there, with a fallback text in it.
    QCOMPARE(prompt.messages[0].content.text(),
             QStringLiteral("Please analyze the following system environment to diagnose the issue.\n\nContext: No context provided\n"));
    QVERIFY(prompt.messages[1].content.text().startsWith(QLatin1String("Environment:\nOperating System: linux\nVersion: ")));
    // The environment block ends without a line break, whereas the first message keeps the one
    // after its context.
    QVERIFY(!prompt.messages[1].content.text().endsWith(QLatin1Char('\n')));

    prompt = runTask(client->getPrompt(QStringLiteral("diagnose_error"), args(R"({"error_context": "disk full"})")));
    QVERIFY(prompt.messages[0].content.text().endsWith(QLatin1String("\n\nContext: disk full\n")));
    // Failures in prompts carry a different prefix from those in tools, so a caller can tell them
    // apart.
    QCOMPARE(failureOf(client->getPrompt(QStringLiteral("diagnose_error"), args(R"({"error_context": 3})"))),
             QStringLiteral("Prompt execution error: The argument \"error_context\" must be text"));

    prompt = runTask(client->getPrompt(QStringLiteral("summarize_system"), Json::object()));
    QCOMPARE(prompt.description, QStringLiteral("System Summary"));
    QCOMPARE(prompt.messages.size(), size_t(1));
    QCOMPARE(prompt.messages[0].content.text(), QStringLiteral("Please provide a concise summary of the current host system."));
    runTask(client->disconnect());
}

void TestLocalSystemServer::windowsToolsFromRecordedOutputs()
{
    auto script = std::make_shared<FakeProcessScript>();
    auto server = windowsServer(script);
    const QByteArray tasklist =
        "\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n"
        "========================= ======== ================ =========== ============\r\n"
        "System Idle Process              0 Services                   0          8 K\r\n"
        "explorer.exe                  4312 Console                    1    112,420 K\r\n";
    // Queued answers are used up in order, one for each process the server starts, so each add
    // must come before the call it belongs to.
    script->add(0, tasklist);
    ToolAnswer answer = answerOf(runTask(server->listProcesses(Json::object())));
    // The output is passed on unchanged, down to the leading blank line and the Windows line
    // endings.
    QCOMPARE(answer.text, QString::fromLatin1(tasklist));
    QVERIFY(!answer.hasFlag);

    script->add(1, {}, "ERROR: Access denied.\r\n");
    answer = answerOf(runTask(server->listProcesses(Json::object())));
    // With a failing exit code the text comes from the error stream, again with its line ending
    // kept.
    QCOMPARE(answer.text, QStringLiteral("Error listing processes: ERROR: Access denied.\r\n"));
    QVERIFY(answer.isError);

    // Stands for a program that could not be started at all. The tool puts the same prefix before
    // it as for a failing exit code.
    script->addStartFailure(QStringLiteral("The system cannot find the file specified."));
    answer = answerOf(runTask(server->listProcesses(Json::object())));
    QCOMPARE(answer.text, QStringLiteral("Error listing processes: The system cannot find the file specified."));
    QVERIFY(answer.isError);

    const QByteArray unanswered =
        "\r\nPinging 10.255.255.1 with 32 bytes of data:\r\nRequest timed out.\r\nRequest timed out.\r\n"
        "Request timed out.\r\nRequest timed out.\r\n\r\nPing statistics for 10.255.255.1:\r\n"
        "    Packets: Sent = 4, Received = 0, Lost = 4 (100% loss),\r\n";
    script->add(1, unanswered);
    answer = answerOf(runTask(server->netPing(args(R"({"host": "10.255.255.1"})"))));
    // A failed ping still returns its complete output without an added prefix, and just the flag
    // marks the error, so the statistics remain readable.
    QCOMPARE(answer.text, QString::fromLatin1(unanswered));
    QVERIFY(answer.isError);

    script->add(0, "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n", "warning\r\n");
    answer = answerOf(runTask(server->netPing(args(R"({"host": "localhost"})"))));
    // The error stream is joined directly to the output, without the STDOUT and STDERR headings
    // that executeCommand uses.
    QCOMPARE(answer.text, QStringLiteral("Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\nwarning\r\n"));
    QVERIFY(answer.hasFlag && !answer.isError);

    script->add(0, " Volume in drive C has no label.\r\n");
    answer = answerOf(runTask(server->executeCommand(args(R"({"command": "dir", "args": ["C:\\Users"], "workingDirectory": "C:\\"})"))));
    // The Windows line ending is part of the recorded output, and the last line break is the one
    // the tool adds after each stream.
    QCOMPARE(answer.text, QStringLiteral("STDOUT:\n Volume in drive C has no label.\r\n\n"));
    QVERIFY(answer.hasFlag && !answer.isError);

    const std::vector<ProcessRequest> calls = script->calls();
    // Three listings, two pings and one command. The listing that failed to start is recorded too,
    // so the first ping is at index 3 and the command at index 5.
    QCOMPARE(calls.size(), size_t(6));
    QCOMPARE(calls[0].program, QStringLiteral("tasklist"));
    QVERIFY(calls[0].arguments.isEmpty());
    QCOMPARE(calls[3].program, QStringLiteral("ping"));
    // No count is passed, because ping on Windows stops by itself after four packets. The POSIX
    // form below has to ask for four, or it would run on without end.
    QCOMPARE(calls[3].arguments, QStringList{QStringLiteral("10.255.255.1")});
    QCOMPARE(calls[5].program, QStringLiteral("cmd.exe"));
    QCOMPARE(calls[5].arguments, (QStringList{"/c", "dir", "C:\\Users"}));
    QCOMPARE(calls[5].workingDirectory, QStringLiteral("C:\\"));

    // The POSIX forms of the same tools.
    const CommandInterpreter posix(CommandInterpreter::Kind::Posix);
    QCOMPARE(posix.ping(QStringLiteral("host")).arguments, (QStringList{"-c", "4", "host"}));
    QCOMPARE(posix.processList().program, QStringLiteral("ps"));
    QCOMPARE(posix.command(QStringLiteral("ls"), {}).arguments, (QStringList{"-c", "ls"}));
    // With arguments, "$@" is added to the command text and the values follow it. The word "sh"
    // fills $0, so "a b" becomes $1 and expands as one word, blank included. Without arguments the
    // command text is passed alone.
    QCOMPARE(posix.command(QStringLiteral("ls"), {QStringLiteral("a b")}).arguments, (QStringList{"-c", "ls \"$@\"", "sh", "a b"}));
}

void TestLocalSystemServer::pingRefusesOptions_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("-t") << "-t" << false;
    QTest::newRow("option with value") << "-n 1000000" << false;
    QTest::newRow("blank inside") << "example.com -t" << false;
    QTest::newRow("shell text") << "a;reboot" << false;
    QTest::newRow("empty") << "" << false;
    // Apart from its hyphen this looks like a host name, but ping would read it as an option.
    QTest::newRow("leading hyphen label") << "-example.com" << false;
    QTest::newRow("name") << "example.com" << true;
    // A name needs no dot, so hosts on the local network can be reached.
    QTest::newRow("single label") << "router" << true;
    QTest::newRow("ipv4") << "10.0.0.1" << true;
    QTest::newRow("ipv6") << "::1" << true;
}

void TestLocalSystemServer::pingRefusesOptions()
{
    QFETCH(QString, host);
    QFETCH(bool, accepted);
    // The check is tested on its own first and then through the tool, which shows that netPing
    // really applies it.
    QCOMPARE(LocalSystemServer::isPingableHost(host), accepted);
    auto script = std::make_shared<FakeProcessScript>();
    auto server = windowsServer(script);
    Json arguments = Json::object();
    arguments["host"] = toStd(host);
    const ToolAnswer answer = answerOf(runTask(server->netPing(arguments)));
    if (accepted) {
        // No answer was queued for the runner, so for an accepted host the test looks just at
        // whether a process was requested, not at the result.
        QCOMPARE(script->calls().size(), size_t(1));
        return;
    }
    QCOMPARE(answer.text, QStringLiteral("Error running ping: Not a host name or IP address: %1").arg(host));
    QVERIFY(answer.isError);
    // The refusal comes before any process is requested, so the text never gets as far as a
    // command line.
    QVERIFY(script->calls().empty());
}

void TestLocalSystemServer::systemResources()
{
    auto info = std::make_shared<FakeSystemInfo>();
    auto server = windowsServer(std::make_shared<FakeProcessScript>(), info);
    ToolAnswer answer = answerOf(runTask(server->getSystemResources(Json::object())));
    QCOMPARE(answer.text, QStringLiteral("Architecture: X86_64\nKernel: Windows_NT 10.0.19045\nCores: 8\n"
                                         "Total Memory: 16384 MB\nFree Memory: 5119 MB\n"));
    QVERIFY(!answer.hasFlag);
    // The server holds the same object, so this change takes effect on its next call.
    info->memoryFailure = QStringLiteral("memory status unavailable");
    answer = answerOf(runTask(server->getSystemResources(Json::object())));
    // When the memory figures fail, the tool falls back to basic facts and puts the reason first.
    // It still counts as an answer, without an error flag.
    QCOMPARE(answer.text, QStringLiteral("Error getting detailed stats: memory status unavailable\nBasic Info:\n"
                                         "OS: windows \"Windows 10 Pro\" 10.0 (Build 19045)\nCores: 8"));
    QVERIFY(!answer.hasFlag);
}

void TestLocalSystemServer::linuxSystemFacts()
{
    QTemporaryDir dir;
    const QString meminfo = dir.path() + QStringLiteral("/meminfo");
    writeFile(meminfo, "MemTotal:       16384000 kB\nMemFree:          100000 kB\nMemAvailable:    8192000 kB\n");
    MemoryFigures figures = LinuxSystemInfo(meminfo).memory();
    // The file gives kB and the figures are in bytes: 16384000 times 1024 is 16777216000.
    QCOMPARE(figures.totalBytes, 16384000ULL * 1024);
    // MemAvailable is preferred when it is there: the result is 8192000 kB, not the 100000 kB of
    // MemFree.
    QCOMPARE(figures.freeBytes, 8192000ULL * 1024);
    // An old kernel without MemAvailable: the free figure; a figure missing altogether is 0.
    writeFile(meminfo, "MemFree:          100000 kB\n");
    figures = LinuxSystemInfo(meminfo).memory();
    QCOMPARE(figures.totalBytes, 0ULL);
    QCOMPARE(figures.freeBytes, 100000ULL * 1024);
    // Wraps the plain call in a coroutine because failureOf takes a task. Its text for a task that
    // did not fail starts with "<no", so the check means that an unreadable file raises an error
    // and does not pass as zero memory.
    QVERIFY(!failureOf([&]() -> QCoro::Task<> { LinuxSystemInfo(dir.path() + QStringLiteral("/none")).memory(); co_return; }())
                 .startsWith(QLatin1String("<no")));
    // Without a path the figures come from the running machine, so nothing more exact than above
    // zero can be expected.
    QVERIFY(LinuxSystemInfo().memory().totalBytes > 0);

    QCOMPARE(SystemInfo::architectureName(QStringLiteral("x86_64")), QStringLiteral("X86_64"));
    // Several spellings of the machine name map to fixed labels, and one that is not known, such
    // as riscv64 below, becomes "UNKNOWN" without failing.
    QCOMPARE(SystemInfo::architectureName(QStringLiteral("i386")), QStringLiteral("X86"));
    QCOMPARE(SystemInfo::architectureName(QStringLiteral("arm64")), QStringLiteral("ARM64"));
    QCOMPARE(SystemInfo::architectureName(QStringLiteral("riscv64")), QStringLiteral("UNKNOWN"));
}

void TestLocalSystemServer::commandKilledWhenConnectionCloses()
{
    QTemporaryDir dir;
    const QString shellPid = dir.path() + QStringLiteral("/shell");
    const QString sleepPid = dir.path() + QStringLiteral("/sleep");
    auto client = connectLocal();
    Json command = Json::object();
    // $$ is the shell and $! the sleep it puts in the background. The second id is written to a
    // temporary name and then renamed, so once the file exists it is complete. The final wait
    // keeps the shell alive, giving two processes to check.
    command["command"] = toStd(QStringLiteral("echo $$ > %1; sleep 300 & echo $! > %2.tmp; mv %2.tmp %2; wait").arg(shellPid, sleepPid));
    // Kept without waiting for it, because the command would run for 300 seconds. The polling
    // below runs the event loop, which lets the call move forward.
    auto pending = client->callTool(QStringLiteral("execute_command"), command);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sleepPid), 10000);
    const qint64 shell = readPid(shellPid);
    const qint64 sleeper = readPid(sleepPid);
    QVERIFY(shell > 0 && sleeper > 0);
    // Both must be running at this point, otherwise finding them gone later would prove nothing.
    QVERIFY(processAlive(shell) && processAlive(sleeper));

    runTask(client->disconnect());
    // The waiting call ends rather than hanging; its connection is gone.
    const QString outcome = failureOf(std::move(pending), 10000);
    QVERIFY2(outcome != QLatin1String("<no failure>"), qPrintable(outcome));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(shell), 5000);
    // The sleep is a child of the shell, so killing the shell alone would leave it running. This
    // needs the whole process group to be stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(sleeper), 5000);
}

void TestLocalSystemServer::runnerKillsTheWholeGroup()
{
    QTemporaryDir dir;
    const QString sleepPid = dir.path() + QStringLiteral("/sleep");
    auto runner = std::make_unique<LinuxProcessRunner>();
    ProcessRequest request = CommandInterpreter(CommandInterpreter::Kind::Posix)
                                 .command(QStringLiteral("sleep 300 & echo $! > %1.tmp; mv %1.tmp %1; wait").arg(sleepPid), {});
    auto run = runner->run(request);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sleepPid), 10000);
    // Counts commands and not processes: the shell and its sleep together are one.
    QCOMPARE(runner->runningCount(), 1);
    const qint64 sleeper = readPid(sleepPid);
    runner->killAll();
    // A run that was stopped ends with this failure, not with a result and an exit code, so its
    // caller cannot take it for a finished command.
    QCOMPARE(failureOf(std::move(run), 5000), QStringLiteral("The process was stopped because its connection closed"));
    QCOMPARE(runner->runningCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(sleeper), 5000);

    // Standard input reaches the child; a program that is not there fails to start, and leaves no
    // descriptor behind however often it is tried (the Windows tools on Linux are).
    ProcessRequest cat;
    cat.program = QStringLiteral("cat");
    cat.standardInput = "fed";
    // cat ends when its input does, so the run can finish only if the runner closes standard input
    // after writing to it.
    QCOMPARE(runTask(runner->run(cat)).standardOutput, QByteArray("fed"));
    // Listing the folder opens a descriptor of its own, but that happens in both counts and
    // cancels out. The System filter is needed to include entries such as pipes and sockets.
    const auto descriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    const qsizetype before = descriptors();
    // Ten rounds of three failed starts: one descriptor lost each time would raise the count by
    // 30.
    for (int round = 0; round < 10; ++round) {
        ProcessRequest missing;
        missing.program = dir.path() + QStringLiteral("/no-such-program");
        QCOMPARE(failureOf(runner->run(missing)), QStringLiteral("execvp: No such file or directory"));
        ProcessRequest powerShell;
        powerShell.program = QStringLiteral("zarn-no-such-powershell");
        QCOMPARE(failureOf(runner->run(powerShell)), QStringLiteral("execvp: No such file or directory"));
        // A copy of a request that has just worked, so the missing folder is the one thing that
        // can fail, and the message names that step and not the program.
        ProcessRequest noFolder = cat;
        noFolder.workingDirectory = dir.path() + QStringLiteral("/gone");
        QCOMPARE(failureOf(runner->run(noFolder)), QStringLiteral("chdir: No such file or directory"));
    }
    QCOMPARE(descriptors(), before);
}

void TestLocalSystemServer::outputsAreBounded()
{
    // 1048576 bytes. The 8388608 bytes printed by the first command are eight times as much.
    const qsizetype limit = 1024 * 1024;
    auto client = connectLocal();
    // A command that prints 8 MB: the first megabyte of it, and what it wrote to its other stream.
    ToolAnswer answer = callTool(*client, QStringLiteral("execute_command"),
                                 args(R"({"command": "head -c 8388608 /dev/zero | tr '\\0' a; echo done >&2"})"));
    // The JSON text turns the doubled backslash into a single one, so tr receives \0 and replaces
    // each zero byte with an a. The limit applies to each stream by itself: the short error output
    // is still there in full after the cut.
    QCOMPARE(answer.text, QStringLiteral("STDOUT:\n") + QString(limit, QLatin1Char('a'))
                              + QStringLiteral("\n[Cut at 1 MB: the rest of this output was left out.]\nSTDERR:\ndone\n\n"));
    QVERIFY(!answer.isError);

    QTemporaryDir dir;
    const QString big = dir.path() + QStringLiteral("/big.txt");
    writeFile(big, QByteArray(3 * limit, 'b'));
    Json read = Json::object();
    read["path"] = toStd(big);
    answer = callTool(*client, QStringLiteral("read_file"), read);
    // Three times 1048576 is the 3145728 in the notice. The content is plain ASCII, so the limit
    // in bytes is also the length of the text.
    QCOMPARE(answer.text, QString(limit, QLatin1Char('b'))
                              + QStringLiteral("\n[Cut at 1 MB: the file has 3145728 bytes; the rest was not read.]"));

    // A body of 8 MB: the download stops after the first megabyte.
    TestHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([limit](const TestHttpRequest&, std::shared_ptr<TestHttpResponder> responder) {
        // The body is eight times the limit, and the answer keeps the status line and the first
        // megabyte before its own notice.
        responder->respond(200, QByteArray(8 * limit, 'c'), {{"Content-Type", "text/plain"}});
    });
    Json fetch = Json::object();
    fetch["url"] = toStd(server.url(QStringLiteral("/big")).toString());
    answer = callTool(*client, QStringLiteral("fetch_url"), fetch);
    QCOMPARE(answer.text, QStringLiteral("Status Code: 200\n\n") + QString(limit, QLatin1Char('c'))
                              + QStringLiteral("\n[Cut at 1 MB: the rest of the body was not downloaded.]"));
    runTask(client->disconnect());

    // What a finished command left running in its group ends with it.
    const QString sleepPid = dir.path() + QStringLiteral("/sleep");
    // This shell exits at once and leaves its sleep behind. The id file needs no renaming here,
    // because it is read after the shell has finished.
    LinuxProcessRunner runner;
    const ProcessResult result = runTask(runner.run(CommandInterpreter(CommandInterpreter::Kind::Posix)
                                                        .command(QStringLiteral("sleep 300 & echo $! > %1").arg(sleepPid), {})));
    // The run reports the shell's own exit code and does not wait the 300 seconds for the
    // background process.
    QCOMPARE(result.exitCode, 0);
    const qint64 sleeper = readPid(sleepPid);
    QVERIFY(sleeper > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(sleeper), 5000);
}

void TestLocalSystemServer::commandStoppedAtItsTimeOut()
{
    // A command may run as long as a tool call may take (the MCP time-out), no longer.
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=1500\n"));
    QTemporaryDir dir;
    const QString sleepPid = dir.path() + QStringLiteral("/sleep");
    auto client = connectLocal();
    Json command = Json::object();
    // yes prints without end, so the command cannot finish by itself, and its output passes the
    // size limit long before the time is up. The background sleep shows whether the stop reaches
    // the whole group.
    command["command"] = toStd(QStringLiteral("sleep 300 & echo $! > %1.tmp; mv %1.tmp %1; yes").arg(sleepPid));
    const ToolAnswer answer = callTool(*client, QStringLiteral("execute_command"), command);
    // The setting is put back before the first check, because a failing check returns at once and
    // would leave the short time-out in place for the rest of the process.
    serviceLocator().get<EnvironmentService>().loadFromText(QString());
    // The setting of 1500 is in milliseconds and is shown as 1.5 s. The large output collected up
    // to then is not part of the answer.
    QCOMPARE(answer.text, QStringLiteral("Error executing command: The command was stopped after 1.5 s without finishing"));
    QVERIFY(answer.isError);
    const qint64 sleeper = readPid(sleepPid);
    QVERIFY(sleeper > 0);
    // A time-out ends the background child as well, just as closing the connection does.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(sleeper), 5000);
    runTask(client->disconnect());
}

#endif

QTEST_GUILESS_MAIN(TestLocalSystemServer)
#include "test_local_system_server.moc"
