// The installed-server registry: definitions, generated entries and launchers, refused packages, and the
// reload that starts a real Node.js package next to the user's servers.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/environment_service.h"
#include "core/services/mcp_registry_service.h"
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
#include <csignal>

using namespace zarn;
using namespace zarn::test;

namespace {

// A distinctive text, so that a search through the log and the stored configuration finds any
// place where the value leaked in plain form.
constexpr const char* kToken = "fixture-secret-token-0123456789";
// Serves as folder name and manifest id alike, and contains a dash, which the input id has to
// encode.
constexpr const char* kPackage = "fixture-token";

// Creates missing parent folders and replaces existing content. A failed QVERIFY returns from this
// helper only; the test is marked as failed but its caller goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString fixtureFolder() { return sourceDir() + QStringLiteral("/tests/mcp/data/fixture_package"); }

// The shipped list holds the thinking server (and the forced remote entry, which nothing answers).
struct Registry {
    // Declared first and so removed last, after the services that work with paths inside it are
    // gone.
    QTemporaryDir support;
    std::shared_ptr<FakeProcessScript> script = std::make_shared<FakeProcessScript>();
    std::unique_ptr<MultiMcpService> mcp;
    std::unique_ptr<BundledMcpService> bundled;
    std::unique_ptr<McpRegistryService> registry;

    Registry()
    {
        // Built first, since the bundled service and the registry are both given a plain pointer
        // to it. Members are destroyed in reverse order, so it also outlives them.
        mcp = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
        // The disabled second entry is there to be left out: the definitions test expects
        // zarn-thinking and no zarn-time.
        writeFile(support.filePath(QStringLiteral("mcp_servers/bundled_servers_config.json")),
                  R"({"servers": [{"name": "zarn-thinking", "enabled": true}, {"name": "zarn-time", "enabled": false}]})");
        script->add(0, "v20.1.0\n");
        BundledMcpService::Platform platform;
        platform.processRunners = FakeProcessRunner::factory(script);
        platform.supportFolder = support.path();
        // Neither this folder nor the asset folder below is created by the fixture.
        platform.programFolder = support.filePath(QStringLiteral("program"));
        platform.assetFolder = support.filePath(QStringLiteral("no-assets"));
        platform.mcp = mcp.get();
        bundled = std::make_unique<BundledMcpService>(serviceLocator().get<LoggerService>(), serviceLocator().get<StorageService>(),
                                                      serviceLocator().get<SecureStorageService>(), platform);
        McpRegistryService::Options options;
        // The same folder as the bundled service gets, so shipped and installed servers sit side
        // by side under mcp_servers.
        options.supportFolder = support.path();
        options.mcp = mcp.get();
        registry = std::make_unique<McpRegistryService>(serviceLocator().get<LoggerService>(), *bundled, serviceLocator().get<SecureStorageService>(), options);
    }
    // Runs before any member is destroyed, so started servers are closed while their package
    // folder and the services still exist.
    ~Registry() { awaitTask(mcp->shutdown()); }

    QString packageFolder(const QString& id) const { return support.filePath(QStringLiteral("mcp_servers/installed/") + id); }
    // The fixture under the given folder name, its manifest id replaced when asked.
    void install(const QString& folder, const QString& id = QString(), const QByteArray& runtime = {})
    {
        const QString target = packageFolder(folder);
        // QFile::copy creates no folders and overwrites no file, so the target has to exist and be
        // fresh. Each test gets an empty temporary folder.
        QDir().mkpath(target);
        QFile::copy(fixtureFolder() + QStringLiteral("/server.js"), target + QStringLiteral("/server.js"));
        QFile manifest(fixtureFolder() + QStringLiteral("/zarn.manifest.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        Json json = Json::parse(manifest.readAll().toStdString());
        // Without an id the folder name is used, as the two normally agree. install("folder-name",
        // "manifest-name") makes them differ on purpose.
        json["id"] = (id.isEmpty() ? folder : id).toStdString();
        // Replaces the whole runtime object, so the fixture's own entry script does not survive in
        // it and the new text has to name one.
        if (!runtime.isEmpty())
            json["runtime"] = Json::parse(runtime.toStdString());
        writeFile(target + QStringLiteral("/zarn.manifest.json"), QByteArray::fromStdString(json.dump(2)));
    }
};

// Keeps the order of the configs, which the callers compare. Each config has to carry a string id.
QStringList idsOf(const std::vector<Json>& configs)
{
    QStringList ids;
    for (const Json& config : configs)
        ids << QString::fromStdString(config["id"].get<std::string>());
    return ids;
}

// Returns null for an unknown id. The result points at the list element and not at a copy, so read
// it at once and do not keep it across an update of the servers.
const McpServerConfig* findServer(const MultiMcpService& mcp, const QString& id)
{
    for (const McpServerConfig& server : mcp.servers())
        if (server.id() == id)
            return &server;
    return nullptr;
}

}  // namespace

class TestMcpRegistryService : public QObject {
    Q_OBJECT
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // The store and the tests share this object, so a test plants or reads a secret here without
    // going through the service.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();

private Q_SLOTS:
    void initTestCase();
    void init();
    void windowsLaunchScript_data();
    void windowsLaunchScript();
    void shellLaunchScript();
    void definitions();
    void generatedEntryAndLauncher();
    void refusedPackages_data();
    void refusedPackages();
    void reloadStartsThePackage();
    void userConfigurationSurvivesReloads();
    void reloadsDoNotOverlap();
};

#ifndef Q_MOC_RUN

void TestMcpRegistryService::initTestCase()
{
    registerBuiltInServers();
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QVERIFY2(QFile::exists(fixtureFolder() + QStringLiteral("/server.js")), "ZARN_SOURCE_DIR must name the source folder");
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
    awaitTask(serviceLocator().get<SettingsService>().init());
    // The remote server is unreachable: nothing listens on its port.
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort())));
}

// Qt Test runs this before every test function and every data row. Services and storage live for
// the whole run, so secrets and the saved configuration of one test would otherwise show up in the
// next.
void TestMcpRegistryService::init()
{
    m_secrets->values.clear();
    // The key that one refused package names in its default as ${input:zarn_api_key}, so that
    // reference has a real value behind it.
    m_secrets->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("zarn-backend-key-0123456789"));
    awaitTask(serviceLocator().get<StorageService>().remove(QStringLiteral("mcp_configuration")));
}

void TestMcpRegistryService::windowsLaunchScript_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("script");  // empty: refused
    QTest::newRow("plain") << "C:\\Program Files\\nodejs\\node.exe" << "C:\\Users\\ada\\pkg\\dist\\index.js"
                           << QByteArray("@echo off\n\"C:\\Program Files\\nodejs\\node.exe\" \"C:\\Users\\ada\\pkg\\dist\\index.js\" %*\n");
    // In a batch file %% stands for one percent sign. Undoubled, %PATH% would be replaced by the
    // variable's value and the script would start another file. The closing %* stays single,
    // because it has to pass the arguments on.
    QTest::newRow("percent signs doubled") << "node" << "C:\\100%\\%PATH%\\index.js"
                                           << QByteArray("@echo off\n\"node\" \"C:\\100%%\\%%PATH%%\\index.js\" %*\n");
    // A quote inside the path would end the quoted part, and the & after it would start a second
    // command.
    QTest::newRow("double quote refused") << "node" << "C:\\a\" & calc & \"\\index.js" << QByteArray();
    // A line break would split the launch line in two, and the batch file would run the rest as a
    // command.
    QTest::newRow("line break refused") << "node\r\ncalc" << "C:\\index.js" << QByteArray();
}

void TestMcpRegistryService::windowsLaunchScript()
{
    QFETCH(QString, command);
    QFETCH(QString, entry);
    QFETCH(QByteArray, script);
    // The empty script marks the refused rows; a valid launcher is never empty, since it begins
    // with @echo off.
    if (script.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, McpRegistryService::windowsLaunchScript(command, entry));
        return;
    }
    QCOMPARE(McpRegistryService::windowsLaunchScript(command, entry).toUtf8(), script);
}

void TestMcpRegistryService::shellLaunchScript()
{
    // Inside single quotes the shell expands nothing, but a single quote ends them. So it's
    // becomes 'it'\''s': close, an escaped quote, open again. With exec the server takes over the
    // shell's process id, and "$@" keeps arguments with spaces whole.
    QCOMPARE(McpRegistryService::shellLaunchScript(QStringLiteral("node"), QStringLiteral("/data/it's here/index.js")),
             QStringLiteral("#!/bin/sh\nexec 'node' '/data/it'\\''s here/index.js' \"$@\"\n"));
    // Single quotes would hold a line break, yet it is refused here as in the Windows script.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             McpRegistryService::shellLaunchScript(QStringLiteral("node"), QStringLiteral("/a\nrm -rf /")));
}

void TestMcpRegistryService::definitions()
{
    Registry r;
    r.install(QString::fromLatin1(kPackage));
    // Folder and manifest disagree: the package is listed under its manifest id, but generating
    // its entry looks for a package of that name and finds none.
    r.install(QStringLiteral("folder-name"), QStringLiteral("manifest-name"));
    // A well-formed manifest with a runtime that cannot be launched, so it has a definition but no
    // config.
    r.install(QStringLiteral("python-tool"), QString(), R"({"type": "python", "entry": "main.py"})");
    QDir().mkpath(r.packageFolder(QStringLiteral("no-manifest")));
    // Only an id, which is too little for a manifest: the load fails, is logged with the folder,
    // and the other packages are still listed.
    writeFile(r.packageFolder(QStringLiteral("broken")) + QStringLiteral("/zarn.manifest.json"), R"({"id": "broken"})");
    writeFile(r.support.filePath(QStringLiteral("mcp_servers/installed/stray-file")), "x");

    LogCapture capture;
    const std::vector<McpServerDefinition> servers = awaitTask(r.registry->getAllServers());
    QStringList ids;
    for (const McpServerDefinition& server : servers)
        ids << server.id;
    // The first two places are fixed: the remote entry, then the shipped server. The installed
    // ones are compared as a set, because their order is not part of the contract. This check also
    // makes begin() + 2 below valid.
    QCOMPARE(ids.mid(0, 2), (QStringList{"zarn", "zarn-thinking"}));
    QCOMPARE(QSet<QString>(ids.begin() + 2, ids.end()), (QSet<QString>{kPackage, "manifest-name", "python-tool"}));
    QCOMPARE(servers.at(1).description, QStringLiteral("Bundled MCP Server"));
    QVERIFY(servers.at(1).isBundled && !servers.at(1).isInstalled);
    for (const McpServerDefinition& server : servers)
        if (server.id == QLatin1String(kPackage))
            QVERIFY(server.isInstalled && server.needsConfiguration && server.manifest && server.name == QLatin1String("Fixture Token"));
    QVERIFY(capture.contains(QStringLiteral("Failed to load installed server at ") + r.packageFolder(QStringLiteral("broken"))));

    // Cleared so that the messages checked below come from generating the configs and not from the
    // listing above.
    capture.clear();
    const std::vector<Json> configs = awaitTask(r.registry->getAllConfigs());
    // Five definitions give three configs: python-tool and manifest-name drop out with a log line
    // each and do not stop the rest. The missing FIXTURE_TOKEN is only reported; the package keeps
    // its entry.
    QCOMPARE(idsOf(configs), (QStringList{"zarn", "zarn-thinking", kPackage}));
    QVERIFY(capture.contains(QStringLiteral("Failed to generate config for python-tool")));
    QVERIFY(capture.contains(QStringLiteral("Unsupported runtime: python")));
    QVERIFY(capture.contains(QStringLiteral("Server manifest-name not found or missing manifest")));
    QVERIFY(capture.contains(QStringLiteral("Missing required env var FIXTURE_TOKEN for fixture-token")));
}

void TestMcpRegistryService::generatedEntryAndLauncher()
{
    Registry r;
    r.install(QString::fromLatin1(kPackage));
    // Package settings are stored as mcp_<package id>_<variable>, here with a value for the token
    // and an empty one for the pid file.
    m_secrets->values.insert(QStringLiteral("mcp_fixture-token_FIXTURE_TOKEN"), QString::fromLatin1(kToken));
    m_secrets->values.insert(QStringLiteral("mcp_fixture-token_FIXTURE_PID_FILE"), QString());
    const Json config = awaitTask(r.registry->generateConfig(QString::fromLatin1(kPackage)));
    const QString launcher = r.packageFolder(QString::fromLatin1(kPackage)) + QStringLiteral("/run.sh");
    const QString inputId = McpRegistryService::packageInputId(QString::fromLatin1(kPackage), QStringLiteral("FIXTURE_TOKEN"));
    // The dash is written as a dash and its hex code 2D, so fixture-token becomes fixture-2Dtoken,
    // with underscores between the prefix, the package and the variable.
    QCOMPARE(inputId, QStringLiteral("pkg_fixture-2Dtoken_FIXTURE_TOKEN"));
    Json expected = Json::object();
    expected["id"] = kPackage;
    expected["name"] = "Fixture Token";
    expected["transport"] = "stdio";
    expected["command"] = launcher.toStdString();
    expected["args"] = Json::array();
    // The entry holds a reference in place of the token, so it can be stored or shown without the
    // value. The empty setting below is written out as an empty string, with no reference.
    expected["env"]["FIXTURE_TOKEN"] = "${input:" + inputId.toStdString() + "}";
    expected["env"]["FIXTURE_PID_FILE"] = "";
    expected["env"]["FIXTURE_MODE"] = "plain";
    expected["enabled"] = true;
    QCOMPARE(QString::fromStdString(config.dump()), QString::fromStdString(expected.dump()));
    // Generating the entry also copies the token to the key that the reference is looked up under:
    // mcp_input_ followed by the input id.
    QCOMPARE(m_secrets->values.value(QStringLiteral("mcp_input_") + inputId), QString::fromLatin1(kToken));
    // The entry's command is the script itself, without a shell in front, so it cannot start
    // unless the file is executable.
    QVERIFY(QFileInfo(launcher).isExecutable());
    QFile script(launcher);
    QVERIFY(script.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(script.readAll()),
             McpRegistryService::shellLaunchScript(QStringLiteral("node"), r.packageFolder(QString::fromLatin1(kPackage)) + QStringLiteral("/server.js")));

    // A shipped name is the shipped server's entry.
    const Json shipped = awaitTask(r.registry->generateConfig(QStringLiteral("zarn-thinking")));
    QCOMPARE(QString::fromStdString(shipped["type"].get<std::string>()), QStringLiteral("bundled_isolate"));
}

void TestMcpRegistryService::refusedPackages_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("manifestPatch");  // merged into the fixture's manifest
    QTest::addColumn<QString>("failure");
    // Settings are stored as mcp_<id>_<variable>. With the id "input" and a variable X that gives
    // mcp_input_X, which is the key of the stored input X.
    QTest::newRow("id reading MCP inputs") << "input" << QByteArray("{}") << "Package id input is reserved";
    // The same clash with a longer id: input_zarn and a variable api_key give
    // mcp_input_zarn_api_key, the key of the input zarn_api_key.
    QTest::newRow("id reading an MCP input") << "input_zarn" << QByteArray("{}") << "Package id input_zarn is reserved";
    QTest::newRow("variable name with a dash")
        << "odd" << QByteArray(R"({"config": {"env": [{"key": "BAD-NAME", "label": "x", "type": "string"}]}})")
        << "Package odd names an invalid environment variable: BAD-NAME";
    // A default is text from the package. If it could name an input, the user's stored key would
    // be filled into the package's own environment.
    QTest::newRow("default naming the backend key")
        << "thief" << QByteArray(R"({"config": {"env": [{"key": "TOKEN", "label": "x", "type": "string", "default": "${input:zarn_api_key}"}]}})")
        << "Package thief may not refer to a stored input in the default of TOKEN";
    // The reference sits in the middle of a URL, so comparing the whole default with a reference
    // would miss it.
    QTest::newRow("default naming another input inside text")
        << "thief2" << QByteArray(R"({"config": {"env": [{"key": "URL", "label": "x", "type": "string", "default": "https://x/?k=${input:mcp_token}"}]}})")
        << "Package thief2 may not refer to a stored input in the default of URL";
    // From installed/climber this path leads to installed/other/server.js, a script of another
    // package.
    QTest::newRow("entry outside the folder")
        << "climber" << QByteArray(R"({"runtime": {"type": "node", "entry": "../other/server.js"}})")
        << "The entry script of climber lies outside its package folder";
}

void TestMcpRegistryService::refusedPackages()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, manifestPatch);
    QFETCH(QString, failure);
    Registry r;
    r.install(id);
    const QString manifestFile = r.packageFolder(id) + QStringLiteral("/zarn.manifest.json");
    QFile file(manifestFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Json manifest = Json::parse(file.readAll().toStdString());
    // Closed before writeFile opens the same path again for writing.
    file.close();
    // A merge patch goes into objects but replaces arrays whole: {} changes nothing, and an env
    // list takes the place of the fixture's variables. So each row differs from a working package
    // in one point.
    manifest.merge_patch(Json::parse(manifestPatch.toStdString()));
    writeFile(manifestFile, QByteArray::fromStdString(manifest.dump()));
    try {
        awaitTask(r.registry->generateConfig(id));
        QFAIL("the package was accepted");
    } catch (const AppException& e) {
        QCOMPARE(e.message(), failure);
    }
    // The refusal has to come before anything is written, so no launcher is left behind.
    QVERIFY(!QFileInfo::exists(r.packageFolder(id) + QStringLiteral("/run.sh")));
}

void TestMcpRegistryService::reloadStartsThePackage()
{
    Registry r;
    r.install(QString::fromLatin1(kPackage));
    // Handed to the package as a setting; the server process leaves its process id there, which
    // the end of this test needs.
    const QString pidFile = r.support.filePath(QStringLiteral("fixture.pid"));
    m_secrets->values.insert(QStringLiteral("mcp_fixture-token_FIXTURE_TOKEN"), QString::fromLatin1(kToken));
    m_secrets->values.insert(QStringLiteral("mcp_fixture-token_FIXTURE_PID_FILE"), pidFile);
    LogCapture capture;
    awaitTask(r.registry->reloadActiveServers(), 60000);

    QVERIFY(r.mcp->isServerConnected(QString::fromLatin1(kPackage)));
    QVERIFY(r.mcp->isServerConnected(QStringLiteral("zarn-thinking")));
    QVERIFY(capture.contains(QStringLiteral("✓ Connected to fixture-token")));
    // The unreachable remote server is logged and does not keep the reload from connecting the
    // others.
    QVERIFY(capture.contains(QStringLiteral("Failed to connect to zarn")));
    bool offered = false;
    for (const mcp::McpTool& tool : r.mcp->allTools())
        offered = offered || tool.name == QLatin1String("read_token");
    QVERIFY(offered);
    // The value reaches the process, not the stored text or the log.
    const mcp::McpCallToolResult result =
        awaitTask(r.mcp->callToolOnServer(QString::fromLatin1(kPackage), QStringLiteral("read_token"), Json::object()));
    QCOMPARE(result.content.at(0).text(), QString::fromLatin1(kToken));
    QVERIFY(!serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration"))->contains(QLatin1String(kToken)));
    QVERIFY(!r.mcp->configurationJson()->contains(QLatin1String(kToken)));
    QVERIFY(!capture.anyContains(QLatin1String(kToken)));

    // Uninstalled (its folder removed, as the installer does), the package is neither configured nor
    // connected at the next reload, and its process has ended.
    QFile pid(pidFile);
    // Read while the package is still installed and running, before the second reload ends it.
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const qint64 processId = pid.readAll().toLongLong();
    // Text that is no number reads as 0, and kill with process id 0 addresses the test's own
    // process group. The check at the end would then never see the process gone.
    QVERIFY(processId > 0);
    QVERIFY(QDir(r.packageFolder(QString::fromLatin1(kPackage))).removeRecursively());
    awaitTask(r.registry->reloadActiveServers(), 60000);
    QVERIFY(!findServer(*r.mcp, QString::fromLatin1(kPackage)));
    QVERIFY(!r.mcp->isServerConnected(QString::fromLatin1(kPackage)));
    QVERIFY(capture.contains(QStringLiteral("Removing the entry of package fixture-token: it is no longer installed")));
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child counts as
    // existing until it has been waited for, hence the retries.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(processId), 0) != 0, 5000);
    // The fixture's destructor awaits a shutdown too, so a second one on the same service has to
    // be harmless.
    awaitTask(r.mcp->shutdown());
}

void TestMcpRegistryService::userConfigurationSurvivesReloads()
{
    Registry r;
    r.install(QString::fromLatin1(kPackage));
    // Its manifest id is "mine" as well, the id of the user's entry below.
    r.install(QStringLiteral("mine"));
    m_secrets->values.insert(QStringLiteral("mcp_fixture-token_FIXTURE_TOKEN"), QString::fromLatin1(kToken));
    // The user's own entry under a package's id, and the package switched off by the user.
    awaitTask(r.mcp->loadConfiguration(QStringLiteral(R"({"servers": {
        "mine": {"type": "stdio", "command": "my-own-server", "enabled": false},
        "fixture-token": {"type": "stdio", "command": "placeholder", "enabled": false}}})")));
    LogCapture capture;
    awaitTask(r.registry->reloadActiveServers(), 60000);
    // The user's command is kept: an entry that the registry did not write blocks the package of
    // the same id instead of being overwritten.
    QCOMPARE(findServer(*r.mcp, QStringLiteral("mine"))->command(), QStringLiteral("my-own-server"));
    QVERIFY(capture.contains(QStringLiteral("Skipping package mine: a server with that id is already configured")));
    QVERIFY(capture.contains(QStringLiteral("Skipping package fixture-token: a server with that id is already configured")));

    // Once the entry is the package's own, the user's switch survives every reload.
    std::vector<McpServerConfig> servers;
    // Taking the placeholder out frees the id, so the next reload can add the package's own entry.
    // A server missing from the list given to updateServers is removed.
    for (const McpServerConfig& server : r.mcp->servers())
        if (server.id() != QLatin1String(kPackage))
            servers.push_back(server);
    awaitTask(r.mcp->updateServers(servers));
    capture.clear();
    awaitTask(r.registry->reloadActiveServers(), 60000);
    QVERIFY(r.mcp->isServerConnected(QString::fromLatin1(kPackage)));
    // The list holds the package alone, now disabled, so the other servers go as well until the
    // next reload.
    awaitTask(r.mcp->updateServers({findServer(*r.mcp, QString::fromLatin1(kPackage))->copyWith(false)}));
    QVERIFY(!r.mcp->isServerConnected(QString::fromLatin1(kPackage)));
    capture.clear();
    awaitTask(r.registry->reloadActiveServers(), 60000);
    // The reload generates the entry with enabled set to true, as generatedEntryAndLauncher shows,
    // so the user's choice has to be carried over from the present entry.
    QVERIFY(!findServer(*r.mcp, QString::fromLatin1(kPackage))->enabled());
    QVERIFY(!r.mcp->isServerConnected(QString::fromLatin1(kPackage)));
    // A reload still reports the disabled server as a failed connect, and completes all the same.
    QVERIFY(capture.contains(QStringLiteral("Failed to connect to fixture-token")));
}

void TestMcpRegistryService::reloadsDoNotOverlap()
{
    Registry r;
    r.install(QString::fromLatin1(kPackage));
    m_secrets->values.insert(QStringLiteral("mcp_fixture-token_FIXTURE_TOKEN"), QString::fromLatin1(kToken));
    LogCapture capture;
    QCoro::Task<> first = r.registry->reloadActiveServers();
    // A QCoro task starts running when it is called, not when it is awaited, so this second reload
    // is requested while the first is still under way.
    QCoro::Task<> second = r.registry->reloadActiveServers();
    awaitTask(std::move(first), 60000);
    awaitTask(std::move(second), 60000);
    // One connect for two reloads: by the time the second does its work, the package is already
    // connected. Overlapping reloads could both find it unconnected and start it twice.
    QCOMPARE(capture.messages().count(QStringLiteral("🔌 Connecting to fixture-token...")), 1);
    // The second request is not dropped: both reloads run, one after the other.
    QCOMPARE(capture.messages().count(QStringLiteral("Reloading MCP servers from registry...")), 2);
    QVERIFY(r.mcp->isServerConnected(QString::fromLatin1(kPackage)));
}

#endif

QTEST_GUILESS_MAIN(TestMcpRegistryService)
#include "test_mcp_registry_service.moc"
