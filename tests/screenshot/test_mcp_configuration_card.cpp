// The MCP servers page's configuration cards and secure inputs under a real X server (Xvfb, xcb),
// used as a person would: the quick setup and its Node.js dialog, the import of the shipped servers,
// the debug mode's JSON editor in both modes, a typed configuration loaded after a connection event,
// a template's input that is required until a secret typed (and kept across a connection event) is
// saved with Enter, the clear dialog and the configuration error dialog. Shots into
// build/screenshots/mcp-config-*.png.
#include "screen_driver.h"
#include "composition/built_in_servers.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/debug_mode_notifier.h"
#include "core/state/language_notifier.h"
#include "await_task.h"
#include "fake_process_runner.h"
#include "fake_secret_store.h"
#include "features/mcp_management/presentation/multi_mcp_notifier.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "log_capture.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// One application shared by all the slots, which run in the order they are declared and build on
// each other: the import gives the debug card a configuration to show, the debug mode switched on
// there serves the later slots, and the secret saved by one slot is deleted by another. A slot run
// alone would start from the wrong state.
class TestMcpConfigurationCard : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Kept for the whole run and read at the very end, so a secret written to the log by an early
    // slot is still noticed.
    std::unique_ptr<LogCapture> m_log;
    QTemporaryDir m_support;
    // Results are taken in the order they were added, and the test relies on that to make the same
    // button fail once and then work.
    std::shared_ptr<FakeProcessScript> m_processes = std::make_shared<FakeProcessScript>();
    // Holds a pointer to m_service and is registered with the service locator by reference, so it
    // has to stay alive while the pages can still ask for it.
    std::unique_ptr<BundledMcpService> m_bundled;
    LanguageNotifier* m_language = nullptr;
    DebugModeNotifier* m_debug = nullptr;
    UiProviders* m_providers = nullptr;
    MultiMcpService* m_service = nullptr;
    MultiMcpNotifier* m_holder = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;

    // These two values are searched for in the log and in the configuration text, so they have to
    // be long and unusual enough not to turn up there by chance.
    static constexpr const char* kBackendKey = "zarn-backend-key-0123456789";
    static constexpr const char* kSecret = "typed-secret-4242";

    // Visible items whose text is `text`, popups included.
    QQuickItem* itemWithText(const QString& text, QQuickItem* under = nullptr) const
    {
        // Starts one level above the content item if there is one, so that layers beside the
        // content are covered as well.
        if (!under)
            under = m_window->contentItem()->parentItem() ? m_window->contentItem()->parentItem() : m_window->contentItem();
        // Depth first, and the first match wins. A hidden item is skipped with everything below
        // it, and the starting item itself is not compared.
        for (QQuickItem* child : under->childItems()) {
            if (!child->isVisible())
                continue;
            // An item without a text property reads as an empty string, so a search for an empty
            // text would return the first visible item. The match is exact: a longer text that
            // contains the word does not count.
            if (child->property("text").toString() == text)
                return child;
            if (QQuickItem* found = itemWithText(text, child))
                return found;
        }
        return nullptr;
    }

    // What the page's message bar says while it shows.
    QString barText() const
    {
        // No bar and a bar without text both give an empty string, so callers can poll this while
        // the bar is not there yet.
        QQuickItem* bar = m_screen.find(QStringLiteral("mcp_message_bar"));
        return bar ? bar->property("text").toString() : QString();
    }

    // Brings an item of the long page into the window before a shot or a click. A failed QVERIFY2
    // returns from this helper only; the slot that called it goes on, with the test marked as
    // failed.
    void scrollTo(const QString& name)
    {
        QQuickItem* item = m_screen.find(name);
        QVERIFY2(item, qPrintable(name));
        m_screen.ensureVisible(item);
        QTest::qWait(100);
    }

    // The editor's field with everything in it replaced by typing `text`.
    void typeIntoEditor(const QString& text)
    {
        QQuickItem* field = m_screen.find(QStringLiteral("jsonEditorField"));
        m_screen.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // Without the selection and the deletion the new text would be inserted at the point of
        // the click, into the old document.
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Delete);
        m_screen.keys(text);
        // Compares the whole text, so a bracket or an indent added by the editor while typing
        // would be noticed. A failure here returns from the helper only, which is why the callers
        // ask currentTestFailed() afterwards.
        QTRY_COMPARE(field->property("text").toString(), text);
    }

    // In the order the service keeps them, which the comparisons in the slots depend on.
    QStringList serverIds() const
    {
        QStringList ids;
        for (const McpServerConfig& server : m_service->servers())
            ids << server.id();
        return ids;
    }

private Q_SLOTS:
    // Services come first, then the notifiers that wrap them, then the scripted shipped servers,
    // and last the engine, whose pages read all of these as they are created.
    void initTestCase()
    {
        registerBuiltInServers();
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // Created before the keys are saved below, so that saving them is covered by the check for
        // secrets in the log.
        m_log = std::make_unique<LogCapture>();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_folder = std::make_unique<TempPreferencesFolder>();
        serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
        awaitTask(serviceLocator().get<StorageService>().init());
        // The store starts out empty, and the keys go in through the service. The test keeps
        // m_keys to see later what was really stored or deleted.
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        awaitTask(serviceLocator().get<SettingsService>().init());
        // Past the onboarding gate; the backend key is what the remote shipped server uses.
        awaitTask(serviceLocator().get<SecureStorageService>().saveGeminiApiKey(QStringLiteral("gemini-key-0123456789")));
        awaitTask(serviceLocator().get<SecureStorageService>().saveZarnApiKey(QString::fromLatin1(kBackendKey)));

        m_language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        m_debug = new DebugModeNotifier(serviceLocator().get<SettingsService>(), this);
        // Set explicitly, because the first slot depends on it: the quick setup card shows only
        // with debug mode off.
        awaitTask(m_debug->setValue(false));
        m_providers->setDebugMode(m_debug);
        // The sign-in service gets null collaborators and an address under the reserved .test
        // domain. No slot signs in, so these are not put to use here.
        m_providers->setOnboarding(new OnboardingNotifier({}, this),
                                   new SignInService(nullptr, nullptr, QStringLiteral("https://portal.test"),
                                                     &serviceLocator().get<LoggerService>(), this));
        m_service = new MultiMcpService(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                        serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>(), this);
        // The pages and the slots go through this notifier, while m_service is used to read the
        // list of servers and to shut down.
        m_holder = new MultiMcpNotifier(*m_service, serviceLocator().get<SecureStorageService>(), this);
        m_providers->setMcpServers(m_holder);

        // The shipped servers: Node.js is missing at first, found the second time.
        m_processes->addStartFailure(QStringLiteral("node: not found"));
        // The second click gets this answer. A further check for Node.js would need another result
        // added here.
        m_processes->add(0, "v20.1.0\n");
        BundledMcpService::Platform platform;
        platform.processRunners = FakeProcessRunner::factory(m_processes);
        platform.supportFolder = m_support.path();
        platform.programFolder = m_support.path();
        platform.mcp = m_service;
        m_bundled = std::make_unique<BundledMcpService>(serviceLocator().get<LoggerService>(), serviceLocator().get<StorageService>(),
                                                        serviceLocator().get<SecureStorageService>(), platform);
        // Neither m_holder nor m_providers is given this object, so the page can reach it only
        // through the locator. Registering it before the engine loads makes sure that the button
        // finds the service with the fake processes.
        serviceLocator().registerInstance(*m_bundled);

        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The page is longer than the window, so the driver is told which item to scroll.
        m_screen.attach(m_window, QStringLiteral("mcp-config-"), 400, ScrollArea::named(QStringLiteral("mcp_page"), 0, 80));
        m_screen.setClickPause(100);
        m_window->resize(1280, 1000);
    }

    void cleanupTestCase()
    {
        // Shut down first, so that lines written while the servers close are covered by the two
        // checks below as well.
        awaitTask(m_service->shutdown());
        // No secret reached the log.
        QVERIFY(!m_log->anyContains(QString::fromLatin1(kBackendKey)));
        QVERIFY(!m_log->anyContains(QString::fromLatin1(kSecret)));
    }

    // The same button is pressed twice. The first press takes the scripted start failure and has
    // to end in the dialog with nothing loaded; the second takes the version answer and imports
    // the list.
    void quickSetupImportsTheShippedServers()
    {
        m_router->go(QStringLiteral("/settings/mcp"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("mcp_servers_screen")));
        // This card is there because no configuration is loaded and debug mode is off; the next
        // slot shows the other card taking its place.
        QTRY_VERIFY(m_screen.find(QStringLiteral("quick_setup_card")));
        QVERIFY(!m_screen.find(QStringLiteral("configuration_card")));
        // With nothing loaded the card asks for a configuration. A loaded one that needs no inputs
        // gets a different text, checked further down.
        QCOMPARE(m_screen.textOf(QStringLiteral("secure_inputs_empty")),
                 QStringLiteral("Load a configuration to see any required credentials or headers."));
        m_screen.shoot(QStringLiteral("quick-setup-en"));

        // No Node.js: the dialog, and nothing is asked for.
        m_screen.click(m_screen.find(QStringLiteral("quick_load_bundled")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("alert_message")));
        QCOMPARE(m_screen.textOf(QStringLiteral("alert_title")), QStringLiteral("Node.js Required"));
        QVERIFY(m_screen.textOf(QStringLiteral("alert_message")).endsWith(QLatin1String("Download from: https://nodejs.org/")));
        QVERIFY(!m_holder->hasConfiguration());
        m_screen.shoot(QStringLiteral("node-dialog-en"));
        m_screen.click(m_screen.find(QStringLiteral("alert_ok")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("alert_message")));
        QTest::qWait(400);  // past the dialog's closing

        // Node.js found: the shipped servers are loaded, the key by its input only.
        m_screen.click(m_screen.find(QStringLiteral("quick_load_bundled")));
        // The configuration appears first, and the card, the message and the inputs follow it, so
        // each of these is waited for on its own.
        QTRY_VERIFY_WITH_TIMEOUT(m_holder->hasConfiguration(), 15000);
        QTRY_VERIFY(!m_screen.find(QStringLiteral("quick_setup_card")));
        // The number comes from the service and is not written out, so the test keeps working when
        // the shipped list grows.
        QTRY_COMPARE(barText(),
                     QStringLiteral("Loaded %1 bundled server(s) successfully!").arg(m_service->servers().size()));
        QVERIFY(serverIds().contains(QStringLiteral("zarn")));
        // The configuration text names the input and must not contain its value, since that text
        // is shown in the editor and stored as plain settings.
        QVERIFY(m_holder->configurationText().contains(QLatin1String("${input:zarn_api_key}")));
        QVERIFY(!m_holder->configurationText().contains(QLatin1String(kBackendKey)));
        QTRY_VERIFY(m_screen.find(QStringLiteral("input_field_zarn_api_key")));
        // The key was saved in initTestCase(), so its input is listed but is not marked as
        // required.
        QVERIFY(!m_screen.find(QStringLiteral("required_badge"), m_screen.find(QStringLiteral("input_field_zarn_api_key"))));
        m_screen.shoot(QStringLiteral("imported-en"));
    }

    // Debug mode is switched on while the page is open, so the two cards have to change places
    // without the page being opened again.
    void debugCardInBothModes()
    {
        awaitTask(m_debug->setValue(true));
        QTRY_VERIFY(m_screen.find(QStringLiteral("configuration_card")));
        QVERIFY(!m_screen.find(QStringLiteral("quick_setup_card")));
        QCOMPARE(m_screen.find(QStringLiteral("jsonEditorField"))->property("text").toString(), m_holder->configurationText());
        // A page opened anew starts with the loaded configuration in its editor.
        m_router->go(QStringLiteral("/settings"));
        // Waits for the old page to go. Otherwise the checks below could find its editor and prove
        // nothing about a page opened anew.
        QTRY_VERIFY(!m_screen.find(QStringLiteral("mcp_servers_screen")));
        m_router->go(QStringLiteral("/settings/mcp"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("configuration_card")));
        QTRY_COMPARE(m_screen.find(QStringLiteral("jsonEditorField"))->property("text").toString(), m_holder->configurationText());
        // The one input is the zarn_api_key that the remote shipped server refers to.
        QCOMPARE(m_screen.textOf(QStringLiteral("configuration_counts")),
                 QStringLiteral("Loaded servers: %1 · Inputs: 1").arg(m_service->servers().size()));
        // The label depends on whether a configuration is loaded; after the clear dialog the same
        // button says "Load Configuration".
        QCOMPARE(m_screen.find(QStringLiteral("load_configuration"))->property("label").toString(), QStringLiteral("Replace Configuration"));
        // Earlier clicks may have scrolled the page, so it is put back to its top to give the shot
        // the same view in each run.
        m_screen.find(QStringLiteral("mcp_page"))->setProperty("contentY", 0);
        m_screen.shoot(QStringLiteral("card-text-en"));
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTreeMode")));
        // In text mode "servers" is just part of one long text, which the exact match does not
        // find. An item with this text alone means that the tree is shown.
        QTRY_VERIFY(itemWithText(QStringLiteral("servers")));
        m_screen.shoot(QStringLiteral("card-tree-en"));
        // Back to the text mode, because the next slot types into the text field.
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTextMode")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("jsonEditorField")));
    }

    // A connection event makes the page refresh its servers. Text that was typed but not loaded
    // yet must not be overwritten by the stored configuration when that happens.
    void typedConfigurationSurvivesAConnectionEvent()
    {
        const QString typed = QStringLiteral(
            R"({"servers": {"think": {"type": "bundled_isolate", "command": "zarn-thinking"}, "clock": {"type": "bundled_isolate", "command": "zarn-time"}}})");
        typeIntoEditor(typed);
        // The helper's failed check has returned from the helper only; without this the slot would
        // go on with a half-typed document.
        if (QTest::currentTestFailed())
            return;
        // A connection event between typing and pressing Load.
        awaitTask(m_holder->connectToServer(QStringLiteral("zarn-thinking")));
        // Proves that the event took place; otherwise the unchanged text below would say nothing.
        QTRY_COMPARE(m_holder->connectedCount(), 1);
        // Gives the page time to react. That a text stays the same can't be polled for, since it
        // is already so at the start.
        QTest::qWait(200);
        QCOMPARE(m_screen.find(QStringLiteral("jsonEditorField"))->property("text").toString(), typed);
        m_screen.click(m_screen.find(QStringLiteral("load_configuration")));
        // "think" comes before "clock" although the alphabet has it the other way round, so this
        // also checks that the document's own order is kept.
        QTRY_COMPARE(serverIds(), (QStringList{QStringLiteral("think"), QStringLiteral("clock")}));
        // The load ends once the server it no longer configures is disconnected.
        QTRY_COMPARE(m_holder->configurationText(), typed);
        // The running server had the id zarn-thinking, and servers are told apart by id. The new
        // "think" runs the same command but is another server, and loading does not connect it.
        QCOMPARE(m_holder->connectedCount(), 0);
        QTRY_COMPARE(barText(),
                     QStringLiteral("Configuration loaded successfully!"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("configuration_counts")), QStringLiteral("Loaded servers: 2 · Inputs: 0"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("secure_inputs_empty")),
                     QStringLiteral("No additional inputs are required for the current configuration."));
        m_screen.find(QStringLiteral("mcp_page"))->setProperty("contentY", 0);
        m_screen.shoot(QStringLiteral("typed-loaded-en"));
    }

    // Follows one input from missing to saved. The field has to keep its text through a connection
    // event, and the stored value has to clear both the field's badge and the server card's
    // warning.
    void templateInputRequiredUntilSaved()
    {
        m_screen.click(m_screen.find(QStringLiteral("jsonEditorTemplates")));
        QTest::qWait(300);
        m_screen.shoot(QStringLiteral("templates-en"));
        // The menu's entries are found by their text, which works because the search covers popups
        // as well.
        QQuickItem* entry = itemWithText(QStringLiteral("Server with Inputs"));
        QVERIFY(entry);
        m_screen.click(entry);
        QTest::qWait(300);
        QVERIFY(m_screen.find(QStringLiteral("jsonEditorField"))->property("text").toString().contains(QLatin1String("${input:API_KEY}")));
        m_screen.click(m_screen.find(QStringLiteral("load_configuration")));
        // Loading replaces the earlier servers instead of adding to them, so only the template's
        // server is left.
        QTRY_COMPARE(serverIds(), QStringList{QStringLiteral("api_server")});
        // A worker server beside it, for connection events.
        awaitTask(m_holder->addServer(McpServerConfig::fromJson(
            QStringLiteral("think"), Json::parse(R"({"type": "bundled_isolate", "command": "zarn-thinking"})"))));
        QTRY_VERIFY(m_screen.find(QStringLiteral("server_card_think")));

        // This pointer and the input's below are used until the end of the slot. That works only
        // while the page keeps its field across events and does not build a new one, which is part
        // of what is being tested.
        QQuickItem* field = m_screen.find(QStringLiteral("input_field_API_KEY"));
        QVERIFY(field);
        QTRY_VERIFY(m_screen.find(QStringLiteral("required_badge"), field));
        QVERIFY(m_screen.find(QStringLiteral("missing_inputs"), m_screen.find(QStringLiteral("server_card_api_server"))));
        // The save button depends on typed text, so it is absent here and appears once the secret
        // is in the field.
        QVERIFY(!m_screen.find(QStringLiteral("save_input"), field));
        scrollTo(QStringLiteral("secure_inputs_card"));
        m_screen.shoot(QStringLiteral("input-required-en"));

        // A secret typed, a connection event, then Enter.
        QQuickItem* input = m_screen.find(QStringLiteral("input_text"), field);
        m_screen.click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        m_screen.keys(QString::fromLatin1(kSecret));
        QTRY_VERIFY(m_screen.find(QStringLiteral("save_input"), field));
        QVERIFY(m_screen.find(QStringLiteral("save_hint"), field));
        QCOMPARE(input->property("echoMode").toInt(), 2);  // TextInput.Password
        m_screen.shoot(QStringLiteral("secret-typed-en"));
        m_screen.click(m_screen.find(QStringLiteral("visibility_toggle"), field));
        QTRY_COMPARE(input->property("echoMode").toInt(), 0);  // TextInput.Normal
        m_screen.shoot(QStringLiteral("secret-shown-en"));
        // Hidden again before the event, so that the later shots don't show the secret.
        m_screen.click(m_screen.find(QStringLiteral("visibility_toggle"), field));
        QTRY_COMPARE(input->property("echoMode").toInt(), 2);

        awaitTask(m_holder->connectToServer(QStringLiteral("think")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("status"), m_screen.find(QStringLiteral("server_card_think"))), QStringLiteral("Connected"));
        // The same input object still holds the unsaved text after the event.
        QCOMPARE(input->property("text").toString(), QString::fromLatin1(kSecret));
        // The click gives the focus back to the input, which the eye button may have taken; Return
        // goes to the item that has it.
        m_screen.click(input);
        QTest::keyClick(m_window, Qt::Key_Return);
        // Stored under "mcp_input_" plus the input's id, so API_KEY becomes mcp_input_API_KEY.
        // Reading the shared map shows that the value reached the store and not just the page.
        QTRY_COMPARE(m_keys->values.value(QStringLiteral("mcp_input_API_KEY")), QString::fromLatin1(kSecret));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("required_badge"), field));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("missing_inputs"), m_screen.find(QStringLiteral("server_card_api_server"))));
        QVERIFY(!m_screen.find(QStringLiteral("save_input"), field));
        QVERIFY(!m_screen.find(QStringLiteral("save_hint"), field));
        QTRY_COMPARE(barText(), QStringLiteral("API_KEY saved"));
        scrollTo(QStringLiteral("secure_inputs_card"));
        m_screen.shoot(QStringLiteral("secret-saved-en"));
        // The secret belongs in the store only; the configuration still holds the ${input:API_KEY}
        // reference.
        QVERIFY(!m_holder->configurationText().contains(QLatin1String(kSecret)));
    }

    // In Arabic the field's buttons stand at its start (the left), and the secret's dots keep clear
    // of them.
    void secretFieldInArabic()
    {
        m_language->changeLanguage(QStringLiteral("ar"));
        QQuickItem* field = nullptr;
        // The assignment is part of the waited condition, so the field is looked up afresh at each
        // try. The second pair of parentheses marks it as intended.
        QTRY_VERIFY((field = m_screen.find(QStringLiteral("input_field_API_KEY"))));
        scrollTo(QStringLiteral("secure_inputs_card"));
        QQuickItem* input = m_screen.find(QStringLiteral("input_text"), field);
        QQuickItem* eye = m_screen.find(QStringLiteral("visibility_toggle"), field);
        QVERIFY(input && eye);
        QTRY_VERIFY(layoutMirrored(input));
        // Both areas have to be in the same coordinates before they can be compared, so the eye's
        // rectangle is mapped into the input. The text may use the width between the two paddings:
        // with a width of 300 and paddings of 90 and 10 it runs from 90 to 290, and an eye at 10
        // to 50 is clear of it because 50 <= 90.
        const QRectF eyeArea = eye->mapRectToItem(input, QRectF(0, 0, eye->width(), eye->height()));
        const qreal textStart = input->property("leftPadding").toReal();
        const qreal textEnd = input->width() - input->property("rightPadding").toReal();
        // Passes for an eye on either side of the text; the check after it decides that the side
        // is the left one. The measured edges are printed on failure.
        QVERIFY2(eyeArea.right() <= textStart || eyeArea.left() >= textEnd,
                 qPrintable(QStringLiteral("text %1..%2, eye %3..%4").arg(textStart).arg(textEnd).arg(eyeArea.left()).arg(eyeArea.right())));
        QVERIFY2(eyeArea.center().x() < input->width() / 2, "the buttons stand at the field's left in Arabic");
        // The secret's dots start at the field's right.
        QCOMPARE(input->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        m_screen.shoot(QStringLiteral("secret-ar"));
        // The later slots compare English texts, so the language has to be put back.
        m_language->changeLanguage(QStringLiteral("en"));
    }

    // Needs the secret that templateInputRequiredUntilSaved() stored. Without it the last check on
    // the store would pass with nothing deleted.
    void clearWithStoredInputs()
    {
        scrollTo(QStringLiteral("configuration_card"));
        m_screen.click(m_screen.find(QStringLiteral("clear_configuration")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("delete_inputs")));
        QTest::qWait(300);
        // Deleting the stored inputs has to be chosen; the box must start unchecked so that a
        // plain confirm keeps them.
        QVERIFY(!m_screen.find(QStringLiteral("delete_inputs"))->property("checked").toBool());
        m_screen.click(m_screen.find(QStringLiteral("delete_inputs")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("delete_inputs"))->property("checked").toBool());
        m_screen.shoot(QStringLiteral("clear-dialog-en"));
        m_screen.click(m_screen.find(QStringLiteral("confirm_clear")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("delete_inputs")));
        QTest::qWait(400);  // past the dialog's closing
        QTRY_VERIFY(!m_holder->hasConfiguration());
        QTRY_VERIFY(!m_keys->values.contains(QStringLiteral("mcp_input_API_KEY")));
        // The editor has to follow the clearing, unlike in the connection event, where its text
        // must stay.
        QTRY_COMPARE(m_screen.find(QStringLiteral("jsonEditorField"))->property("text").toString(), QString());
        QCOMPARE(m_screen.find(QStringLiteral("load_configuration"))->property("label").toString(), QStringLiteral("Load Configuration"));
    }

    // The text is valid JSON with the wrong shape: "servers" is a number and not an object. The
    // editor marks it while it is typed, and Load still answers with a dialog and stores nothing.
    // It starts from the cleared state, so hasConfiguration() can be expected to be false.
    void invalidConfigurationDialog()
    {
        typeIntoEditor(QStringLiteral(R"({"servers": 5})"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(m_screen.find(QStringLiteral("jsonEditorError")));
        m_screen.click(m_screen.find(QStringLiteral("load_configuration")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("alert_message")));
        QCOMPARE(m_screen.textOf(QStringLiteral("alert_title")), QStringLiteral("Configuration Error"));
        QVERIFY(m_screen.textOf(QStringLiteral("alert_message")).startsWith(QLatin1String("Configuration error: ")));
        QVERIFY(!m_holder->hasConfiguration());
        m_screen.shoot(QStringLiteral("error-dialog-en"));
        m_screen.click(m_screen.find(QStringLiteral("alert_ok")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("alert_message")));
    }

    void arabicAndDebugOff()
    {
        // A document held compact (the registry's reload at start-up writes it so) shows indented in
        // a page opened afterwards, and the stored text stays as it was written.
        const QString compact = QStringLiteral(
            R"({"servers":{"think":{"type":"bundled_isolate","name":"Thinking","command":"zarn-thinking"}},"inputs":[]})");
        awaitTask(m_holder->loadConfiguration(compact));
        // Leaving and coming back creates a new page, since the indenting is checked on an editor
        // that starts with the loaded text.
        m_router->go(QStringLiteral("/settings"));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("mcp_servers_screen")));
        m_router->go(QStringLiteral("/settings/mcp"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("configuration_card")));
        // Parsed and written again with an indent of two, so the comparison covers the layout and
        // the order of the keys as well as the content.
        const QString indented = QString::fromStdString(Json::parse(compact.toStdString()).dump(2));
        QTRY_COMPARE(m_screen.find(QStringLiteral("jsonEditorField"))->property("text").toString(), indented);
        // The indenting is for display only. Both the notifier and the storage must still hold the
        // compact text, or opening a page would rewrite the user's configuration.
        QCOMPARE(m_holder->configurationText(), compact);
        QCOMPARE(serviceLocator().get<StorageService>().getString(QStringLiteral("mcp_configuration")), std::optional<QString>(compact));

        m_language->changeLanguage(QStringLiteral("ar"));
        QTRY_COMPARE(m_screen.find(QStringLiteral("configuration_editor"))->property("labelText").toString(), QStringLiteral("تكوين JSON"));
        // Scrolled to the top, so that the shot shows the card.
        m_screen.find(QStringLiteral("mcp_page"))->setProperty("contentY", 0);
        m_screen.shoot(QStringLiteral("card-ar"));
        m_language->changeLanguage(QStringLiteral("en"));

        // With a configuration loaded and debug mode off, neither card shows.
        awaitTask(m_holder->loadConfiguration(QStringLiteral(R"({"servers": {"think": {"type": "bundled_isolate", "command": "zarn-thinking"}}})")));
        awaitTask(m_debug->setValue(false));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("configuration_card")));
        // The quick setup is offered only while nothing is loaded, so switching debug mode off
        // doesn't bring it back here.
        QVERIFY(!m_screen.find(QStringLiteral("quick_setup_card")));
        // The inputs card doesn't depend on debug mode, and it stays even though this
        // configuration has no inputs.
        QVERIFY(m_screen.find(QStringLiteral("secure_inputs_card")));
    }
};

// Supplies main() for this test alone; each of the two test files is a program of its own, with
// its own moc file included below.
QTEST_MAIN(TestMcpConfigurationCard)
#include "test_mcp_configuration_card.moc"
