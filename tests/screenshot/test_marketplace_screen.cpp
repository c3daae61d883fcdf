// The MCP marketplace in the application's root view under a real X server (Xvfb, xcb), against the
// loopback fake catalogue: the Browse grid, a package's details, an install from the catalogue whose
// server then connects through the reload, the Installed tab, an uninstall, installs from a file.
// Shots land in build/screenshots/marketplace-*.png.
#include "await_task.h"
#include "composition/built_in_servers.h"
#include "composition/ui_providers.h"
#include "core/errors/plain_exception.h"
#include "core/logging/logger_service.h"
#include "core/network/http_client.h"
#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/environment_service.h"
#include "core/services/mcp_installer_service.h"
#include "core/services/mcp_marketplace_service.h"
#include "core/services/mcp_registry_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "fake_file_picker.h"
#include "fake_marketplace_server.h"
#include "fake_process_runner.h"
#include "fake_secret_store.h"
#include "features/marketplace/presentation/marketplace_state.h"
#include "log_capture.h"
#include "mcp_test_support.h"
#include "platform/file_picker.h"
#include "platform/system_appearance.h"
#include "screen_driver.h"
#include "temp_preferences.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// An unreadable file gives an empty array, just as an empty file does, so a caller that needs
// content has to check for it, as initTestCase() does for server.js.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// One application set up in initTestCase() and driven by a single long slot. The services are
// members declared in the order they depend on each other: m_bundled and m_registry hold a pointer
// to m_mcp, m_registry refers to m_bundled, and m_marketplace refers to m_http. Destruction runs
// in reverse, so a user goes before what it uses; keep that order when adding a service.
class TestMarketplaceScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPreferencesFolder> m_preferences;
    // Shared with the FakeSecretStore handed to SecureStorageService, so the test can put keys in
    // without going through the service.
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    QTemporaryDir m_support;
    // The temporary folder of this test alone, so the downloads' folders can be counted.
    QTemporaryDir m_temp;
    // Has to be listening before its baseUrl() is read, because that address goes into both the
    // environment text and the HTTP client.
    FakeMarketplaceServer m_catalogue;
    std::shared_ptr<FakeProcessScript> m_script = std::make_shared<FakeProcessScript>();
    std::unique_ptr<MultiMcpService> m_mcp;
    std::unique_ptr<BundledMcpService> m_bundled;
    std::unique_ptr<McpRegistryService> m_registry;
    std::unique_ptr<McpInstallerService> m_installer;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<McpMarketplaceService> m_marketplace;
    // The state gets this picker in place of a real file dialog. The test sets its answer or its
    // failure before a click and reads back which extensions were asked for.
    FakeFilePicker m_picker;
    MarketplaceState* m_state = nullptr;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;

    // The search is sent by Return, not by the typing. The callers change the fake catalogue's
    // reply first and then submit, sometimes with the same word again, so a repeated word has to
    // reach the server anew. An empty text asks for the full list.
    void submitSearch(const QString& text)
    {
        m_screen.type(m_screen.find(QStringLiteral("searchField")), text);
        QTest::keyClick(m_window, Qt::Key_Return);
    }

    // Where an installed package is expected on disk: the id "fixture-weather" gives
    // mcp_servers/installed/fixture-weather below m_support. It holds only as long as the
    // installer's supportFolder is that same folder.
    QString packageFolder(const QString& id) const { return m_support.filePath(QStringLiteral("mcp_servers/installed/") + id); }

    // The package the catalogue serves: the registry's fixture server under the id "fixture-weather".
    Json fixtureManifest() const
    {
        // The file is read from the source tree, not from a copy. If it can't be read the parser
        // gets an empty text and throws, so the set-up stops here and not later at a half-built
        // archive.
        Json manifest = Json::parse(readFile(sourceDir() + QStringLiteral("/tests/mcp/data/fixture_package/zarn.manifest.json")).toStdString());
        // The id has to equal the one in the catalogue entry: the package's folder, its card on
        // the Installed tab and its connection in m_mcp are all looked up by it.
        manifest["id"] = "fixture-weather";
        manifest["name"] = "Fixture Weather";
        manifest["runtime"] = Json{{"type", "node"}, {"entry", "server.js"}};
        // Its token is optional here, so the server starts without one.
        manifest["config"]["env"][0]["required"] = false;
        return manifest;
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // A single slot, because the steps build on each other: the Installed tab needs the install,
    // the uninstall needs that tab, and the file installs start from the list the uninstall
    // leaves.
    void marketplaceAsAPersonUsesIt();
};

#ifndef Q_MOC_RUN

// Builds the whole application by hand: first the process-wide settings, then storage and
// services, then the state, the catalogue's content, and last the engine that loads the pages. A
// QVERIFY that fails here returns at once, and Qt Test then skips the test slot.
void TestMarketplaceScreen::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QVERIFY(m_temp.isValid());
    // QDir::temp() follows TMPDIR on Unix. Set before a service runs, it sends the download
    // folders into m_temp, where the later check for leftovers can't be confused by other
    // programs' files.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    registerBuiltInServers();
    // Qt Quick Controls takes its style when the controls are first loaded, so this has to come
    // before the engine loads a page.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QVERIFY(m_catalogue.listen());

    m_preferences = std::make_unique<TempPreferencesFolder>();
    // One "NAME=value" per line. The backend address is the fake catalogue's, so the line for it
    // has to be built at run time; its port isn't known before listen().
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\nBACKEND_API_URL=")
                                                + m_catalogue.baseUrl() + QLatin1Char('\n'));
    awaitTask(serviceLocator().get<StorageService>().init());
    // Put straight into the shared map, so the keys are there before SecureStorageService opens
    // the store.
    m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
    m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
    awaitTask(serviceLocator().get<SettingsService>().init());
    // The remote server is unreachable: nothing listens on its port.
    awaitTask(serviceLocator().get<SettingsService>().setZarnMcpHost(QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort())));

    // The shipped list: the thinking server only.
    QDir().mkpath(m_support.filePath(QStringLiteral("mcp_servers")));
    // The name written here is the one the Installed tab's card is later found by, as
    // "installed_zarn-thinking".
    QFile shipped(m_support.filePath(QStringLiteral("mcp_servers/bundled_servers_config.json")));
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.write(R"({"servers": [{"name": "zarn-thinking", "enabled": true}]})");
    // Closed here and not at the end of the function, so the text is flushed to disk before a
    // service opens the file by its path.
    shipped.close();
    // The one scripted process result, a version answer. The script goes to the bundled service
    // alone; m_mcp and the installer are given no fake runner.
    m_script->add(0, "v20.1.0\n");
    m_mcp = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                                              serviceLocator().get<EnvironmentService>());
    BundledMcpService::Platform platform;
    platform.processRunners = FakeProcessRunner::factory(m_script);
    // The bundled service, the registry and the installer all get this same folder. The registry
    // can find what the installer wrote only because of that.
    platform.supportFolder = m_support.path();
    // This folder and "no-assets" are not created by the test, so the list written above is what
    // the service has to work with.
    platform.programFolder = m_support.filePath(QStringLiteral("program"));
    platform.assetFolder = m_support.filePath(QStringLiteral("no-assets"));
    platform.mcp = m_mcp.get();
    m_bundled = std::make_unique<BundledMcpService>(serviceLocator().get<LoggerService>(), serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                                    platform);
    McpRegistryService::Options registryOptions;
    registryOptions.supportFolder = m_support.path();
    registryOptions.mcp = m_mcp.get();
    m_registry = std::make_unique<McpRegistryService>(serviceLocator().get<LoggerService>(), *m_bundled, serviceLocator().get<SecureStorageService>(), registryOptions);
    McpInstallerService::Options installerOptions;
    installerOptions.supportFolder = m_support.path();
    m_installer = std::make_unique<McpInstallerService>(serviceLocator().get<LoggerService>(), installerOptions);
    HttpClient::Dependencies dependencies;
    // The client finds no secret, although m_keys holds two. The lambda captures nothing, so its
    // coroutine doesn't depend on the closure staying alive while it is suspended.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    dependencies.debugLogging = [] { return false; };
    dependencies.environmentBackendUrl = [] { return serviceLocator().get<EnvironmentService>().backendApiUrl(); };
    // The catalogue's address is given twice, as the client's base address and through
    // environmentBackendUrl; both have to name the same loopback server.
    m_http = std::make_unique<HttpClient>(std::move(dependencies), m_catalogue.baseUrl());
    m_marketplace = std::make_unique<McpMarketplaceService>(serviceLocator().get<LoggerService>(), *m_http, serviceLocator().get<EnvironmentService>());

    // The state gets functions, not references. They dereference the service pointers when they
    // are called, so these have to be filled before a page makes the state do anything.
    m_state = new MarketplaceState(MarketplaceState::Dependencies{
                                       [this]() -> McpMarketplaceService& { return *m_marketplace; },
                                       [this]() -> McpInstallerService& { return *m_installer; },
                                       [this]() -> McpRegistryService& { return *m_registry; },
                                       [this]() -> FilePicker& { return m_picker; },
                                   },
                                   this);
    // Before the engine loads its pages, so they bind to this state, whose signals the test spies
    // on.
    QmlInstance<MarketplaceState>::install(m_state);

    // The catalogue: one package with a real archive, one with an icon address that is not http(s).
    const QByteArray serverJs = readFile(sourceDir() + QStringLiteral("/tests/mcp/data/fixture_package/server.js"));
    // Without this check an unreadable fixture would end up as an empty server.js in the archive,
    // and the failure would show much later, as a server that doesn't connect.
    QVERIFY(!serverJs.isEmpty());
    // The manifest in the archive and the one in the details below come from the same
    // fixtureManifest(), so the two can't disagree about the id or the runtime.
    m_catalogue.addArchive(QStringLiteral("fixture-weather.zip"),
                           packageArchive(fixtureManifest(), {ZipItem::file(QStringLiteral("server.js"), serverJs)},
                                          QStringLiteral("fixture-weather-1.0.0")));
    // The rating is the whole number 4 on purpose of the check that the card writes "4.0". No icon
    // address is given, so this card falls back to the puzzle piece too.
    const Json weather = FakeMarketplaceServer::packageEntry(
        QStringLiteral("fixture-weather"), QStringLiteral("Fixture Weather"),
        Json{{"rating", 4}, {"downloadCount", 1234}, {"isVerified", true}, {"version", "1.0.0"},
             {"description", "Forecasts and current conditions for any city, served over stdio by a small Node.js server."}});
    // The markup in the name must reach the card as typed characters, and the file address must
    // not be used as an icon.
    const Json notes = FakeMarketplaceServer::packageEntry(QStringLiteral("notes"), QStringLiteral("Notes <b>bold</b>"),
                                                           Json{{"rating", 4.5}, {"downloadCount", 87}, {"iconUrl", "file:///etc/passwd"}});
    const Json broken = FakeMarketplaceServer::packageEntry(QStringLiteral("no-download"), QStringLiteral("No Download"));
    m_catalogue.setPackages({weather, notes, broken});
    m_catalogue.setDetails(QStringLiteral("fixture-weather"),
                           m_catalogue.detailsFor(weather, fixtureManifest(), QStringLiteral("fixture-weather.zip"),
                                                  QStringLiteral("# Fixture Weather\n\nAsk for the **weather** anywhere.\n\n"
                                                                 "- Current conditions\n- Three-day forecast\n\n"
                                                                 "See [the project page](https://example.com/weather).\n")));
    Json noDownload = m_catalogue.detailsFor(broken, fixtureManifest(), QStringLiteral("none.zip"), QStringLiteral("Nothing to fetch."));
    // detailsFor() is given an archive name, so the address has to be emptied afterwards and
    // before the details are handed to the catalogue.
    noDownload["downloadUrl"] = "";
    m_catalogue.setDetails(QStringLiteral("no-download"), noDownload);

    m_language = new LanguageNotifier(serviceLocator().get<SettingsService>(), this);
    m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
    m_engine = new QQmlApplicationEngine(this);
    m_router = createAppRouter(m_engine);
    // The router and the providers have to be in place before load(), because the root page reads
    // them while it is being created.
    m_providers->setRouter(m_router);
    m_providers->expose(m_engine);
    m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
    // load() returns nothing; a page that fails to compile or to be created shows only as an empty
    // list of root objects.
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_screen.attach(m_window, QStringLiteral("marketplace-"), 500, ScrollArea::none());
    // One fixed size, so the shots can be compared from run to run.
    m_window->resize(1280, 900);
}

// The pages go before the state they read; the servers close before the services go.
void TestMarketplaceScreen::cleanupTestCase()
{
    delete m_engine;
    m_engine = nullptr;
    // Awaited, so the connections are closed while the services they use still exist.
    awaitTask(m_mcp->shutdown());
}

// Walks through the screen in a fixed order. The state's signals tell what was announced, the page
// tells what is shown, and the disk and m_mcp tell what really happened; most steps check more
// than one of these.
void TestMarketplaceScreen::marketplaceAsAPersonUsesIt()
{
    LogCapture log;
    // Records messages in the order the state sends them, which is ahead of what the snack bar
    // shows, since the bar shows one at a time. It is cleared before a step that compares the
    // whole list.
    QSignalSpy snacks(m_state, &MarketplaceState::snackBarRequested);
    auto lastSnack = [&snacks]() { return snacks.isEmpty() ? QString() : snacks.constLast().at(0).toString(); };
    // The list is built anew at each call, so QTRY_COMPARE sees messages that arrive while it
    // waits.
    auto snackTexts = [&snacks]() {
        QStringList texts;
        for (const QList<QVariant>& args : std::as_const(snacks))
            texts << args.at(0).toString();
        return texts;
    };

    // Browse: the grid, "4.0", the puzzle piece where there is no usable icon, the name as plain text.
    m_router->go(QStringLiteral("/settings/marketplace"));
    QTRY_VERIFY(m_screen.find(QStringLiteral("marketplaceScreen")));
    QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("package_fixture-weather")), 10000);
    // The card pointers hold only while this grid is shown. The searches below replace the grid,
    // and cards are looked up again after that.
    QQuickItem* weatherCard = m_screen.find(QStringLiteral("package_fixture-weather"));
    QCOMPARE(m_screen.textOf(QStringLiteral("ratingText"), weatherCard), QStringLiteral("4.0"));
    QVERIFY(m_screen.find(QStringLiteral("puzzleIcon"), weatherCard));
    QVERIFY(m_screen.find(QStringLiteral("verifiedBadge"), weatherCard));
    QQuickItem* notesCard = m_screen.find(QStringLiteral("package_notes"));
    QCOMPARE(m_screen.textOf(QStringLiteral("ratingText"), notesCard), QStringLiteral("4.5"));
    QVERIFY(m_screen.find(QStringLiteral("puzzleIcon"), notesCard));
    QCOMPARE(m_screen.textOf(QStringLiteral("packageName"), notesCard), QStringLiteral("Notes <b>bold</b>"));
    // The text property returns its source even when it is rendered as rich text, so the
    // comparison above would pass either way; the format is what proves that the tags are not
    // interpreted.
    QCOMPARE(m_screen.find(QStringLiteral("packageName"), notesCard)->property("textFormat").toInt(), int(Qt::PlainText));
    // Without a search text the query has no q at all; the search for "tide" below puts q=tide in
    // front of the same two parameters.
    QCOMPARE(m_catalogue.requests().constLast().target, QByteArray("/api/v1/mcp/packages?sort=popular&size=20"));
    m_screen.shoot(QStringLiteral("browse"));

    // A search that finds nothing, one that fails, then the full list again.
    m_catalogue.setPackages({});
    submitSearch(QStringLiteral("tide"));
    QTRY_VERIFY(m_screen.find(QStringLiteral("noPackages")));
    QCOMPARE(m_catalogue.requests().constLast().target, QByteArray("/api/v1/mcp/packages?q=tide&sort=popular&size=20"));
    // A 204 is a success for HTTP, but it carries no list, so the page has to report it as an
    // error and not as an empty result.
    m_catalogue.setListForm(FakeMarketplaceServer::ListForm::NoContent);
    submitSearch(QStringLiteral("tide"));
    QTRY_COMPARE(m_screen.textOf(QStringLiteral("packagesError")), QStringLiteral("Error: Exception: Failed to load packages: 204"));
    m_screen.shoot(QStringLiteral("browse-error"));
    // The backend's own words, as the other screens show them.
    m_catalogue.setListForm(FakeMarketplaceServer::ListForm::ServerError);
    submitSearch(QStringLiteral("tide"));
    QTRY_COMPARE(m_screen.textOf(QStringLiteral("packagesError")), QStringLiteral("Error: [500] Database connection pool exhausted"));
    // The error form stays in force until it is changed, so it has to be reset before the next
    // search.
    m_catalogue.setListForm(FakeMarketplaceServer::ListForm::Wrapped);
    // The list is rebuilt without the notes package. The details set in initTestCase() are kept by
    // id and still answer for both of these.
    m_catalogue.setPackages({FakeMarketplaceServer::packageEntry(QStringLiteral("fixture-weather"), QStringLiteral("Fixture Weather"),
                                                                 Json{{"rating", 4}, {"downloadCount", 1234}, {"isVerified", true}}),
                             FakeMarketplaceServer::packageEntry(QStringLiteral("no-download"), QStringLiteral("No Download"))});
    submitSearch(QString());
    QTRY_VERIFY(m_screen.find(QStringLiteral("package_fixture-weather")));

    // A package without a download address: refused on the spot.
    m_screen.click(m_screen.find(QStringLiteral("package_no-download")));
    QTRY_VERIFY(m_screen.find(QStringLiteral("installServer")));
    QTest::qWait(500);  // the page's entrance
    m_screen.click(m_screen.find(QStringLiteral("installServer")));
    QTRY_COMPARE(lastSnack(), QStringLiteral("Error: No download URL available"));
    // The refusal leaves the state as it was. The broken file at the end, in contrast, turns the
    // status to "error".
    QCOMPARE(m_state->controller()->status(), QStringLiteral("data"));
    m_screen.click(m_screen.find(QStringLiteral("detailsBack")));
    // Waits until the details are really gone; otherwise the next click could land on the page
    // that is leaving.
    QTRY_VERIFY(!m_screen.find(QStringLiteral("serverDetailsScreen")));

    // The details, then the install from the catalogue.
    m_screen.click(m_screen.find(QStringLiteral("package_fixture-weather")));
    QTRY_COMPARE(m_screen.textOf(QStringLiteral("detailsName")), QStringLiteral("Fixture Weather"));
    QTest::qWait(500);
    QVERIFY(m_screen.find(QStringLiteral("readme")));
    // Looked for inside the details only, because the cards of the grid carry an item of the same
    // name.
    QVERIFY(m_screen.find(QStringLiteral("puzzleIcon"), m_screen.find(QStringLiteral("serverDetailsScreen"))));
    QCOMPARE(m_screen.textOf(QStringLiteral("installServer")), QStringLiteral("Install Server"));
    m_screen.shoot(QStringLiteral("details"));
    // Drops the refusal recorded above, so the next comparison can demand the exact list.
    snacks.clear();
    m_screen.click(m_screen.find(QStringLiteral("installServer")));
    // The result is announced before "Installation started...", and the order is part of the
    // check. The long limit covers the download, the unpacking and the reload that starts the
    // server.
    QTRY_COMPARE_WITH_TIMEOUT(snackTexts(), (QStringList{"Operation successful", "Installation started..."}), 60000);
    // The bar still shows the first of the two messages, since they are shown one after the other.
    QTRY_COMPARE(m_screen.textOf(QStringLiteral("snackBar")), QStringLiteral("Operation successful"));
    m_screen.shoot(QStringLiteral("details-installed"));
    QVERIFY(QFileInfo::exists(packageFolder(QStringLiteral("fixture-weather")) + QStringLiteral("/server.js")));
    QVERIFY(QFileInfo::exists(packageFolder(QStringLiteral("fixture-weather")) + QStringLiteral("/zarn.manifest.json")));
    // Its server connected through the reload.
    QVERIFY(m_mcp->isServerConnected(QStringLiteral("fixture-weather")));
    // Checked without waiting: by the time success is announced the reload has to be over.
    QVERIFY(log.contains(QStringLiteral("✓ Connected to fixture-weather")));
    // The download is gone with its folder.
    QVERIFY(QDir::temp().entryList({QStringLiteral("zarn-mcp-download-*")}, QDir::Dirs).isEmpty());

    // The Installed tab: the shipped servers first, then the package with its two controls.
    m_screen.click(m_screen.find(QStringLiteral("detailsBack")));
    QTRY_VERIFY(!m_screen.find(QStringLiteral("serverDetailsScreen")));
    m_screen.click(m_screen.find(QStringLiteral("installedTab")));
    QTRY_VERIFY(m_screen.find(QStringLiteral("installed_fixture-weather")));
    QQuickItem* thinking = m_screen.find(QStringLiteral("installed_zarn-thinking"));
    QVERIFY(thinking);
    // Searched within this card; across the whole page the package's own button would be found
    // instead.
    QVERIFY(!m_screen.find(QStringLiteral("uninstall"), thinking));
    QVERIFY(!m_screen.find(QStringLiteral("configure"), thinking));
    QQuickItem* installedCard = m_screen.find(QStringLiteral("installed_fixture-weather"));
    QVERIFY(m_screen.find(QStringLiteral("configure"), installedCard));
    QVERIFY(m_screen.find(QStringLiteral("uninstall"), installedCard));
    m_screen.shoot(QStringLiteral("installed"));

    // Uninstall: cancelled first, then confirmed.
    m_screen.click(m_screen.find(QStringLiteral("uninstall"), installedCard));
    QTRY_VERIFY(m_screen.find(QStringLiteral("cancelAction")));
    m_screen.shoot(QStringLiteral("uninstall-dialog"));
    m_screen.click(m_screen.find(QStringLiteral("cancelAction")));
    QTRY_VERIFY(!m_screen.find(QStringLiteral("cancelAction")));
    // Cancelling must leave both the files and the status untouched.
    QVERIFY(QFileInfo::exists(packageFolder(QStringLiteral("fixture-weather"))));
    QCOMPARE(m_state->controller()->status(), QStringLiteral("data"));
    snacks.clear();
    // The card is looked up again and not taken from installedCard, so the step doesn't rely on
    // the list having kept its items.
    m_screen.click(m_screen.find(QStringLiteral("uninstall"), m_screen.find(QStringLiteral("installed_fixture-weather"))));
    QTRY_VERIFY(m_screen.find(QStringLiteral("confirmAction")));
    m_screen.click(m_screen.find(QStringLiteral("confirmAction")));
    // Exactly one message here, unlike the two of the install.
    QTRY_COMPARE_WITH_TIMEOUT(snackTexts(), QStringList{"Operation successful"}, 30000);
    QTRY_VERIFY(!m_screen.find(QStringLiteral("installed_fixture-weather")));
    QVERIFY(!QFileInfo::exists(packageFolder(QStringLiteral("fixture-weather"))));
    QVERIFY(m_screen.find(QStringLiteral("installed_zarn-thinking")));
    m_screen.shoot(QStringLiteral("uninstalled"));

    // Install from File: a cancel does nothing; a failing picker and a file that is not an archive
    // are reported in words.
    m_picker.answer.reset();
    snacks.clear();
    m_screen.click(m_screen.find(QStringLiteral("installFromFile")));
    // A fixed wait, because there is nothing to poll for: a QTRY on an empty list would pass
    // before the click had any effect.
    QTest::qWait(300);
    QVERIFY(snacks.isEmpty());
    QCOMPARE(m_picker.askedExtensions, (QStringList{"mcp", "zip"}));
    m_picker.failure = QStringLiteral("No file chooser is available");
    m_screen.click(m_screen.find(QStringLiteral("installFromFile")));
    QTRY_COMPARE(lastSnack(), QStringLiteral("Installation failed: Exception: No file chooser is available"));
    // Cleared so that the next click gets the answer set below and not this failure again.
    m_picker.failure.clear();
    // The name has an allowed extension, so only the content can be what gets the file refused.
    const QString notAnArchive = m_support.filePath(QStringLiteral("notes.zip"));
    QFile text(notAnArchive);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just some text");
    text.close();
    m_picker.answer = notAnArchive;
    snacks.clear();
    m_screen.click(m_screen.find(QStringLiteral("installFromFile")));
    // Waits for both messages before they are read by index; at(1) on a shorter list would be out
    // of range.
    QTRY_COMPARE(snackTexts().size(), 2);
    QCOMPARE(snackTexts().at(0), QStringLiteral("Installing package..."));
    QVERIFY2(snackTexts().at(1).startsWith(QStringLiteral("Error: Exception: The file is not a zip archive")), qPrintable(snackTexts().at(1)));
    // The snack bars before it show first, 4 s each.
    QTRY_VERIFY_WITH_TIMEOUT(m_screen.textOf(QStringLiteral("snackBar")).startsWith(QStringLiteral("Error: Exception: ")), 25000);
    // The failed install marks the status, yet the list of installed servers has to stay on the
    // page, as the next check shows.
    QCOMPARE(m_state->controller()->status(), QStringLiteral("error"));
    QVERIFY(m_screen.find(QStringLiteral("installed_zarn-thinking")));
    m_screen.shoot(QStringLiteral("file-error"));
}

#endif

// Supplies main() and the application object. The moc file is included below because a class with
// Q_OBJECT declared in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestMarketplaceScreen)
#include "test_marketplace_screen.moc"
