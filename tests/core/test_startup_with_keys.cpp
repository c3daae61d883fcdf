// Start-up with both keys in the real keyring and a remote ZARN server that never answers: start-up
// completes while the remote connection is still under way, the built-in servers connect in the
// background, and the chat's next model request carries their tools.
#include "composition/initialize_services.h"
#include "core/mcp/mcp_types.h"
#include "core/services/addon/addon_registry.h"
#include "core/services/mcp_registry_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "features/chat/presentation/chat_notifier.h"
#include "await_task.h"
#include "fake_gemini_server.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTest>
#include <algorithm>

using namespace zarn;
using namespace zarn::test;

namespace {

constexpr const char* kModelKey = "gemini-key-for-start-up-0123456789";
constexpr const char* kBackendKey = "zarn-key-for-start-up-0123456789";

}  // namespace

class TestStartupWithKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsTheServersWithoutWaitingForThem();
};

#ifndef Q_MOC_RUN

void TestStartupWithKeys::startsTheServersWithoutWaitingForThem()
{
    TempPreferencesFolder folder;
    // A remote server that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held << socket;
    });
    {
        QFile preferences(folder.path() + QStringLiteral("/preferences.json"));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write(QStringLiteral(R"({"zarn_mcp_host": "http://127.0.0.1:%1"})").arg(silent.serverPort()).toUtf8());
    }
    FakeGeminiServer model;
    QVERIFY(model.listen());
    model.setApiKey(QString::fromLatin1(kModelKey));
    model.enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("Hello."))}));
    qputenv("ZARN_GEMINI_API_URL", model.baseUrl().toUtf8());

    // The keys as the person stored them, in the session's Secret Service.
    SecureStorageService keyring;
    keyring.init();
    awaitTask(keyring.saveGeminiApiKey(QString::fromLatin1(kModelKey)));
    awaitTask(keyring.saveZarnApiKey(QString::fromLatin1(kBackendKey)));

    LogCapture capture;
    awaitTask(initializeServices(), 20000);
    MultiMcpService& mcp = serviceLocator().get<MultiMcpService>();
    // Start-up is over while the remote server still has not answered.
    QCOMPARE(mcp.connectionState(QStringLiteral("zarn")), std::optional(McpConnectionState::Connecting));
    QVERIFY(serviceLocator().isBuilt<McpRegistryService>());
    QVERIFY(serviceLocator().get<AddonRegistry>().getAddon(QStringLiteral("custom-http-mcp")));

    // The start-up lines keep their order: the auto-start's, then the success line.
    const QStringList order{QStringLiteral("Initializing bundled MCP servers..."), QStringLiteral("✓ Node.js detected: "),
                            QStringLiteral("Reloading MCP servers from registry..."), QStringLiteral("🔌 Connecting to zarn..."),
                            QStringLiteral("✓ All services initialized successfully")};
    const QStringList messages = capture.messages();
    qsizetype at = -1;
    for (const QString& line : order) {
        qsizetype found = -1;
        for (qsizetype i = at + 1; i < messages.size() && found < 0; ++i)
            if (messages.at(i).startsWith(line))
                found = i;
        QVERIFY2(found > at, qPrintable(line));
        at = found;
    }

    // The built-in servers come in the background.
    QTRY_VERIFY_WITH_TIMEOUT(mcp.isServerConnected(QStringLiteral("zarn-local-system")) && mcp.isServerConnected(QStringLiteral("zarn-thinking")),
                             20000);
    QSet<QString> builtInTools;
    for (const ConnectedServer& server : mcp.connectedServers())
        if (server.id() != QLatin1String("zarn"))
            for (const mcp::McpTool& tool : server.tools)
                builtInTools.insert(tool.name);
    QVERIFY(builtInTools.size() > 5);

    chatProvider().send(QStringLiteral("What can you do?"));
    QTRY_VERIFY_WITH_TIMEOUT(!model.requests().isEmpty(), 10000);
    QVERIFY2(model.violations().isEmpty(), qPrintable(model.violations().join(QLatin1Char('\n'))));
    const Json body = model.bodies().constFirst();
    QSet<QString> declared;
    for (const Json& declaration : body["tools"][0]["functionDeclarations"])
        declared.insert(QString::fromStdString(declaration["name"].get<std::string>()));
    QVERIFY2(declared.contains(builtInTools), qPrintable(QStringList(builtInTools.begin(), builtInTools.end()).join(QLatin1Char(','))));

    // Neither key reached the log or the stored configuration.
    QVERIFY(!capture.anyContains(QString::fromLatin1(kModelKey)));
    QVERIFY(!capture.anyContains(QString::fromLatin1(kBackendKey)));
    QVERIFY(!mcp.configurationJson()->contains(QString::fromLatin1(kBackendKey)));

    awaitTask(mcp.shutdown());
    // The shutdown stops waiting after its bound; a close slower than that (a loaded sanitized run)
    // must still end before the test does, or its waiting coroutine is left behind.
    const auto anyClosing = [&mcp] {
        QStringList ids{QStringLiteral("zarn-local-system"), QStringLiteral("zarn-thinking"), QStringLiteral("zarn")};
        for (const McpServerConfig& server : mcp.servers())
            ids << server.id();
        return std::any_of(ids.cbegin(), ids.cend(), [&mcp](const QString& id) { return mcp.connectionState(id).has_value(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!anyClosing(), 30000);
    awaitTask(keyring.deleteAllApiKeys());
    qDeleteAll(held);
}

#endif

QTEST_GUILESS_MAIN(TestStartupWithKeys)
#include "test_startup_with_keys.moc"
