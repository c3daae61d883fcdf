// The shipped-servers service: the list and its sources, the entries it offers, Node.js discovery
// through a fake process runner (Windows rules included), first-run preparation, and the rebuild after
// new keys against the real built-in workers and an unreachable remote server.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "mcp_test_support.h"
#include "await_task.h"
#include "fake_process_runner.h"
#include "fake_secret_store.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// A distinctive text that the tests search for in entries, logs and saved configuration to prove
// that the key does not leak there.
constexpr const char* kBackendKey = "zarn-backend-key-0123456789";

// Creates missing parent folders and replaces earlier content. The file is closed on return, so
// the service can read it at once. A failing QVERIFY here leaves only this helper: the failure is
// recorded, but the calling test runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Temporary support and program folders, a scripted process runner and a missing packaged list
// unless a test asks for the real one.
struct Machine {
    // Members are destroyed in reverse order, so the service goes before the script and the
    // folders it was given.
    QTemporaryDir support;
    QTemporaryDir program;
    // Shared with the runner factory: a test can queue answers after construction and read the
    // recorded calls afterwards.
    std::shared_ptr<FakeProcessScript> script = std::make_shared<FakeProcessScript>();
    // Tests that need other rules, such as those for Windows, change these fields before calling
    // make().
    BundledMcpService::Platform platform;
    std::unique_ptr<BundledMcpService> service;

    // Without packagedList the asset folder points to a path that does not exist, which forces the
    // service past the packaged list to its built-in default. The pointer mcp stays null in tests
    // that do not touch connections, and what it points to must outlive the service.
    explicit Machine(MultiMcpService* mcp = nullptr, bool packagedList = false)
    {
        platform.processRunners = FakeProcessRunner::factory(script);
        platform.supportFolder = support.path();
        platform.programFolder = program.path();
        platform.assetFolder = packagedList ? QStringLiteral(":/assets") : support.filePath(QStringLiteral("no-assets"));
        platform.mcp = mcp;
    }
    // Builds the service from the process-wide services and this machine's platform. A second call
    // destroys the earlier service, so references from the first call become invalid.
    BundledMcpService& make()
    {
        service = std::make_unique<BundledMcpService>(serviceLocator().get<LoggerService>(), serviceLocator().get<StorageService>(),
                                                      serviceLocator().get<SecureStorageService>(), platform);
        return *service;
    }
    // Queues a single answer, which is enough because the service keeps the version it has read.
    void nodeFound() { script->add(0, "v20.1.0\n"); }
    // Queues ten start failures, so that repeated attempts to run Node.js fail as well.
    void nodeMissing()
    {
        for (int i = 0; i < 10; ++i)
            script->addStartFailure(QStringLiteral("node: not found"));
    }
    QString supportList() const { return support.filePath(QStringLiteral("mcp_servers/bundled_servers_config.json")); }
    QString programList() const { return program.filePath(QStringLiteral("mcp_servers/bundled_servers_config.json")); }
};

// Keeps the order of the entries, so comparisons also check the order in which servers are
// offered. Each entry must have a string id.
QStringList idsOf(const std::vector<Json>& configs)
{
    QStringList ids;
    for (const Json& config : configs)
        ids << QString::fromStdString(config["id"].get<std::string>());
    return ids;
}

// Returns the keys in the object's own order. The expected lists are not alphabetical, so
// comparing them also fixes the order in which the service writes the fields.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

}  // namespace

// The tests share the process-wide services from serviceLocator(). What one test stores there is
// seen by the next unless init() or the test itself undoes it.
class TestBundledMcpService : public QObject {
    Q_OBJECT
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the fake store, so tests can plant secrets without going through a service and
    // can see what the services have written.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();

private Q_SLOTS:
    void initTestCase();
    void init();
    void listSources_data();
    void listSources();
    void offeredConfigurations_data();
    void offeredConfigurations();
    void remoteEntry();
    void builtInEntries();
    void nodeServersAreNotOffered();
    void nodeDiscoveryOnWindows_data();
    void nodeDiscoveryOnWindows();
    void nodeVersionIsKept();
    void preparationRunsAgainWhenFilesAreMissing();
    void unsafeNamesBecomeNoFiles();
    void packagedListIsCopiedWhenTheFolderExists();
    void reinitializeKeepsTheUsersServers();
};

#ifndef Q_MOC_RUN

void TestBundledMcpService::initTestCase()
{
    // Makes the real built-in workers known before a test asks for them; the last test connects to
    // them.
    registerBuiltInServers();
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    // Created ahead of the storage initialisation below, so the stored values go to a temporary
    // folder. Keep the order of storage, secret store and settings too.
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    // The service owns the store object, but its contents stay reachable through m_secrets.
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
    awaitTask(serviceLocator().get<SettingsService>().init());
}

// Qt Test calls this before each test function and before each data row. It clears the secrets and
// the preparation flag only, so a test that changes the server host has to restore it itself.
void TestBundledMcpService::init()
{
    m_secrets->values.clear();
    awaitTask(serviceLocator().get<StorageService>().remove(QString::fromLatin1(BundledMcpService::kInitializedFlag)));
}

// The sources are tried in the order support folder, program folder, packaged list, built-in
// default. A file that is valid JSON but has no servers passes the search on; a file that cannot
// be used ends it with the built-in default, even when a later source would be good.
void TestBundledMcpService::listSources_data()
{
    QTest::addColumn<QByteArray>("supportFile");  // empty: no file
    QTest::addColumn<QByteArray>("programFile");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("enabled");
    const QByteArray programList = R"({"servers": [{"name": "from-program", "enabled": true}]})";
    // The last two names are listed but not enabled, which is why defaultsEnabled is shorter.
    const QStringList defaults{"zarn", "zarn-local-system", "zarn-thinking", "zarn-memory", "zarn-time"};
    const QStringList defaultsEnabled{"zarn", "zarn-local-system", "zarn-thinking"};
    QTest::newRow("support file not JSON: the built-in default, not the next file")
        << QByteArray("{not json") << programList << true << defaults << defaultsEnabled;
    // The program folder's list names only from-program, yet zarn is expected too: a missing
    // remote entry is put in front and enabled.
    QTest::newRow("support file without servers: the program folder's")
        << QByteArray(R"({"version": 2})") << programList << true << QStringList{"zarn", "from-program"}
        << QStringList{"zarn", "from-program"};
    // The packaged list differs from the built-in default by lacking zarn-memory, so this row can
    // tell the two sources apart.
    QTest::newRow("no files: the packaged list") << QByteArray() << QByteArray() << true
                                                 << QStringList{"zarn", "zarn-local-system", "zarn-thinking", "zarn-time"}
                                                 << QStringList{"zarn", "zarn-local-system", "zarn-thinking"};
    QTest::newRow("no files, no packaged list: the built-in default") << QByteArray() << QByteArray() << false << defaults
                                                                      << defaultsEnabled;
    // One bad element discards the whole list, not just that element. The packaged list is
    // available in this row and still not used.
    QTest::newRow("an element that is no object: the built-in default")
        << QByteArray(R"({"servers": ["zarn-thinking"]})") << QByteArray() << true << defaults << defaultsEnabled;
    // The remote entry keeps its second place and is switched on. The server b stays listed but is
    // not enabled, because the text "yes" is not the boolean true.
    QTest::newRow("a disabled remote entry is enabled in its place")
        << QByteArray(R"({"servers": [{"name": "a", "enabled": true}, {"name": "zarn", "enabled": false}, {"name": "b", "enabled": "yes"}]})")
        << QByteArray() << true << QStringList{"a", "zarn", "b"} << QStringList{"a", "zarn"};
}

void TestBundledMcpService::listSources()
{
    QFETCH(QByteArray, supportFile);
    QFETCH(QByteArray, programFile);
    QFETCH(bool, packaged);
    QFETCH(QStringList, names);
    QFETCH(QStringList, enabled);
    Machine machine(nullptr, packaged);
    if (!supportFile.isEmpty())
        writeFile(machine.supportList(), supportFile);
    if (!programFile.isEmpty())
        writeFile(machine.programList(), programFile);
    BundledMcpService& service = machine.make();
    QVERIFY(service.getBundledServerNames().isEmpty());  // not loaded yet
    // This call loads the list. It has to come before the next comparison, since
    // getBundledServerNames() does not load anything and was still empty just above.
    QCOMPARE(awaitTask(service.getEnabledBundledServerNames()), enabled);
    QCOMPARE(service.getBundledServerNames(), names);
    QCOMPARE(awaitTask(service.isBundledServerEnabled(QStringLiteral("zarn"))), true);
    // An unknown name is answered with false, not with an exception.
    QCOMPARE(awaitTask(service.isBundledServerEnabled(QStringLiteral("unknown"))), false);
}

void TestBundledMcpService::offeredConfigurations_data()
{
    QTest::addColumn<bool>("node");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("Node.js found") << true << QStringList{"zarn", "zarn-local-system", "zarn-thinking"};
    // The two built-in servers drop out together with Node.js, although the default list enables
    // them.
    QTest::newRow("no Node.js: the remote server alone") << false << QStringList{"zarn"};
}

void TestBundledMcpService::offeredConfigurations()
{
    QFETCH(bool, node);
    QFETCH(QStringList, ids);
    Machine machine;
    node ? machine.nodeFound() : machine.nodeMissing();
    BundledMcpService& service = machine.make();
    QCOMPARE(idsOf(awaitTask(service.getAllDefaultConfigs())), ids);
}

void TestBundledMcpService::remoteEntry()
{
    Machine machine;
    BundledMcpService& service = machine.make();
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(QStringLiteral("mcp.example.test")));
    // The expected keys in their written order. With a stored key, headers is added after them and
    // nothing else changes.
    const QStringList tuning{"id", "name", "description", "transport", "url", "enabled", "isBundled", "enableCompression",
                             "heartbeatInterval", "maxConcurrentRequests", "terminateOnClose", "useHttp2"};

    // Without a stored key: no headers.
    Json entry = awaitTask(service.getDefaultConfig(QStringLiteral("zarn")));
    QCOMPARE(keysOf(entry), tuning);
    QCOMPARE(QString::fromStdString(entry["url"].get<std::string>()), QStringLiteral("https://mcp.example.test/mcp"));
    QCOMPARE(entry["heartbeatInterval"].get<int>(), 30);

    // With one: the key header names the input whose stored value is the key.
    m_secrets->values.insert(QStringLiteral("zarn_api_key"), QString::fromLatin1(kBackendKey));
    entry = awaitTask(service.getDefaultConfig(QStringLiteral("zarn")));
    QCOMPARE(keysOf(entry), tuning + QStringList{"headers"});
    // The header holds a placeholder instead of the key. The text in it after input: is the id
    // under which the value is looked up.
    QCOMPARE(QString::fromStdString(entry["headers"].dump()),
             QStringLiteral(R"({"Accept":"application/json, text/event-stream","Content-Type":"application/json","X-API-KEY":"${input:zarn_api_key}"})"));
    QVERIFY(!QString::fromStdString(entry.dump()).contains(QLatin1String(kBackendKey)));
    // Asking for the entry has a side effect: it copies the key to the secret named mcp_input_
    // plus the input id, which is where the placeholder's value comes from.
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_zarn_api_key")), QString::fromLatin1(kBackendKey));

    // An empty stored key is no secret: the header stays empty.
    m_secrets->values.insert(QStringLiteral("zarn_api_key"), QString());
    entry = awaitTask(service.getDefaultConfig(QStringLiteral("zarn")));
    // An empty value is not the same as a missing one: the headers are still written, but
    // X-API-KEY is an empty text and no placeholder.
    QCOMPARE(QString::fromStdString(entry["headers"]["X-API-KEY"].get<std::string>()), QString());
    // init() does not reset the host, so the default is put back for the tests that follow.
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(SettingsService::defaultZarnMcpHost()));
}

// Covers the three ways an entry gets its name: the displayName from the list, else the listed
// name, else, for a server the list does not mention, the name followed by (Bundled).
void TestBundledMcpService::builtInEntries()
{
    Machine machine;
    writeFile(machine.supportList(), R"({"servers": [{"name": "zarn-thinking", "displayName": "Thinking", "enabled": true},
                                                     {"name": "zarn-local-system", "enabled": true}]})");
    BundledMcpService& service = machine.make();
    // Awaited for its effect, not its result: it loads the list, so the display name is known when
    // the entries are built.
    awaitTask(service.getEnabledBundledServerNames());
    const Json thinking = awaitTask(service.getDefaultConfig(QStringLiteral("zarn-thinking")));
    // Comparing the whole text also fixes the field order and shows that command holds the
    // server's name, not the path of a program.
    QCOMPARE(QString::fromStdString(thinking.dump()),
             QStringLiteral(R"({"id":"zarn-thinking","name":"Thinking","type":"bundled_isolate","command":"zarn-thinking","args":[],"env":{},"isBundled":true})"));
    const Json local = awaitTask(service.getDefaultConfig(QStringLiteral("zarn-local-system")));
    QCOMPARE(QString::fromStdString(local["name"].get<std::string>()), QStringLiteral("zarn-local-system"));
    // A built-in server the list does not name.
    const Json time = awaitTask(service.getDefaultConfig(QStringLiteral("zarn-time")));
    QCOMPARE(QString::fromStdString(time["name"].get<std::string>()), QStringLiteral("zarn-time (Bundled)"));
}

// A server that needs Node.js is refused when asked for by name, but is merely left out when all
// entries are requested, so one such server does not cost the user the others.
void TestBundledMcpService::nodeServersAreNotOffered()
{
    Machine machine;
    writeFile(machine.supportList(), R"({"servers": [{"name": "zarn-memory", "enabled": true}, {"name": "zarn-thinking", "enabled": true}]})");
    // Node.js is reported as present, so its absence cannot be the cause of the refusal.
    machine.nodeFound();
    BundledMcpService& service = machine.make();
    LogCapture capture;
    QVERIFY_THROWS_EXCEPTION(UnsupportedOperationException, awaitTask(service.getDefaultConfig(QStringLiteral("zarn-memory"))));
    // zarn appears first although the file does not name it, and zarn-memory is missing without an
    // exception reaching the caller.
    QCOMPARE(idsOf(awaitTask(service.getAllDefaultConfigs())), (QStringList{"zarn", "zarn-thinking"}));
    QVERIFY(capture.contains(QStringLiteral("Failed to get config for zarn-memory: Unsupported operation: Node.js servers shipped")));
}

// The rows follow the search order: the copy in the program folder, then the where command, then a
// list of usual install paths, and at last the bare name node.
void TestBundledMcpService::nodeDiscoveryOnWindows_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<int>("whereExit");  // -1: "where" cannot be started
    QTest::addColumn<QString>("user");   // "<unset>": no USERNAME
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("command");
    const QString npm = QStringLiteral("C:\\Users\\ada\\AppData\\Roaming\\npm\\node.exe");
    const QString nvm = QStringLiteral("C:\\Program Files\\nvm\\nodejs\\node.exe");
    // The marker stands for a path inside a temporary folder, which is known only once the test
    // runs and is filled in there.
    QTest::newRow("embedded") << true << 0 << "ada" << QStringList() << "<embedded>";
    // When where succeeds, the answer is the bare name node. Neither the path it printed nor the
    // existing nvm install is used.
    QTest::newRow("on the search path") << false << 0 << "ada" << QStringList{nvm} << "node";
    // Both installs exist, so this row fixes their order: the user's npm folder is tried before
    // nvm.
    QTest::newRow("where fails: first existing install") << false << 1 << "ada" << QStringList{npm, nvm} << npm;
    QTest::newRow("where cannot start") << false << -1 << "ada" << QStringList{"C:\\Program Files (x86)\\nodejs\\node.exe"}
                                        << "C:\\Program Files (x86)\\nodejs\\node.exe";
    // The first path is what an empty user name would produce. It is made to exist so that the row
    // fails if the service builds that path instead of skipping it.
    QTest::newRow("no USERNAME: that folder is skipped") << false << 1 << "<unset>"
                                                         << QStringList{"C:\\Users\\\\AppData\\Roaming\\npm\\node.exe", nvm} << nvm;
    // Even with nothing found the command is not empty: it falls back to node.
    QTest::newRow("nothing found") << false << 1 << "ada" << QStringList() << "node";
}

void TestBundledMcpService::nodeDiscoveryOnWindows()
{
    QFETCH(bool, embedded);
    QFETCH(int, whereExit);
    QFETCH(QString, user);
    QFETCH(QStringList, existing);
    QFETCH(QString, command);
    Machine machine;
    // Turns on the Windows rules whatever system the test runs on.
    machine.platform.windows = true;
    const QString embeddedPath = machine.program.filePath(QStringLiteral("nodejs/node.exe"));
    if (embedded)
        existing << embeddedPath;
    // Replaces the disk by a list of texts. The match is exact, so separators and case must be
    // those the service builds.
    machine.platform.fileExists = [existing](const QString& path) { return existing.contains(path); };
    // Returning no value differs from returning an empty text: the first means that USERNAME is
    // not set at all.
    machine.platform.environmentVariable = [user](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("USERNAME") && user != QLatin1String("<unset>"))
            return user;
        return std::nullopt;
    };
    // A negative exit code in the table means that the process does not start, which the service
    // must treat like a search that found nothing.
    if (whereExit < 0)
        machine.script->addStartFailure(QStringLiteral("where: not found"));
    else
        machine.script->add(whereExit, whereExit == 0 ? QByteArray("C:\\node\\node.exe\r\n") : QByteArray());
    BundledMcpService& service = machine.make();
    const QString expected = command == QLatin1String("<embedded>") ? embeddedPath : command;
    QCOMPARE(awaitTask(service.getNodeCommand()), expected);
    // Kept: no second search.
    QCOMPARE(awaitTask(service.getNodeCommand()), expected);
    QCOMPARE(awaitTask(service.getNodeCommand()), expected);
    const std::vector<ProcessRequest> calls = machine.script->calls();
    // Three requests cause one process run in total. With the embedded copy there is none, because
    // a file check is enough.
    QCOMPARE(int(calls.size()), embedded ? 0 : 1);
    if (!embedded) {
        QCOMPARE(calls.at(0).program, QStringLiteral("where"));
        QCOMPARE(calls.at(0).arguments, QStringList{QStringLiteral("node")});
    }
}

void TestBundledMcpService::nodeVersionIsKept()
{
    Machine machine;
    // The blanks and the line break around the version must be gone in the result below.
    machine.script->add(0, "  v20.1.0\n");
    BundledMcpService& service = machine.make();
    QVERIFY(awaitTask(service.isNodeAvailable()));
    QCOMPARE(awaitTask(service.getNodeVersion()), QStringLiteral("v20.1.0"));
    QVERIFY(awaitTask(service.isNodeAvailable()));
    const std::vector<ProcessRequest> calls = machine.script->calls();
    // Both kinds of question, availability and version, are answered from one run of node.
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls.at(0).program, QStringLiteral("node"));
    QCOMPARE(calls.at(0).arguments, QStringList{QStringLiteral("--version")});

    Machine without;
    // The program starts but reports failure. This must count as no Node.js, just like the start
    // failures queued after it.
    without.script->add(1, "", "no such option");
    without.nodeMissing();
    BundledMcpService& missing = without.make();
    QVERIFY(!awaitTask(missing.isNodeAvailable()));
    QCOMPARE(awaitTask(missing.getNodeVersion()), std::nullopt);
}

void TestBundledMcpService::preparationRunsAgainWhenFilesAreMissing()
{
    Machine machine(nullptr, true);
    machine.nodeFound();
    BundledMcpService& service = machine.make();
    // A flag of another type (edited by hand) is no preparation, and no failure.
    awaitTask(serviceLocator().get<StorageService>().setString(QString::fromLatin1(BundledMcpService::kInitializedFlag), QStringLiteral("yes")));
    // The flag was just stored as a text instead of a boolean. The check has to answer false
    // rather than throw.
    QVERIFY(!BundledMcpService::preparedBefore(serviceLocator().get<StorageService>()));
    awaitTask(serviceLocator().get<StorageService>().remove(QString::fromLatin1(BundledMcpService::kInitializedFlag)));
    QVERIFY(!BundledMcpService::preparedBefore(serviceLocator().get<StorageService>()));
    LogCapture capture;
    awaitTask(service.initializeBundledServer());
    QVERIFY(BundledMcpService::preparedBefore(serviceLocator().get<StorageService>()));
    QVERIFY(capture.contains(QStringLiteral("Initializing bundled MCP servers...")));
    // Neither a remote server nor a built-in worker needs files, so the run succeeds without
    // creating a folder for them.
    QVERIFY(capture.contains(QStringLiteral("Skipping local initialization for ZARN (using remote)")));
    QVERIFY(capture.contains(QStringLiteral("Skipping file initialization for Isolate server: zarn-thinking")));
    QVERIFY(capture.contains(QStringLiteral("✓ All bundled MCP servers initialized successfully")));
    QCOMPARE(serviceLocator().get<StorageService>().getBool(QString::fromLatin1(BundledMcpService::kInitializedFlag)), true);

    // The remote entry is neither built in nor in a folder: the check finds it missing every time.
    capture.clear();
    awaitTask(service.initializeBundledServer());
    // The flag alone is not trusted: the files are checked as well. The run above made no folder
    // for zarn, so the second run finds it missing and prepares again.
    QVERIFY(capture.contains(QStringLiteral("Server directory missing for zarn")));
    QVERIFY(capture.contains(QStringLiteral("Bundled servers marked as initialized but files are missing. Re-initializing...")));

    // With its folder and bundle in place, nothing is prepared.
    writeFile(machine.support.filePath(QStringLiteral("mcp_servers/zarn/zarn.bundle.js")), "//");
    // Needed for the negative check at the end, which would otherwise find the message of an
    // earlier run.
    capture.clear();
    awaitTask(service.initializeBundledServer());
    QVERIFY(capture.contains(QStringLiteral("Bundled MCP servers already initialized")));
    QVERIFY(!capture.contains(QStringLiteral("Initializing bundled MCP servers...")));
}

void TestBundledMcpService::unsafeNamesBecomeNoFiles()
{
    Machine machine;
    machine.nodeFound();
    // Both names would leave their own folder if used as a path: the first climbs upwards, the
    // second creates a nested folder.
    writeFile(machine.supportList(), R"({"servers": [{"name": "../../escape", "enabled": true}, {"name": "a/b", "enabled": true}]})");
    BundledMcpService& service = machine.make();
    LogCapture capture;
    // An unsafe name is skipped with a log entry; it does not make the preparation throw.
    awaitTask(service.initializeBundledServer());
    QVERIFY(capture.contains(QStringLiteral("Refusing shipped server with an unsafe name: ../../escape")));
    QVERIFY(capture.contains(QStringLiteral("Refusing shipped server with an unsafe name: a/b")));
    QVERIFY(!QFileInfo::exists(machine.support.filePath(QStringLiteral("escape"))));
    QVERIFY(!QFileInfo::exists(machine.support.filePath(QStringLiteral("mcp_servers/a"))));
    // From mcp_servers, the first .. leads to the support folder and the second to its parent, so
    // this is where ../../escape would have landed.
    QVERIFY(!QDir(machine.support.path()).exists(QStringLiteral("../escape")));
}

void TestBundledMcpService::packagedListIsCopiedWhenTheFolderExists()
{
    Machine machine(nullptr, true);
    machine.nodeFound();
    // Makes the folder but no list in it, the state in which preparation is expected to put the
    // packaged list there.
    QDir().mkpath(machine.support.filePath(QStringLiteral("mcp_servers")));
    BundledMcpService& service = machine.make();
    awaitTask(service.initializeBundledServer());
    QFile copied(machine.supportList());
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QFile packaged(QStringLiteral(":/assets/mcp_servers/bundled_servers_config.json"));
    QVERIFY(packaged.open(QIODevice::ReadOnly));
    // Compares the raw bytes, so the list must be copied as it is and not parsed and written anew.
    QCOMPARE(copied.readAll(), packaged.readAll());
}

void TestBundledMcpService::reinitializeKeepsTheUsersServers()
{
    // Declared before the machine, which keeps a plain pointer to it, so it is destroyed after the
    // service that uses it.
    MultiMcpService mcp(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                        serviceLocator().get<EnvironmentService>());
    // The remote server is unreachable: nothing listens on its port.
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort());
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(host));
    m_secrets->values.insert(QStringLiteral("zarn_api_key"), QString::fromLatin1(kBackendKey));
    m_secrets->values.insert(QStringLiteral("mcp_input_mine_token"), QStringLiteral("mine-token"));
    // The starting point has a server of the user's own with its own input, and one shipped server
    // that is already configured. The first must survive the rebuild and the second must not
    // appear twice.
    awaitTask(mcp.loadConfiguration(QStringLiteral(R"({"servers": {
        "mine": {"type": "stdio", "command": "my-own-server", "env": {"TOKEN": "${input:mine_token}"}},
        "zarn-thinking": {"type": "bundled_isolate", "command": "zarn-thinking", "enabled": true}},
        "inputs": [{"id": "mine_token", "type": "password", "password": true}]})")));

    Machine machine(&mcp);
    machine.nodeFound();
    BundledMcpService& service = machine.make();
    LogCapture capture;
    // Adds the shipped servers and starts their connections, but returns without waiting for them.
    // The check that follows depends on this.
    awaitTask(service.reinitializeWithNewKeys(), 60000);
    // Back before the remote server's three attempts are over.
    QVERIFY(!capture.contains(QStringLiteral("Failed to connect to zarn: ")));

    QStringList ids;
    for (const McpServerConfig& server : mcp.servers())
        ids << server.id();
    // Existing servers keep their places and the missing ones are appended. zarn-thinking was
    // there before, so only zarn and zarn-local-system are new.
    QCOMPARE(ids, (QStringList{"mine", "zarn-thinking", "zarn", "zarn-local-system"}));
    QStringList inputs;
    for (const McpInputConfig& input : mcp.inputs())
        inputs << input.id;
    // The input for the key is added behind the user's own, which stays.
    QCOMPARE(inputs, (QStringList{"mine_token", "zarn_api_key"}));
    // The connects go on after the call has returned (a page that saved the keys waits for none).
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("Failed to connect to zarn: ")), 60000);
    // The wait keeps the event loop running, which the connects need to make progress. A plain
    // check could come too early.
    QTRY_VERIFY_WITH_TIMEOUT(mcp.isServerConnected(QStringLiteral("zarn-local-system")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(mcp.isServerConnected(QStringLiteral("zarn-thinking")), 30000);
    // Meaningful only here, after the failure has been logged; before that, not being connected
    // would prove nothing.
    QVERIFY(!mcp.isServerConnected(QStringLiteral("zarn")));
    QVERIFY(!mcp.isServerConnected(QStringLiteral("mine")));
    QVERIFY(capture.contains(QStringLiteral("✓ Connected to zarn-thinking")));
    QVERIFY(capture.contains(QStringLiteral("✓ Bundled MCP servers reinitialized successfully")));
    QCOMPARE(serviceLocator().get<StorageService>().getBool(QString::fromLatin1(BundledMcpService::kInitializedFlag)), true);

    // The key is in the secure store only.
    const QString stored = *serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration"));
    QVERIFY(!stored.contains(QLatin1String(kBackendKey)));
    QVERIFY(!mcp.configurationJson()->contains(QLatin1String(kBackendKey)));
    // What is saved is the placeholder, while inputValues() below still gives the real key for use
    // at connect time.
    QVERIFY(stored.contains(QStringLiteral("${input:zarn_api_key}")));
    QCOMPARE(mcp.inputValues().value(QStringLiteral("zarn_api_key")), QString::fromLatin1(kBackendKey));
    QVERIFY(!capture.anyContains(QLatin1String(kBackendKey)));

    // Awaited while mcp is still alive, so that its connections are ended before this local object
    // is destroyed.
    awaitTask(mcp.shutdown());
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(SettingsService::defaultZarnMcpHost()));
}

#endif

QTEST_GUILESS_MAIN(TestBundledMcpService)
#include "test_bundled_mcp_service.moc"
