// The MCP servers page in the application's root view under a real X server (Xvfb, xcb), driven as a
// person would: add the npm reference server (stdio) through the dialog, connect it, see its tools,
// resources and prompts, run a prompt with and without its argument, view a markdown and a blob-only
// resource, and meet a failing server's error. Shots into build/screenshots/mcp-*.png.
#include "screen_driver.h"
#include "composition/built_in_servers.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "await_task.h"
#include "fake_mcp_http.h"
#include "fake_secret_store.h"
#include "features/mcp_management/presentation/multi_mcp_notifier.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "mcp_screen_fixtures.h"
#include "mcp_test_support.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"
#include "test_http_server.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using zarn::test::visibleItem;
using namespace zarn::test;

// Drives the application window with clicks and keys against a live node process and a small HTTP
// server. initTestCase builds the services, notifiers, router and QML engine once, and Qt Test
// then runs the slots in the order they are declared. The slots share that state:
// blobResourceAndFailingServer builds its configuration from the server that addConnectAndBrowse
// added, and arabic reads a card which that configuration brought in. m_screen acts on the window,
// while m_service and m_holder supply values that the page is checked against. A later slot run
// alone, or moved ahead of the others, does not find what it needs.
class TestMcpServersScreen : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    // Filled in initTestCase before the storage and settings services start, and held until the
    // test object is destroyed, so the same folder serves all slots.
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // The objects created below with this as parent are deleted by QObject, so no slot deletes
    // them. The window is a root object of the engine and is just borrowed here.
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    MultiMcpService* m_service = nullptr;
    MultiMcpNotifier* m_holder = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    // A member rather than a local of one slot: it starts listening in initTestCase, and its
    // address is needed later, in blobResourceAndFailingServer.
    TestHttpServer m_blobServer;
    ScreenDriver m_screen;

private Q_SLOTS:
    // Qt Test calls this once, before the other slots. A failing QVERIFY returns from it at once,
    // and the test slots are then skipped, so they can count on a window that exists and is
    // exposed.
    void initTestCase()
    {
        registerBuiltInServers();
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // The script's path is later typed into the dialog as node's first argument. Checking it
        // here gives a clear message instead of a connection that times out much later.
        QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
        // Qt Quick Controls takes its style when the first QML importing it is loaded, so this has
        // to come before the engine's load().
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_folder = std::make_unique<TempPreferencesFolder>();
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
        // Each start is awaited before the next step, since these calls return tasks and the
        // services further down are built on storage, secrets and settings that must be ready.
        awaitTask(serviceLocator().get<StorageService>().init());
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        awaitTask(serviceLocator().get<SettingsService>().init());
        // Past the onboarding gate.
        awaitTask(serviceLocator().get<SecureStorageService>().saveGeminiApiKey(QStringLiteral("gemini-key-0123456789")));
        awaitTask(serviceLocator().get<SecureStorageService>().saveZarnApiKey(QStringLiteral("zarn-key-0123456789")));

        // No port is named here; blobResourceAndFailingServer asks baseUrl() for the address
        // instead of assuming one.
        QVERIFY(m_blobServer.listen(QHostAddress::LocalHost));
        serveBlobResource(m_blobServer);

        m_language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        // The providers get their onboarding, server and router objects before expose(), and
        // expose() comes before load(), so the root QML finds them in place when its bindings
        // first run.
        m_providers->setOnboarding(new OnboardingNotifier({}, this),
                                   new SignInService(nullptr, nullptr, QStringLiteral("https://portal.test"),
                                                     &serviceLocator().get<LoggerService>(), this));
        m_service = new MultiMcpService(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                        serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>(), this);
        m_holder = new MultiMcpNotifier(*m_service, serviceLocator().get<SecureStorageService>(), this);
        m_providers->setMcpServers(m_holder);
        m_engine = new QQmlApplicationEngine(this);
        // The router is made from the engine, so the engine has to exist first; the providers then
        // receive the router.
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        // load() does not report failure by a return value. A QML error leaves the list of root
        // objects empty, which is what this check catches before constFirst() is called on it.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        // Clicks and screenshots need a window that the X server has really shown, so nothing is
        // driven before this point.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_screen.attach(m_window, QStringLiteral("mcp-"), 400, ScrollArea::interactiveFlickable());
        m_window->resize(1280, 1000);
    }

    void cleanupTestCase()
    {
        // The reference server may still be connected from the first slot. Waiting here lets the
        // shutdown task finish while the service still exists, before the parent deletes it.
        awaitTask(m_service->shutdown());
    }

    // Walks from an empty page to a connected server, then through its prompts and one of its
    // resources. It leaves the server "ref" in the service, and the next slot starts from it.
    void addConnectAndBrowse()
    {
        m_router->go(QStringLiteral("/settings/mcp"));
        // The QTRY macros repeat the lookup while events are processed, so page changes and
        // animations can finish. find() gives null for an item that is not there, which the later
        // negated checks use to see that a dialog has closed.
        QTRY_VERIFY(m_screen.find(QStringLiteral("mcp_servers_screen")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("add_new_server")));
        m_screen.shoot(QStringLiteral("empty-en"));

        // Add the reference server through the dialog.
        m_screen.click(m_screen.find(QStringLiteral("add_new_server")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("name_field")));
        QTest::qWait(400);  // past the dialog's opening
        m_screen.type(m_screen.find(QStringLiteral("name_field")), QStringLiteral("Reference"));
        m_screen.type(m_screen.find(QStringLiteral("id_field")), QStringLiteral("ref"));
        QQuickItem* transport = m_screen.find(QStringLiteral("transport_box"));
        m_screen.click(transport);
        // The list needs a moment to open, or the keys below would be sent before it can take
        // them.
        QTest::qWait(300);
        // Two steps down from the starting entry reach "STDIO (Local)", and Return picks it. The
        // currentText check below fails if the entries are ever put in another order.
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(m_screen.find(QStringLiteral("command_field")));
        QTRY_COMPARE(transport->property("currentText").toString(), QStringLiteral("STDIO (Local)"));
        QTest::qWait(400);  // past the list's closing
        m_screen.type(m_screen.find(QStringLiteral("command_field")), QStringLiteral("node"));
        // The order matters: node takes its first argument as the script to run and passes "stdio"
        // on to that script.
        for (const QString& argument : {everythingServerScript(), QStringLiteral("stdio")}) {
            m_screen.click(m_screen.find(QStringLiteral("add_argument")));
            QTRY_VERIFY(m_screen.find(QStringLiteral("argument_field")));
            // The button's tool tip stays hidden under the dialog it opened.
            QVERIFY(!m_screen.find(QStringLiteral("add_argument"))->property("toolTipAllowed").toBool());
            QTest::qWait(400);
            m_screen.type(m_screen.find(QStringLiteral("argument_field")), argument);
            // The first with Add, the second with Return.
            if (argument == everythingServerScript())
                m_screen.click(m_screen.find(QStringLiteral("argument_add")));
            else
                QTest::keyClick(m_window, Qt::Key_Return);
            // The small dialog must be gone before the next round, otherwise the lookup of
            // argument_field could find the one that is still closing.
            QTRY_VERIFY(!m_screen.find(QStringLiteral("argument_field")));
        }
        m_screen.shoot(QStringLiteral("add-dialog-en"));
        m_screen.click(m_screen.find(QStringLiteral("save")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("name_field")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("server_card_ref")));
        QTest::qWait(400);  // past the dialog's closing
        // args() is optional. An absent list becomes an empty one and is compared as 0 with 2, so
        // it fails as a normal mismatch.
        QCOMPARE(m_service->servers().front().args().value_or(QStringList()).size(), 2);

        // Connect it.
        QQuickItem* card = m_screen.find(QStringLiteral("server_card_ref"));
        // The second argument narrows the search to this card, which matters once several cards
        // have a button with the same name.
        m_screen.click(m_screen.find(QStringLiteral("connect"), card));
        // The card is looked up again on each poll instead of using the pointer above, so the
        // check still works if the page rebuilds its cards on a status change. The long limit
        // leaves time for a node process to start.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.textOf(QStringLiteral("status"), m_screen.find(QStringLiteral("server_card_ref"))) == QLatin1String("Connected"), 20000);
        // Without this the comparisons below could pass with 0 on both sides. They use the
        // notifier's own counts, so the number of tools the package offers is not fixed here.
        QTRY_VERIFY(m_holder->toolCount() > 0);
        QCOMPARE(m_screen.textOf(QStringLiteral("count_Connected")), QStringLiteral("1"));
        QCOMPARE(m_screen.textOf(QStringLiteral("count_Tools")), QString::number(m_holder->toolCount()));
        QCOMPARE(m_screen.textOf(QStringLiteral("count_Resources")), QString::number(m_holder->resourceCount()));
        QCOMPARE(m_screen.textOf(QStringLiteral("count_Prompts")), QString::number(m_holder->promptCount()));
        // Tools, resources and prompts stand under the server's name.
        QCOMPARE(m_screen.textOf(QStringLiteral("group_ref"), m_screen.find(QStringLiteral("tools_card"))), QStringLiteral("Reference"));
        QCOMPARE(m_screen.textOf(QStringLiteral("group_ref"), m_screen.find(QStringLiteral("prompts_card"))), QStringLiteral("Reference"));
        m_screen.shoot(QStringLiteral("connected-en"));

        // A prompt with its argument, then without it (the server refuses: a protocol error).
        m_screen.click(m_screen.find(QStringLiteral("execute_args-prompt")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("prompt_name")));
        QTest::qWait(400);
        // The server's description of the argument stands under its field, as plain text.
        QVERIFY(!m_screen.textOf(QStringLiteral("argumentDescription_city")).isEmpty());
        m_screen.type(m_screen.find(QStringLiteral("argument_city")), QStringLiteral("Paris"));
        m_screen.click(m_screen.find(QStringLiteral("execute")));
        // The typed argument comes back inside the server's text: "Paris" in the city field gives
        // "What's weather in Paris?".
        QTRY_COMPARE_WITH_TIMEOUT(m_screen.textOf(QStringLiteral("prompt_result")), QStringLiteral("What's weather in Paris?"), 15000);
        m_screen.shoot(QStringLiteral("prompt-result-en"));
        m_screen.click(m_screen.find(QStringLiteral("close")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("prompt_name")));
        QTest::qWait(400);
        m_screen.click(m_screen.find(QStringLiteral("execute_args-prompt")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("execute")));
        QTest::qWait(400);
        m_screen.click(m_screen.find(QStringLiteral("execute")));
        // Just the leading bracket is checked, so the wording after it may change. This run leaves
        // the city field untouched.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.textOf(QStringLiteral("prompt_error")).startsWith(QLatin1Char('[')), 15000);
        m_screen.shoot(QStringLiteral("prompt-error-en"));
        // The first run was closed with the button "close", this one with "close_x", so both ways
        // out of the dialog are covered.
        m_screen.click(m_screen.find(QStringLiteral("close_x")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("prompt_name")));

        // A markdown document of the reference server.
        const auto& resources = m_holder->resourceModel()->rows();
        // Takes the first row whose type mentions markdown, whatever its address is. That row's
        // uri then completes the name of its button, "view_" plus the uri.
        const auto markdown = std::find_if(resources.begin(), resources.end(), [](const auto& r) {
            return r.mimeType.contains(QLatin1String("markdown"));
        });
        QVERIFY(markdown != resources.end());
        QTest::qWait(400);
        m_screen.click(m_screen.find(QStringLiteral("view_") + markdown->uri));
        QTRY_VERIFY(m_screen.find(QStringLiteral("resource_title")));
        // The title shows that the dialog is open; the copy button is awaited separately, with a
        // longer limit, because the content is fetched from the server.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("copy_content")), 15000);
        m_screen.shoot(QStringLiteral("resource-markdown-en"));
        m_screen.click(m_screen.find(QStringLiteral("close")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("resource_title")));
    }

    // Replaces typing by loading a configuration text, then connects one server that answers with
    // a blob and one that fails.
    void blobResourceAndFailingServer()
    {
        // The first server is written back to JSON and put into the new text, so front() needs the
        // server from addConnectAndBrowse to be there.
        const QString text = threeServers(QString::fromStdString(m_service->servers().front().toJson().dump()),
                                          m_blobServer.baseUrl());
        awaitTask(m_holder->loadConfiguration(text));
        QTRY_VERIFY(m_screen.find(QStringLiteral("server_card_blobs")));
        QVERIFY(m_screen.find(QStringLiteral("enabled_switch"), m_screen.find(QStringLiteral("server_card_blobs")))->property("checked").toBool());
        m_screen.click(m_screen.find(QStringLiteral("connect"), m_screen.find(QStringLiteral("server_card_blobs"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("view_blob://picture")), 15000);
        QTest::qWait(400);
        m_screen.click(m_screen.find(QStringLiteral("view_blob://picture")));
        // A resource without text shows the placeholder in place of content, yet the copy button
        // is still offered.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("resource_empty")), 15000);
        QCOMPARE(m_screen.textOf(QStringLiteral("resource_empty")), QStringLiteral("No description available"));
        QVERIFY(m_screen.find(QStringLiteral("copy_content")));
        m_screen.shoot(QStringLiteral("resource-blob-en"));
        m_screen.click(m_screen.find(QStringLiteral("close")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("resource_title")));
        QTest::qWait(400);

        m_screen.click(m_screen.find(QStringLiteral("connect"), m_screen.find(QStringLiteral("server_card_broken"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("error_banner")), 15000);
        QVERIFY(m_screen.find(QStringLiteral("error_text")));
        // The message itself is not pinned down, it just must not be empty; the qInfo below prints
        // it for whoever reads the test output.
        QVERIFY(!m_screen.textOf(QStringLiteral("error_text")).isEmpty());
        m_screen.ensureVisible(m_screen.find(QStringLiteral("error_banner")));
        // It stays once the connect's own updates are in, until dismissed.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("status"), m_screen.find(QStringLiteral("server_card_broken"))), QStringLiteral("Disconnected"));
        // Here the point is that nothing changes, so polling would not help: it would succeed on
        // the first look. A pause and one plain check show that the banner is still standing.
        QTest::qWait(300);
        QVERIFY(m_screen.find(QStringLiteral("error_banner")));
        m_screen.shoot(QStringLiteral("error-en"));
        qInfo("error banner: %s", qPrintable(m_screen.textOf(QStringLiteral("error_text"))));
        m_screen.click(m_screen.find(QStringLiteral("dismiss_error")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("error_banner")));
    }

    // Needs the "broken" card from the slot before. That server ended as Disconnected, so its
    // button carries the label for connecting, and the translated label shows that the language
    // switch has reached the page.
    void arabic()
    {
        m_language->changeLanguage(QStringLiteral("ar"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("connect"), m_screen.find(QStringLiteral("server_card_broken"))), QStringLiteral("اتصال"));
        auto* page = m_screen.find(QStringLiteral("mcp_page"));
        // The slot before scrolled the page to the error banner, so it is put back to the top for
        // the first shot.
        page->setProperty("contentY", 0);
        m_screen.shoot(QStringLiteral("top-ar"));
        m_screen.ensureVisible(m_screen.find(QStringLiteral("prompts_card")));
        m_screen.shoot(QStringLiteral("lists-ar"));
        // Returns to the language that the other slots' text comparisons expect.
        m_language->changeLanguage(QStringLiteral("en"));
    }
};

// Expands to a main() that creates the application object and runs the slots. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMcpServersScreen)
#include "test_mcp_servers_screen.moc"
