// The built-in servers reached the way the application reaches them: a configuration
// entry of type "bundled_isolate", the connection service, a worker per connection.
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
#include "mcp_test_support.h"
#include "temp_preferences.h"

#include <QTest>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

// Connects to the built-in servers through MultiMcpService and checks what they advertise and how
// a few tool calls answer. The fixture first registers the servers and initialises the
// process-wide services, with storage and secrets ready before the settings. Each test then builds
// its own MultiMcpService on those shared services, loads a JSON configuration, connects, inspects
// the connected entries and calls tools. It ends by disconnecting and waiting for the worker count
// to reach zero, so the next test starts with no worker left over.
template <typename T>
QStringList namesOf(const std::vector<T>& items)
{
    QStringList names;
    for (const T& item : items)
        names << item.name;
    return names;
}

}  // namespace

class TestBuiltinServersService : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Held through a shared pointer because the store built on it is moved into the secure storage
    // service, while the fixture keeps its own hold on the contents.
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // Must run before any connection: the "command" values in the configurations below are
        // names of registered servers, not programs to start.
        registerBuiltInServers();
        // Created before the storage and settings services are initialised, and kept in a member
        // so that the folder lasts through both tests.
        m_folder = std::make_unique<TempPreferencesFolder>();
        // Sets a tool-call time-out of 15000 ms, half of the 30000 that the connect waits below
        // allow.
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
        awaitTask(serviceLocator().get<StorageService>().init());
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
        awaitTask(serviceLocator().get<SettingsService>().init());
    }

    void bothServersThroughTheConnectionService()
    {
        MultiMcpService service(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                                serviceLocator().get<EnvironmentService>());
        awaitTask(service.loadConfiguration(QStringLiteral(R"({"servers": {
            "system": {"type": "bundled_isolate", "command": "zarn-local-system"},
            "time": {"type": "bundled_isolate", "command": "zarn-time"}}})")));
        awaitTask(service.connectToServer(QStringLiteral("system")), 30000);
        awaitTask(service.connectToServer(QStringLiteral("time")), 30000);

        const ConnectedServerMap connected = service.connectedServers();
        // The checks below go by position: "system" is at index 0 and "time" at index 1.
        QCOMPARE(connected.size(), size_t(2));
        QCOMPARE(connected[0].serverInfo.name, QStringLiteral("zarn-local-system"));
        // Compares order as well as names, so moving a tool within the server's listing fails here
        // even when the set of tools is unchanged.
        QCOMPARE(namesOf(connected[0].tools),
                 (QStringList{"get_platform_info", "list_directory", "fetch_url", "execute_command", "read_file",
                              "write_file", "search_files", "list_processes", "get_system_resources", "net_ping"}));
        QCOMPARE(namesOf(connected[0].prompts), (QStringList{"diagnose_error", "summarize_system"}));
        QVERIFY(connected[0].resources.empty());
        QCOMPARE(connected[1].serverInfo.name, QStringLiteral("zarn-time"));
        QCOMPARE(connected[1].serverInfo.version, QStringLiteral("1.0.5"));
        QCOMPARE(namesOf(connected[1].tools),
                 (QStringList{"current_time", "relative_time", "days_in_month", "get_timestamp", "convert_time", "get_week_year"}));
        QVERIFY(connected[1].prompts.empty());
        QVERIFY(connected[1].resources.empty());

        // The connection service hands the server the user's documents folder.
        const McpCallToolResult info =
            awaitTask(service.callToolOnServer(QStringLiteral("system"), QStringLiteral("get_platform_info"), Json::object()));
        // The expected folder comes from the same function that supplies the server's environment,
        // so the test holds on any machine. It may be empty, and then there is no documents line
        // to look for.
        const QString documents = MultiMcpService::bundledEnvironment(QStringLiteral("zarn-local-system")).value(QStringLiteral("APP_DOCUMENTS"));
        if (!documents.isEmpty())
            QVERIFY(info.content.at(0).text().contains(QStringLiteral("\nDocuments: %1\n").arg(documents)));
        Json week = Json::object();
        // 23 March 2025 is a Sunday, the last day of the ISO week that began on 17 March, hence
        // 12. Weeks starting on Sunday, with 1 January in week 1, would give 13.
        week["date"] = "2025-03-23";
        const McpCallToolResult weeks = awaitTask(service.callToolOnServer(QStringLiteral("time"), QStringLiteral("get_week_year"), week));
        QCOMPARE(weeks.content.at(0).text(), QStringLiteral("The week of the year is 12, and the isoWeek of the year is 12."));

        awaitTask(service.disconnectAll());
        // The count covers the whole process and may lag behind the finished disconnect, so it is
        // polled for up to 5 seconds instead of read once.
        QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000);
    }

    void localAssistantThroughTheConnectionService()
    {
        MultiMcpService service(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                                serviceLocator().get<EnvironmentService>());
        awaitTask(service.loadConfiguration(QStringLiteral(R"({"servers": {
            "assistant": {"type": "bundled_isolate", "command": "zarn-local"}}})")));
        awaitTask(service.connectToServer(QStringLiteral("assistant")), 30000);

        const ConnectedServerMap connected = service.connectedServers();
        QCOMPARE(connected.size(), size_t(1));
        QCOMPARE(connected[0].serverInfo.name, QStringLiteral("zarn-local"));
        QCOMPARE(connected[0].serverInfo.version, QStringLiteral("1.0.0"));
        // Some names, such as list_directory and execute_command, also exist on the local system
        // server, so the full list is what tells the two servers apart.
        QCOMPARE(namesOf(connected[0].tools),
                 (QStringList{"get_system_info", "list_directory", "read_file_snippet", "search_files", "list_printers",
                              "get_print_queue", "check_internet", "list_processes", "check_firewall", "check_antivirus",
                              "check_pending_updates", "kill_process", "flush_dns", "list_network_interfaces",
                              "clear_print_queue", "get_os_logs", "get_clipboard", "fetch_url", "execute_command", "write_file"}));
        QCOMPARE(namesOf(connected[0].prompts), (QStringList{"printer_diagnose", "system_tuneup", "security_audit", "network_fix"}));
        QVERIFY(connected[0].resources.empty());

        // Started with an empty environment: no roots.
        const McpCallToolResult info =
            awaitTask(service.callToolOnServer(QStringLiteral("assistant"), QStringLiteral("get_system_info"), Json::object()));
        // Just the tail is compared, because the text before it describes the machine the test
        // runs on.
        QVERIFY(info.content.at(0).text().endsWith(QLatin1String("\n\nAvailable Roots:\n{}")));
        // A successful answer leaves the error flag out altogether, which is different from
        // sending it as false.
        QVERIFY(!info.hasErrorFlag);

        awaitTask(service.disconnectAll());
        QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000);
    }
};

QTEST_GUILESS_MAIN(TestBuiltinServersService)
#include "test_builtin_servers_service.moc"
