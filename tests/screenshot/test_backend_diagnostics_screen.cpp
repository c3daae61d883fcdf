// The backend diagnostics page in the application's root view under a real X server (Xvfb, xcb),
// reached from the settings home, over the real clients against the fake backend. Shots land in
// build/screenshots/diagnostics-*.png.
#include "await_task.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "fake_backend.h"
#include "fake_secret_store.h"
#include "features/diagnostics/presentation/backend_diagnostics_controller.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/projects/presentation/state/project_list_changes.h"
#include "features/team/data/services/employees_service.h"
#include "features/team/data/services/organization_service.h"
#include "platform/system_appearance.h"
#include "screen_driver.h"
#include "temp_preferences.h"
#include "../features/diagnostics/diagnostics_fixtures.h"

#include <QGlyphRun>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QTextLayout>

using namespace zarn;
using namespace zarn::test;
using namespace zarn::test::diagnostics;

#ifndef Q_MOC_RUN
namespace {

// The visible items of that object name under `under`, walking the visual tree (a list's rows).
void collectItems(QQuickItem* under, const QString& name, QList<QQuickItem*>* found)
{
    // An invisible child is skipped together with its whole subtree, so a row inside a hidden
    // parent is not collected even if its own name matches. A match is added before its
    // descendants and is still searched itself. `under` must not be null.
    for (QQuickItem* child : under->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            found->append(child);
        collectItems(child, name, found);
    }
}

// The family that draws the text's first character in that font; "" when it is a stand-in (glyph 0).
QString familyDrawing(const QFont& font, const QString& text)
{
    // Glyph runs exist only after a layout pass, hence the single line made between beginLayout()
    // and endLayout(). The range is counted in UTF-16 units: "📊" has size 2, so the full size is
    // needed to cover it.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns(0, int(text.size()));
    for (const QGlyphRun& run : runs) {
        // Glyph 0 is a font's "missing character" box. A run that starts with it is passed over,
        // so for longer texts a later run may give the answer; callers pass a single character to
        // get a clear one.
        const QList<quint32> glyphs = run.glyphIndexes();
        if (!glyphs.isEmpty() && glyphs.constFirst() != 0)
            return run.rawFont().familyName();
    }
    // The empty name equals no real family, so a comparison in the caller fails instead of
    // accepting the box.
    return QString();
}
// Stored as the backend key in initTestCase() and searched for in the log lines after the feed
// check. The text is distinctive so that a match in the log can only be the key itself.
const QString kKey = QStringLiteral("zk-screen-SECRET-0042");
}
#endif

// Runs the whole application against a scripted backend in one long test. initTestCase() fills the
// storage, builds the services on m_http, registers them in the service locator and then loads the
// root view; the test drives the page through m_screen and reads the results from the page's own
// controller. moc defines Q_MOC_RUN, so it reads this class but not the guarded helpers and
// bodies.
class TestBackendDiagnosticsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fromSettingsThroughRunAllAndFeed();

private:
    // These three wrappers work only once m_screen has been attached to the window, which is the
    // last step of initTestCase().
    QQuickItem* find(const QString& name) const { return m_screen.find(name); }
    void click(QQuickItem* item) const { m_screen.click(item); }
    void shoot(const QString& name) const { m_screen.shoot(name); }

    std::unique_ptr<TempPreferencesFolder> m_folder;
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    FakeBackend m_fake;
    HttpService m_http;
    // Bound while the test object is constructed, so the locator must be able to supply the
    // settings before initTestCase() runs.
    SettingsService& m_settings = serviceLocator().get<SettingsService>();
    std::unique_ptr<OrganizationService> m_organization;
    std::unique_ptr<EmployeesService> m_employees;
    std::unique_ptr<ProjectsService> m_projects;
    std::unique_ptr<TasksService> m_tasks;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    // A child of the test object, which would be deleted only after the members above were gone;
    // cleanupTestCase() therefore deletes it earlier.
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;
};

#ifndef Q_MOC_RUN

void TestBackendDiagnosticsScreen::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The server listens before its baseUrl() goes into the settings and the HTTP service below.
    QVERIFY(m_fake.listen());
    scriptAllServices(m_fake);

    m_folder = std::make_unique<TempPreferencesFolder>();
    awaitTask(serviceLocator().get<StorageService>().init());
    awaitTask(m_settings.init(serviceLocator().get<StorageService>()));
    // The stored address ends in a slash while m_http gets the same one without it. Plainly
    // joining "/api/updates/appcast.xml" to this form would double the slash.
    awaitTask(m_settings.setZarnBackendUrl(m_fake.baseUrl() + QLatin1Char('/')));
    // Without stored keys the application opens its onboarding page, so both are in place before
    // the root view loads.
    m_keys->values.insert(QStringLiteral("zarn_api_key"), kKey);
    m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
    // A projects list on the pages shown listens for changes of the projects.
    serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });

    HttpClient::Dependencies dependencies;
    // The HTTP service's secret reader finds nothing, so kKey does not reach its requests this
    // way; the key is present only in the secure storage.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_organization = std::make_unique<OrganizationService>(m_http);
    m_employees = std::make_unique<EmployeesService>(m_http);
    m_projects = std::make_unique<ProjectsService>(m_http);
    m_tasks = std::make_unique<TasksService>(m_http);
    // The services are registered before the root view loads, so pages that look them up find
    // these instances. The unique_ptr members keep the ownership.
    serviceLocator().registerInstance(*m_organization);
    serviceLocator().registerInstance(*m_employees);
    serviceLocator().registerInstance(*m_projects);
    serviceLocator().registerInstance(*m_tasks);

    m_language = new LanguageNotifier(m_settings, this);
    m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
    m_engine = new QQmlApplicationEngine(this);
    m_router = createAppRouter(m_engine);
    // The providers get their router before they are exposed, and are exposed before load(),
    // because QML bindings are evaluated while the root view is being created.
    m_providers->setRouter(m_router);
    m_providers->expose(m_engine);
    m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
    // load() returns nothing; a QML error shows up as an empty list of root objects.
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->resize(1280, 900);
    // The settings home and the page's controls scroll their buttons into view.
    m_screen.attach(m_window, QStringLiteral("diagnostics-"), 400, ScrollArea::anyFlickable());
}

// The views go while the services they use still live. Left to the QObject parent, the engine
// would be deleted after the test's members, since a base class destructor runs last.
void TestBackendDiagnosticsScreen::cleanupTestCase() { delete m_engine; }

// The steps build on one another: they share one page, one controller and one log, and the last
// check counts on the lines the feed check left behind.
void TestBackendDiagnosticsScreen::fromSettingsThroughRunAllAndFeed()
{
    // The settings home's "Backend Test" entry leads to the page.
    m_router->go(QStringLiteral("/settings"));
    QTRY_VERIFY(find(QStringLiteral("backendTestTile")));
    click(find(QStringLiteral("backendTestTile")));
    QTRY_VERIFY(find(QStringLiteral("backendDiagnosticsScreen")));
    // Cuts off a query before comparing, so "/debug/backend?x=1" counts as "/debug/backend".
    QCOMPARE(m_router->property("location").toString().section(QLatin1Char('?'), 0, 0), QStringLiteral("/debug/backend"));
    QQuickItem* screen = find(QStringLiteral("backendDiagnosticsScreen"));
    // The controller is a QObject below the page, so it is read directly; the log can then be
    // checked line by line without depending on which rows the list has built.
    auto* controller = screen->findChild<BackendDiagnosticsController*>();
    QVERIFY(controller);
    // Opening the page must not start a test by itself.
    QCOMPARE(controller->logs()->rowCount(), 0);
    QVERIFY(!find(QStringLiteral("busy")));
    shoot(QStringLiteral("empty"));

    // Run All: busy (bar shown, buttons off) until the summary closes the log.
    m_fake.enqueue("GET", QStringLiteral("/api/organization/info"), FakeBackendReply::json(parsed(kOrganization)).after(600));
    click(find(QStringLiteral("runAllTests")));
    // The organization reply queued above is held back, which keeps the run busy long enough for
    // the checks and the shot that follow.
    QTRY_VERIFY(controller->busy());
    QVERIFY(find(QStringLiteral("busy")));
    QVERIFY(!find(QStringLiteral("getTasks"))->property("interactive").toBool());
    shoot(QStringLiteral("running"));
    // The run makes several requests, one of them delayed, so it gets 10 seconds instead of the
    // usual 5.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), 10000);
    QVERIFY(find(QStringLiteral("getTasks"))->property("interactive").toBool());
    // The summary is compared from its first character, whereas the feed's lines further down are
    // compared by their ends because a prefix stands before their ": ".
    QVERIFY(controller->logs()->lines().last().startsWith(QStringLiteral("Total log entries: ")));
    shoot(QStringLiteral("run-all"));
    // Each test's heading carries "📊": the emoji font draws it, not a stand-in box.
    QList<QQuickItem*> logLines;
    // Only rows that the list has built and shows are found, so a heading must be in view when the
    // run ends. The loop below keeps the last match.
    collectItems(find(QStringLiteral("logList")), QStringLiteral("logLine"), &logLines);
    QQuickItem* heading = nullptr;
    for (QQuickItem* line : std::as_const(logLines))
        if (line->property("text").toString().contains(QStringLiteral(": 📊 ")))
            heading = line;
    QVERIFY(heading);
    // The item's font names the wanted family; laying the emoji out in it tells which family
    // really draws it after font fallback.
    QCOMPARE(familyDrawing(heading->property("font").value<QFont>(), QStringLiteral("📊")), QStringLiteral("Noto Color Emoji"));

    // The feed answers 404: its status and body in the log, the key in no line.
    m_fake.on("GET", QStringLiteral("/api/updates/appcast.xml"), FakeBackendReply::error(404, QStringLiteral("No feed for windows")));
    click(find(QStringLiteral("clearLogs")));
    // Compared without waiting: clearing must take effect within the click.
    QCOMPARE(controller->logs()->rowCount(), 0);
    click(find(QStringLiteral("checkUpdateFeed")));
    // This needs the controller to be busy by the time click() returns; an idle one would end the
    // wait at once and the lines would be read too early.
    QTRY_VERIFY(!controller->busy());
    // A copy, so its size stays the length of the log before the next test adds to it.
    const QStringList lines = controller->logs()->lines();
    QVERIFY(lines.last().endsWith(QStringLiteral(R"(: Response Data: {"message":"No feed for windows"})")));
    QVERIFY(lines.at(lines.size() - 2).endsWith(QStringLiteral(": Response Status: 404")));
    for (const QString& line : lines)
        QVERIFY2(!line.contains(kKey), qPrintable(line));
    shoot(QStringLiteral("feed-404"));

    // One test alone: its announcement, then its lines.
    click(find(QStringLiteral("getTasks")));
    // Waits for a line only this test writes, as the log still holds the feed's lines.
    QTRY_VERIFY(controller->logs()->lines().join(QLatin1Char('\n')).contains(QStringLiteral("Got 1 activities for task Write plan")));
    QVERIFY(!controller->busy());
    // The log was not cleared, so the old length is the index of the first new line: with 6 lines
    // before, the announcement is at index 6.
    QVERIFY(controller->logs()->lines().at(lines.size()).endsWith(QStringLiteral(": Testing Tasks Service...")));
    // The activity may be a continuation line without a prefix or a line of its own with one; both
    // forms are accepted.
    QVERIFY(controller->logs()->lines().last().startsWith(QStringLiteral("  - TaskActivityDto(id: a1")) ||
            controller->logs()->lines().last().contains(QStringLiteral(":   - TaskActivityDto(id: a1")));
    shoot(QStringLiteral("tasks"));

    // Back: nothing lay below the page, so home.
    click(find(QStringLiteral("back")));
    QTRY_VERIFY(!find(QStringLiteral("backendDiagnosticsScreen")));
}

#endif

// Runs the private slots in the order of their declaration, with initTestCase() first and
// cleanupTestCase() last.
QTEST_MAIN(TestBackendDiagnosticsScreen)
#include "test_backend_diagnostics_screen.moc"
