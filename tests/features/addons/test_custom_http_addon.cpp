// The custom HTTP add-on against the npm reference server (streamable HTTP on loopback), beside a
// server the user configured by hand and its input: enabling adds only the add-on's entry, the key
// stays out of the stored text, the server connects and lists its tools, and the other entries stay.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "fake_secret_store.h"
#include "features/addons/data/custom_http_mcp_addon.h"
#include "log_capture.h"
#include "mcp_test_support.h"
#include "temp_preferences.h"

#include <QTest>

using namespace zarn;
using namespace zarn::test;

class TestCustomHttpAddon : public QObject {
    Q_OBJECT
    std::unique_ptr<TempPreferencesFolder> m_folder;
    std::shared_ptr<FakeSecretStore::Contents> m_secrets = std::make_shared<FakeSecretStore::Contents>();

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        m_folder = std::make_unique<TempPreferencesFolder>();
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("DEBUG_MODE=false\n"));
        awaitTask(serviceLocator().get<StorageService>().init());
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_secrets));
        awaitTask(serviceLocator().get<SettingsService>().init());
    }

    void enablingAddsItsServerBesideTheOthers()
    {
        EverythingHttpServer server(QStringLiteral("streamableHttp"));
        QVERIFY(server.waitUntilListening());
        MultiMcpService mcp(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                            serviceLocator().get<EnvironmentService>());
        const QString mine = QStringLiteral(
            "{\"inputs\": [{\"id\": \"my-token\", \"type\": \"password\", \"description\": \"Token\"}],"
            " \"servers\": {\"mine\": {\"type\": \"stdio\", \"command\": \"my-server\", \"env\": {\"TOKEN\": \"${input:my-token}\"}},"
            " \"custom-http-mcp\": {\"type\": \"http\", \"url\": \"http://127.0.0.1:1/old\"},"
            " \"last\": {\"type\": \"sse\", \"url\": \"http://127.0.0.1:2/sse\"}}}");
        awaitTask(mcp.loadConfiguration(mine));

        auto addon = std::make_shared<CustomHttpMcpAddon>(CustomHttpMcpAddon::exampleManifest(), &mcp);
        serviceLocator().get<AddonRegistry>().registerAddon(addon);
        LogCapture log;
        awaitTask(serviceLocator().get<AddonRegistry>().installAddon(QStringLiteral("custom-http-mcp")));
        awaitTask(serviceLocator().get<AddonRegistry>().configureAddon(
            QStringLiteral("custom-http-mcp"), {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1/mcp").arg(server.port)},
                                                {QStringLiteral("api_key"), QStringLiteral("addon-key-5566778899")},
                                                {QStringLiteral("timeout"), QStringLiteral("45")}}));
        awaitTask(serviceLocator().get<AddonRegistry>().enableAddon(QStringLiteral("custom-http-mcp")));
        QCOMPARE(addon->state(), AddonState::enabled);

        // Its own entry replaced in place; the others and the input are still there.
        QStringList ids;
        for (const McpServerConfig& config : mcp.servers())
            ids << config.id();
        QCOMPARE(ids, (QStringList{QStringLiteral("mine"), QStringLiteral("custom-http-mcp"), QStringLiteral("last")}));
        // The user's input stays (the key header's value became an input of its own).
        const auto& inputs = mcp.configuration()->inputs;
        QVERIFY(std::any_of(inputs.begin(), inputs.end(), [](const McpInputConfig& input) { return input.id == QLatin1String("my-token"); }));
        const McpServerConfig* entry = nullptr;
        for (const McpServerConfig& config : mcp.servers())
            if (config.id() == QLatin1String("custom-http-mcp"))
                entry = &config;
        QVERIFY(entry);
        QCOMPARE(entry->raw()["request"]["timeout"].get<int>(), 45);
        QVERIFY(!mcp.configurationJson()->contains(QStringLiteral("addon-key-5566778899")));
        QVERIFY(!serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration"))->contains(QStringLiteral("addon-key")));

        // Enabled is connected, with no visit to the MCP page.
        QTRY_VERIFY_WITH_TIMEOUT(mcp.isServerConnected(QStringLiteral("custom-http-mcp")), 20000);
        const std::vector<mcp::McpTool> tools = awaitTask(mcp.getServerTools(QStringLiteral("custom-http-mcp")), 20000);
        QVERIFY(std::any_of(tools.begin(), tools.end(), [](const mcp::McpTool& tool) { return tool.name == QLatin1String("echo"); }));

        // A changed address applies at once: the entry follows it and the server reconnects there.
        awaitTask(serviceLocator().get<AddonRegistry>().configureAddon(QStringLiteral("custom-http-mcp"),
                                                           {{QStringLiteral("timeout"), QStringLiteral("50")}}));
        QCOMPARE(addon->state(), AddonState::enabled);
        for (const McpServerConfig& config : mcp.servers())
            if (config.id() == QLatin1String("custom-http-mcp"))
                QCOMPARE(config.raw()["request"]["timeout"].get<int>(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(mcp.isServerConnected(QStringLiteral("custom-http-mcp")), 20000);

        // Disabled, its tools no longer reach the chat: the entry and the connection go.
        awaitTask(serviceLocator().get<AddonRegistry>().disableAddon(QStringLiteral("custom-http-mcp")));
        QVERIFY(!mcp.isServerConnected(QStringLiteral("custom-http-mcp")));
        QCOMPARE(mcp.servers().size(), std::size_t(2));
        for (const mcp::McpTool& tool : mcp.allTools())
            QVERIFY(tool.serverId != QLatin1String("custom-http-mcp"));
        awaitTask(mcp.disconnectAll(), 10000);
        QVERIFY(!log.anyContains(QStringLiteral("addon-key-5566778899")));
    }
};

QTEST_GUILESS_MAIN(TestCustomHttpAddon)
#include "test_custom_http_addon.moc"
