// The MCP tester in the application's root view under a real X server (Xvfb, xcb), driven as a person
// would against the npm reference server: a refused address, header rows, the connection, a search, a
// tool run, copying the log, and leaving the page. Shots land in build/screenshots/mcp-tester-*.png.
#include "screen_driver.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "fake_secret_store.h"
#include "features/mcp_tester/data/mcp_test_repository.h"
#include "features/mcp_tester/presentation/mcp_tester_notifier.h"
#include "log_capture.h"
#include "mcp_test_support.h"
#include "platform/system_appearance.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using zarn::test::visibleItem;
using namespace zarn::test;

// Walks the tester page through one long session: input that is refused, a failed connection, a
// real one, a tool run, the log and two ways of disconnecting. initTestCase puts a notifier and
// repository made by the test behind the page, so the single test slot can compare what the window
// shows with m_tester's state and m_repository's connection. Its steps build on each other, since
// typed text, log lines and the connection carry over from one to the next. The reference server's
// own output confirms from the far side that connections really end.
class TestMcpTesterScreen : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    // An instance of the test's own, not the one from the service locator that other services here
    // come from.
    SettingsService m_settings;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    McpTesterNotifier* m_tester = nullptr;
    // Shared with the notifier. The test keeps its own handle so that it can still ask about the
    // connection after the page has been left.
    std::shared_ptr<McpTestRepositoryImpl> m_repository;
    AppRouter* m_router = nullptr;
    // Has this as parent but is deleted early, in cleanupTestCase. A deleted QObject leaves its
    // parent's list of children, so it is not deleted twice.
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;


private Q_SLOTS:
    // Runs once before the test slot. The order holds it together: secrets before the storage that
    // reads them, the tester before the QML that shows it, the providers exposed before the page
    // is loaded.
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The keys are written straight into the shared contents, so the store already holds them
        // when SecureStorageService receives it.
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        m_repository = std::make_shared<McpTestRepositoryImpl>(serviceLocator().get<LoggerService>(), 3000);
        m_tester = new McpTesterNotifier(m_repository, serviceLocator().get<LoggerService>(), this);
        // Installed before load(), so that the page works with this tester, the same object whose
        // state the checks below read.
        QmlInstance<McpTesterNotifier>::install(m_tester);
        m_language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        // An empty list means that the QML failed to load, so the check has to come before
        // constFirst().
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Names the scrolling part of this page, so the driver does not have to choose one by
        // itself.
        m_screen.attach(m_window, QStringLiteral("mcp-tester-"), 500, ScrollArea::named(QStringLiteral("testerBody")));
        m_window->resize(1280, 1000);
    }

    // The pages go before the tester they read.
    void cleanupTestCase() { delete m_engine; }

    // One slot instead of several, because each stage needs the page as the stage before left it.
    // The server and the log capture are locals and go away when the slot returns, also when a
    // failed check returns early.
    void testerAsAPersonUsesIt()
    {
        EverythingHttpServer server(QStringLiteral("sse"));
        // Connecting before the server process listens would be refused and look like a fault of
        // the page.
        QVERIFY(server.waitUntilListening());
        // Started before any secret is typed, so the two checks after the log is copied cover the
        // whole session up to there.
        LogCapture log;

        m_router->go(QStringLiteral("/mcp-tester"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("mcpTesterScreen")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("noLogs")));
        m_screen.shoot(QStringLiteral("empty"));

        // A refused address: words under the field, nothing logged.
        m_screen.type(m_screen.find(QStringLiteral("urlField")), QStringLiteral("ftp://example.com/mcp"));
        // The steps rely on type() replacing what a field held: the address goes from this one to
        // a complete new one, and the search from "zzz-none" to "echo".
        m_screen.click(m_screen.find(QStringLiteral("testButton")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("urlError")), QStringLiteral("Only HTTP/HTTPS URLs are supported"));
        // A plain check is enough, because the error under the field has already been awaited and
        // the refusal is therefore done.
        QVERIFY(m_screen.find(QStringLiteral("noLogs")));

        // A key header: its value is masked.
        m_screen.click(m_screen.find(QStringLiteral("addHeader")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("headerRow0")));
        m_screen.type(m_screen.find(QStringLiteral("headerName"), m_screen.find(QStringLiteral("headerRow0"))), QStringLiteral("X-API-KEY"));
        // Kept in a variable, since the same field is typed into and then asked for its echo mode.
        QQuickItem* value = m_screen.find(QStringLiteral("headerValue"), m_screen.find(QStringLiteral("headerRow0")));
        m_screen.type(value, QStringLiteral("screen-secret-99"));
        QTRY_COMPARE(value->property("echoMode").toInt(), 2);  // TextInput.Password
        m_screen.shoot(QStringLiteral("form"));

        // A closed port: the failure stands under the field and in the log.
        m_screen.type(m_screen.find(QStringLiteral("urlField")), QStringLiteral("http://127.0.0.1:%1/sse").arg(freeLoopbackPort()));
        m_screen.click(m_screen.find(QStringLiteral("testButton")));
        // Waits for the attempt to be over as well as for the error text, because the checks that
        // follow read the log and the page once, without polling.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.textOf(QStringLiteral("urlError")).length() > 0 && !m_tester->isConnecting(), 10000);
        QVERIFY(m_tester->logText().contains(QStringLiteral("❌ Connection failed: ")));
        QVERIFY(m_screen.find(QStringLiteral("urlField")));
        m_screen.shoot(QStringLiteral("failed"));

        // The real server.
        m_screen.type(m_screen.find(QStringLiteral("urlField")), QStringLiteral("http://127.0.0.1:%1/sse").arg(server.port));
        m_screen.click(m_screen.find(QStringLiteral("testButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("serverInfo")), 15000);
        // Name and version come from the server and are compared exactly, so a reference package
        // that reports other values fails here.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("value_Name")), QStringLiteral("mcp-servers/everything"));
        QCOMPARE(m_screen.textOf(QStringLiteral("value_Version")), QStringLiteral("2.0.0"));
        QVERIFY(!m_screen.find(QStringLiteral("connectionForm")));
        QVERIFY(m_screen.find(QStringLiteral("toolsList")));
        // The panel for running a tool appears after one is picked, which the click on "tool_echo"
        // below confirms.
        QVERIFY(!m_screen.find(QStringLiteral("toolExecution")));
        m_screen.shoot(QStringLiteral("connected"));

        // Search, pick "echo", run it.
        m_screen.type(m_screen.find(QStringLiteral("toolSearch")), QStringLiteral("zzz-none"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("noMatch")), QStringLiteral("No tools match \"zzz-none\""));
        m_screen.type(m_screen.find(QStringLiteral("toolSearch")), QStringLiteral("echo"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("tool_echo")));
        m_screen.click(m_screen.find(QStringLiteral("tool_echo")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("toolExecution")));
        QCOMPARE(m_screen.textOf(QStringLiteral("selectedToolName")), QStringLiteral("echo"));
        QCOMPARE(m_screen.textOf(QStringLiteral("argumentsField")), QStringLiteral("{}"));
        // Cut off on purpose: the object is never closed, so it cannot be parsed. The error must
        // show and the button must be disabled until the complete text is typed.
        m_screen.type(m_screen.find(QStringLiteral("argumentsField")), QStringLiteral("{\"message\": "));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("argumentsError")), QStringLiteral("Invalid JSON"));
        QVERIFY(!m_screen.find(QStringLiteral("executeButton"))->isEnabled());
        m_screen.type(m_screen.find(QStringLiteral("argumentsField")), QStringLiteral("{\"message\": \"hi from the screen\"}"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("executeButton"))->isEnabled());
        m_screen.click(m_screen.find(QStringLiteral("executeButton")));
        // Looks for the echoed text inside the result, so that anything shown around it does not
        // matter.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.textOf(QStringLiteral("toolResult")).contains(QStringLiteral("Echo: hi from the screen")), 10000);
        m_screen.shoot(QStringLiteral("executed"));
        // An error under the arguments shows, and leaves the whole result box in view, under the
        // scrolled part and above the button.
        const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        QQuickItem* resultBox = m_screen.find(QStringLiteral("toolResultBox"));
        QVERIFY(resultBox);
        // Measured while there is no error, to be compared once the error line has taken its place
        // in the layout.
        const qreal resultHeight = resultBox->height();
        // A box collapsed to nearly nothing would also pass the position checks below, so it must
        // have a real height first.
        QVERIFY(resultHeight >= 30);
        m_screen.type(m_screen.find(QStringLiteral("argumentsField")), QStringLiteral("{\"message\": "));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("argumentsError")), QStringLiteral("Invalid JSON"));
        m_screen.shoot(QStringLiteral("executed-invalid"));
        // The error line must take its space from somewhere else; the result box may not shrink
        // for it.
        QCOMPARE(resultBox->height(), resultHeight);
        const QRectF box = sceneRect(resultBox);
        // Scene coordinates grow downwards, so a smaller value is higher up. Together the checks
        // demand this order from top to bottom: the scrolled part, the error, the result box, the
        // button, with no overlap between neighbours.
        QVERIFY(box.top() >= sceneRect(m_screen.find(QStringLiteral("executionScroller"))).bottom());
        QVERIFY(box.bottom() <= sceneRect(m_screen.find(QStringLiteral("executeButton"))).top());
        const QRectF error = sceneRect(m_screen.find(QStringLiteral("argumentsError")));
        // Makes sure the error line really takes up room; a line of no height would meet the
        // position checks without being readable.
        QVERIFY(error.height() > 8);
        QVERIFY(error.top() >= sceneRect(m_screen.find(QStringLiteral("executionScroller"))).bottom());
        QVERIFY(error.bottom() <= box.top());

        // Copy the log: exactly its lines, then the notice.
        m_screen.click(m_screen.find(QStringLiteral("copyLogs")));
        // The lines are joined by line breaks with none after the last: two lines "a" and "b"
        // would give "a", a break, then "b".
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), m_tester->state().logs.join(QLatin1Char('\n')));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("notice")), QStringLiteral("Logs copied to clipboard"));
        QVERIFY(!log.anyContains(QStringLiteral("screen-secret-99")));
        QVERIFY(!log.anyContains(QStringLiteral("hi from the screen")));

        // The narrow window stacks nothing away: the row takes the full width.
        m_window->resize(700, 1000);
        m_screen.shoot(QStringLiteral("connected-700"));
        // Back to the full width, so the remaining clicks meet the layout that the earlier steps
        // used.
        m_window->resize(1280, 1000);

        // Both clear buttons leave the one line that says so.
        for (const char* button : {"clearLogs", "clearLogsInPanel"}) {
            m_screen.click(m_screen.find(QLatin1String(button)));
            // Clearing adds its own line afterwards, so the expected size is 1 and not 0.
            QTRY_COMPARE(m_tester->state().logs.size(), 1);
            QVERIFY(m_tester->state().logs.constFirst().endsWith(QStringLiteral("Logs cleared")));
        }

        // Disconnect on the information card: the server's session ends, a fresh form comes back.
        m_screen.click(m_screen.find(QStringLiteral("disconnectButton")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("connectionForm")));
        // Before the click the log held the single line "Logs cleared". Had disconnecting just
        // added its line there would be two, so a size of 1 with the new text shows that the log
        // was started again.
        QCOMPARE(m_tester->state().logs.size(), 1);
        QVERIFY(m_tester->state().logs.constFirst().endsWith(QStringLiteral("✅ Disconnected successfully")));
        QCOMPARE(m_screen.textOf(QStringLiteral("urlField")), QString());
        // The server prints this line for each session that ends, and the output is counted from
        // the start. It is therefore 1 here and 2 after the second session.
        QTRY_VERIFY_WITH_TIMEOUT(server.output().count("Client Disconnected") == 1, 5000);

        // Connected again, then leaving the page closes the connection; coming back starts afresh.
        m_screen.type(m_screen.find(QStringLiteral("urlField")), QStringLiteral("http://127.0.0.1:%1/sse").arg(server.port));
        m_screen.click(m_screen.find(QStringLiteral("testButton")));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("serverInfo")), 15000);
        // This time nothing is pressed to disconnect: leaving the page has to close the connection
        // by itself, which both the server's count and the repository confirm.
        m_screen.click(m_screen.find(QStringLiteral("back")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("mcpTesterScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(server.output().count("Client Disconnected") == 2, 5000);
        QVERIFY(!m_repository->isConnected());
        m_router->go(QStringLiteral("/mcp-tester"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("noLogs")));
        // The address typed before leaving must not come back, as the page opens with an empty
        // form.
        QCOMPARE(m_screen.textOf(QStringLiteral("urlField")), QString());
    }
};

// Provides main() with the application object and runs the slots above. The included moc file
// holds the meta-object code of a class defined in this .cpp file.
QTEST_MAIN(TestMcpTesterScreen)
#include "test_mcp_tester_screen.moc"
