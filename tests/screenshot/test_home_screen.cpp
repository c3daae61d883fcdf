// The home page in the application's root view under a real X server (Xvfb, xcb), against the fake
// backend and fixed machine facts: the signed-out form (no project or task requests), the signed-in
// dashboard with its project strip and the first five open tasks, the health tiles side by side or
// stacked by width, the speed test, and the quick actions' destinations. Shots land in
// build/screenshots/home-*.png.
#include "screen_driver.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/auth_state_notifier.h"
#include "core/state/language_notifier.h"
#include "core/theme/theme_mode_notifier.h"
#include "fake_process_runner.h"
#include "fake_projects.h"
#include "fake_secret_store.h"
#include "features/home/data/repositories/system_repository_impl.h"
#include "features/home/presentation/state/connection_notifier.h"
#include "features/home/presentation/state/machine_facts_notifiers.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "platform/system_appearance.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include "features/projects/presentation/state/project_list_changes.h"

using namespace zarn;
using namespace zarn::test;
using namespace std::chrono_literals;

namespace {

// A Windows machine with 16288 MB of which 4710 MB are free; its PowerShell names the processor.
MachineFactsPlatform fixedMachine()
{
    auto system = std::make_shared<FakeSystemInfo>();
    // Megabytes become bytes by the factor 1048576. The ULL suffix keeps the product in 64 bits:
    // 16288 MB is 17,079,205,888 bytes, more than 32 bits can hold.
    system->figures = MemoryFigures{16288ULL * 1048576, 4710ULL * 1048576};
    MachineFactsPlatform platform;
    platform.system = system;
    // Differs from the device name below, so the host line shows which of the two was used;
    // signedOut expects DESKTOP-ZARN.
    platform.localHostName = [] { return QStringLiteral("local-name"); };
    platform.deviceInformation = [] { return DeviceInformation{QStringLiteral("DESKTOP-ZARN"), 16288}; };
    // The same answer for whatever variable is asked. It differs from the PowerShell processor
    // name, so the processor tile reveals its source.
    platform.environment = [](const QString&) { return QStringLiteral("Intel64 Family 6 Model 158 Stepping 10, GenuineIntel"); };
    auto runs = std::make_shared<FakeProcessScript>();
    // The script is shared between this lambda and the runners it makes, so it outlives this
    // function. Each new runner adds both answers again, so a later gathering finds its own pair.
    platform.runners = [runs] {
        // Every gathering asks twice; the recordings repeat.
        runs->add(0, "\r\nIntel(R) Core(TM) i7-8700 CPU @ 3.20GHz\r\n");
        // The same free memory in kilobytes: 4710 × 1024 = 4823040. It has to change together with
        // the free figure above, or the two sources would describe different machines.
        runs->add(0, "4823040\r\n");
        return std::make_unique<FakeProcessRunner>(runs);
    };
    return platform;
}

// Nine tasks, chosen for the open-task rule. k1 (completed) and k3 (Cancelled) are left out, while
// k2 with the spelling "canceled" and k4 without a status stay in. That makes k2, k4, k5, k6 and
// k7 the first five; k8 is open too but comes sixth, so it tests the limit.
Json sevenTasks()
{
    return Json::parse(R"([
        {"id":"k1","title":"Survey the site","projectId":"p1","status":"completed"},
        {"id":"k2","title":"Draw the plans","projectId":"p1","status":"canceled","priority":"High","dueDate":"2025-07-01"},
        {"id":"k3","title":"Old budget","projectId":"p2","status":"Cancelled"},
        {"id":"k4","title":"File the permit","projectId":"p3"},
        {"id":"k5","title":"Run the tender","projectId":"p3","status":"in_progress","priority":"Urgent"},
        {"id":"k6","title":"Book the crane","projectId":"p2","status":"todo","priority":"low","dueDate":"2025-08-15"},
        {"id":"k7","title":"Pour the slab","projectId":"p2","status":"todo","priority":"Medium"},
        {"id":"k8","title":"Close the roof","projectId":"p2","status":"todo"},
        {"id":"k9","title":"Hand over","projectId":"p1","status":"DONE"}])");
}

}  // namespace

// Qt Test runs the slots in the order of declaration, and the later ones depend on it. signedOut
// and signedInDashboard each start the application anew, whereas speedTestRunsOnce,
// tapsOpenProjects and quickActions only call goHome() and go on with the signed-in window that
// signedInDashboard left. Run alone, those three would have no router or window. The fake backend,
// the machine facts and the providers are set up once in initTestCase.
class TestHomeScreen : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    SettingsService m_settings;
    FakeBackend m_fake;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    // Belongs to the engine as its root object, so it dies with the engine; startApp() fetches it
    // again after each load.
    QQuickWindow* m_window = nullptr;
    // The notifier below keeps to the store it is built with. Members are destroyed in reverse
    // order, so the store has to be declared first.
    std::unique_ptr<SecureStorageService> m_authStore;
    std::unique_ptr<AuthStateNotifier> m_auth;
    std::unique_ptr<SystemInfoNotifier> m_systemInfo;
    std::unique_ptr<SystemResourcesNotifier> m_resources;
    std::unique_ptr<ConnectionNotifier> m_connection;

    ScreenDriver m_screen;

    void shoot(const QString& name) { m_screen.shoot(name); }

    void shootBothThemes(const QString& name)
    {
        // Both modes are set explicitly, so the shots don't depend on the theme before the call.
        // The last step returns to light, which is the theme of the single shots taken afterwards,
        // such as "narrow".
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
        shoot(name + QStringLiteral("-light"));
        m_providers->themeMode()->setMode(ThemeModeNotifier::Dark);
        shoot(name + QStringLiteral("-dark"));
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
    }

    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const { return m_screen.find(name, under); }
    QString textOf(const QString& name, QQuickItem* under = nullptr) const { return m_screen.textOf(name, under); }
    void click(QQuickItem* item) { m_screen.click(item); }

    // The application with the signed-in state given, on the home page.
    void startApp(bool signedIn)
    {
        // The old engine goes first, because its QML still uses the auth notifier that is replaced
        // below.
        delete m_engine;
        m_engine = nullptr;
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        // Only this key decides between the two dashboards. The store is separate from the one in
        // the service locator, which holds keys in both cases so that the onboarding gate lets the
        // home page through.
        if (signedIn)
            contents->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_authStore = std::make_unique<SecureStorageService>();
        m_authStore->init(std::make_unique<FakeSecretStore>(contents));
        m_auth = std::make_unique<AuthStateNotifier>(*m_authStore);
        QmlInstance<AuthStateNotifier>::install(m_auth.get());

        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        // Router and providers have to be in place before load(), because the QML bindings are
        // first evaluated while it runs.
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        // load() returns nothing; a QML error shows only as an empty list of root objects.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // A fixed size gives each start the same layout, whatever size the window opens with.
        m_window->resize(1280, 900);
        m_screen.attach(m_window, QStringLiteral("home-"), 700);
        m_router->go(QStringLiteral("/"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        QTRY_VERIFY(find(QStringLiteral("dashboardContent")));
    }

    void goHome()
    {
        // Also works when the home page is already shown: the location then matches at once and
        // only the wait remains.
        m_router->go(QStringLiteral("/"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        QTRY_VERIFY(find(QStringLiteral("dashboardContent")));
        // The page's entry transition (and the leaving page's exit) take 300 ms.
        QTest::qWait(450);
    }

    // Resizes the window until the health monitor is `width` wide.
    void healthMonitorWidth(int width)
    {
        QQuickItem* monitor = find(QStringLiteral("healthMonitor"));
        QVERIFY(monitor);
        // Each pass changes the window by the width still missing. With a monitor 1000 wide in a
        // window of 1280, asking for 601 gives 1280 + (601 - 1000) = 881. Margins can change with
        // the window, so one pass may not be exact; up to four are tried, each with 200 ms for the
        // layout. Fractions are cut off, so 600.5 counts as 600.
        for (int attempt = 0; attempt < 4 && int(monitor->width()) != width; ++attempt) {
            m_window->resize(m_window->width() + (width - int(monitor->width())), 900);
            QTest::qWait(200);
        }
        QCOMPARE(int(monitor->width()), width);
    }

private Q_SLOTS:
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // The Controls style has to be chosen before any QML that imports Qt Quick Controls is
        // loaded; later calls have no effect.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_fake.listen());
        // Both keys for the onboarding gate; the dashboard's own signed-in state is set per case.
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        HttpClient::Dependencies dependencies;
        // Answers every secret name with nothing, so the HTTP client depends on neither of the two
        // secret stores.
        dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        serviceLocator().get<HttpService>().init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
        serviceLocator().registerLazy<ProjectsService>([] { return std::make_unique<ProjectsService>(serviceLocator().get<HttpService>()); });
        serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
        serviceLocator().registerLazy<TasksService>([] { return std::make_unique<TasksService>(serviceLocator().get<HttpService>()); });

        // Both notifiers share one repository, so the host line and the resource tiles describe
        // the same fixed machine.
        auto repository = std::make_shared<SystemRepositoryImpl>(std::make_shared<SystemDataSourceImpl>(fixedMachine()));
        m_systemInfo = std::make_unique<SystemInfoNotifier>(repository);
        m_resources = std::make_unique<SystemResourcesNotifier>(repository);
        // Always reports Wi-Fi, whatever network the test machine has. The 400 ms matter to
        // speedTestRunsOnce, which waits longer than that before its last check.
        m_connection = std::make_unique<ConnectionNotifier>([] { return QList<ConnectionKind>{ConnectionKind::Wifi}; }, 400ms);
        QmlInstance<SystemInfoNotifier>::install(m_systemInfo.get());
        QmlInstance<SystemResourcesNotifier>::install(m_resources.get());
        QmlInstance<ConnectionNotifier>::install(m_connection.get());

        auto* language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
    }

    // The engine is a child of this object, and QObject deletes children only after the members
    // are gone. Deleting it here keeps the QML from outliving the notifiers it is bound to.
    void cleanupTestCase() { delete m_engine; }

    // Runs before each test function and each data row. Replies don't carry over, so a test
    // registers those it needs itself.
    void init() { m_fake.reset(); }

    void signedOut()
    {
        startApp(false);
        QTRY_COMPARE(textOf(QStringLiteral("dashboardTitle")), QStringLiteral("System Control Center"));
        QTRY_COMPARE(textOf(QStringLiteral("hostLine")), QStringLiteral("DESKTOP-ZARN • windows \"Windows 10 Pro\" 10.0 (Build 19045)"));
        QTRY_VERIFY(find(QStringLiteral("healthTiles")));
        QVERIFY(find(QStringLiteral("healthMonitor")));
        // Checked only after the health tiles have appeared; on a page still loading, a missing
        // section would prove nothing.
        QVERIFY(!find(QStringLiteral("projectsSection")));
        QVERIFY(!find(QStringLiteral("pendingTasksSection")));
        // The recorded output has a line break before and after the name; the tile shows it
        // trimmed.
        QCOMPARE(textOf(QStringLiteral("infoValue"), find(QStringLiteral("tileProcessor"))),
                 QStringLiteral("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"));
        shootBothThemes(QStringLiteral("signed-out"));
        // Counted at the end, so that a request sent while the shots were taken would be noticed
        // too.
        QCOMPARE(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks")).size(), 0);
        QCOMPARE(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects")).size(), 0);
    }

    void signedInDashboard()
    {
        Json projects = threeProjects();
        // Gives p1 a type name, which its badge shows in capitals as BUILDING; p3 shows the
        // general PROJECT instead.
        projects[0]["projectTypeName"] = "Building";
        // The replies have to be registered before startApp(), since the page sends its requests
        // as soon as it loads.
        serveProjectList(m_fake, projects);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::json(listEnvelope(sevenTasks())));
        startApp(true);
        QTRY_COMPARE(textOf(QStringLiteral("dashboardTitle")), QStringLiteral("Welcome to your Workspace"));

        // The first five open tasks in page order; "canceled" and no status count as open.
        QTRY_VERIFY(find(QStringLiteral("pendingTask_k7")));
        QQuickItem* list = find(QStringLiteral("pendingTaskList"));
        QVERIFY(list);
        QStringList shown;
        // The list's children can include items that are not task rows, so visibility and name are
        // both checked. The prefix "pendingTask_" has 12 characters, and mid(12) leaves the id,
        // such as "k2".
        for (QQuickItem* row : list->childItems())
            if (row->isVisible() && row->objectName().startsWith(QLatin1String("pendingTask_")))
                shown << row->objectName().mid(12);
        QCOMPARE(shown, (QStringList{QStringLiteral("k2"), QStringLiteral("k4"), QStringLiteral("k5"), QStringLiteral("k6"),
                                     QStringLiteral("k7")}));
        QCOMPARE(textOf(QStringLiteral("taskPriority"), find(QStringLiteral("pendingTask_k2"))), QStringLiteral("HIGH"));
        QCOMPARE(textOf(QStringLiteral("taskDue"), find(QStringLiteral("pendingTask_k2"))), QStringLiteral("Due 2025-07-01"));
        QCOMPARE(textOf(QStringLiteral("taskPriority"), find(QStringLiteral("pendingTask_k5"))), QStringLiteral("URGENT"));
        // k4 has neither a due date nor a priority, so both labels have to be absent, not just
        // empty.
        QVERIFY(!find(QStringLiteral("taskDue"), find(QStringLiteral("pendingTask_k4"))));
        QVERIFY(!find(QStringLiteral("taskPriority"), find(QStringLiteral("pendingTask_k4"))));
        const QList<FakeBackendRequest> taskRequests = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks"));
        // One request for 20 tasks feeds the list of five: the app itself drops the closed tasks
        // and cuts the rest.
        QCOMPARE(taskRequests.size(), 1);
        QCOMPARE(taskRequests.first().queryValue(QStringLiteral("size")), QStringLiteral("20"));

        // The project strip.
        QTRY_VERIFY(find(QStringLiteral("projectGlimpse_p3")));
        QCOMPARE(textOf(QStringLiteral("glimpseBadge"), find(QStringLiteral("projectGlimpse_p1"))), QStringLiteral("BUILDING"));
        QCOMPARE(textOf(QStringLiteral("glimpseBadge"), find(QStringLiteral("projectGlimpse_p3"))), QStringLiteral("PROJECT"));
        QCOMPARE(textOf(QStringLiteral("glimpseDescription"), find(QStringLiteral("projectGlimpse_p3"))),
                 QStringLiteral("No description provided"));

        // The memory tile: used over total, one decimal each.
        QCOMPARE(textOf(QStringLiteral("infoValue"), find(QStringLiteral("tileMemory"))), QStringLiteral("11.3 / 15.9 GB"));
        QCOMPARE(textOf(QStringLiteral("infoValue"), find(QStringLiteral("tileBandwidth"))),
                 QStringLiteral("↓ 0.0 Mbps\n↑ 0.0 Mbps"));
        // 11578 of 16288 MB are used, a fraction of about 0.711. The same figures divided by 1024
        // give the tile's 11.3 and 15.9 GB.
        QVERIFY(qAbs(find(QStringLiteral("memoryGauge"))->property("fraction").toDouble() - (16288.0 - 4710.0) / 16288.0) < 1e-9);
        shootBothThemes(QStringLiteral("signed-in"));
        QQuickItem* scroller = find(QStringLiteral("homeScroller"));
        QVERIFY(scroller);
        scroller->setProperty("contentY", 10000);
        QTest::qWait(100);
        // The exact end of the page, read after the jump and the wait so that the height has
        // settled. Content of 1500 in a view of 900 gives 600; content that fits gives 0 through
        // qMax.
        scroller->setProperty("contentY", qMax(0.0, scroller->property("contentHeight").toDouble() - scroller->height()));
        shootBothThemes(QStringLiteral("signed-in-tasks"));
        // With a top margin the page's top lies at a negative position: a margin of 16 means
        // contentY -16.
        scroller->setProperty("contentY", -scroller->property("topMargin").toDouble());

        // Width 600 stacks the tiles, 601 puts them in a row.
        healthMonitorWidth(601);
        QCOMPARE(find(QStringLiteral("healthTiles"))->property("columns").toInt(), 3);
        healthMonitorWidth(600);
        QCOMPARE(find(QStringLiteral("healthTiles"))->property("columns").toInt(), 1);
        const QQuickItem* processor = find(QStringLiteral("tileProcessor"));
        const QQuickItem* memory = find(QStringLiteral("tileMemory"));
        // Compared in scene coordinates, which hold whatever parents the two tiles have.
        QVERIFY(memory->mapToScene(QPointF(0, 0)).y() > processor->mapToScene(QPointF(0, 0)).y());
        QCOMPARE(memory->width(), processor->width());
        shoot(QStringLiteral("narrow"));
        // The following tests use the same window and expect the wide layout.
        m_window->resize(1280, 900);
        QTest::qWait(200);
    }

    void speedTestRunsOnce()
    {
        goHome();
        QTRY_VERIFY(find(QStringLiteral("speedTestButton")));
        click(find(QStringLiteral("speedTestButton")));
        QTRY_COMPARE(textOf(QStringLiteral("infoValue"), find(QStringLiteral("tileBandwidth"))), QStringLiteral("Testing..."));
        QCOMPARE(find(QStringLiteral("speedTestButton"))->property("iconName").toString(), QStringLiteral("stop"));
        // A second click while the test is running. It must not lead to another run, which the
        // text after the wait below confirms.
        click(find(QStringLiteral("speedTestButton")));
        // The card says the test measured nothing instead of showing zeros.
        QTRY_COMPARE(textOf(QStringLiteral("infoValue"), find(QStringLiteral("tileBandwidth"))),
                     QStringLiteral("WiFi (Speed Test Unsupported)"));
        QTest::qWait(500);
        QCOMPARE(m_connection->connectionType(), QStringLiteral("WiFi (Speed Test Unsupported)"));
        shoot(QStringLiteral("speed-test-unsupported"));
    }

    void tapsOpenProjects()
    {
        serveProjectDetail(m_fake);
        serveProjectList(m_fake);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::json(listEnvelope(sevenTasks())));
        goHome();
        // A task opens its project; back returns home.
        QTRY_VERIFY(find(QStringLiteral("pendingTask_k4")));
        click(find(QStringLiteral("pendingTask_k4")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects/p3"));
        // pop() succeeds only if the tap put the project on top of the home page instead of
        // replacing it.
        QVERIFY(m_router->pop());
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        QTRY_VERIFY(find(QStringLiteral("projectGlimpse_p1")));
        click(find(QStringLiteral("projectGlimpse_p1")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects/p1"));
        goHome();
        QTRY_VERIFY(find(QStringLiteral("viewExplorer")));
        click(find(QStringLiteral("viewExplorer")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects"));
    }

    void quickActions_data()
    {
        // An empty message means that the action shows no snack bar, and quickActions() then skips
        // that part.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("message");
        QTest::newRow("settings") << "settings" << "/settings" << "";
        QTest::newRow("mcp") << "mcp" << "/settings/mcp" << "";
        QTest::newRow("marketplace") << "marketplace" << "/settings/marketplace" << "";
        QTest::newRow("add task") << "addTask" << "/projects" << "Select a project to add a task";
        QTest::newRow("new project") << "newProject" << "/projects" << "Use the + button to create a project";
        QTest::newRow("new chat") << "newChat" << "/chat" << "";
    }

    void quickActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, location);
        QFETCH(QString, message);
        serveProjectList(m_fake);
        goHome();
        // The menu has to be closed here, or the click on the button would close it and the action
        // would never appear.
        QVERIFY(!find(QStringLiteral("quickAction_") + action));
        click(find(QStringLiteral("quickActionsButton")));
        QTRY_VERIFY(find(QStringLiteral("quickAction_") + action));
        // The open menu is photographed in one row only; the others would repeat the same shot.
        if (action == QLatin1String("settings"))
            shootBothThemes(QStringLiteral("quick-actions"));
        click(find(QStringLiteral("quickAction_") + action));
        QTRY_COMPARE(m_router->location(), location);
        if (!message.isEmpty()) {
            QTRY_VERIFY(find(QStringLiteral("appSnackBar")));
            QCOMPARE(textOf(QStringLiteral("appSnackBar")), message);
            if (action == QLatin1String("addTask"))
                shoot(QStringLiteral("add-task-snack"));
            // Gone after its two seconds.
            QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("appSnackBar")), 5000);
        }
        // A home page shown again starts with the menu closed.
        goHome();
        QVERIFY(!find(QStringLiteral("quickAction_") + action));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated code has to be included
// below, or the program would not link.
QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
