// The projects list and a project's detail in the application's root view under a real X server
// (Xvfb, xcb), against the fake backend: counters and badges, search, the grid's columns by width,
// opening a card, Retry after a failure; the detail's header, stepper, compliance card, the stage
// sheet and its change, a failed change's snack bar; parts of the detail that did not arrive, and the
// list following a project created or edited from it, in English and Arabic. Shots land in
// build/screenshots/projects-*.png.
#include "screen_driver.h"
#include "await_task.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "core/theme/theme_mode_notifier.h"
#include "fake_projects.h"
#include "fake_secret_store.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "l10n/app_localizations.h"
#include "platform/system_appearance.h"
#include "temp_preferences.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include "features/projects/presentation/state/project_list_changes.h"

using namespace zarn;
using namespace zarn::test;

// Drives one running QML application through the projects pages and compares what it displays with
// replies scripted in m_fake. The engine, router, window and services are built once and shared by
// the tests, while the backend is reset before each. A test first registers its routes, then calls
// openPage, then finds items by name through m_screen, clicks or types, and waits for the result.
// Routes have to be in place before the action that triggers a request, because a page fetches as
// soon as it opens, reloads or retries.
class TestProjectsScreens : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    // Members are built in this order and destroyed in reverse, so the folder exists before the
    // storage and settings objects and outlives both.
    TempPreferencesFolder m_folder;
    StorageService m_storage;
    SettingsService m_settings;
    LanguageNotifier* m_language = nullptr;
    FakeBackend m_fake;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;

    // Takes two shots of the same state, name-light and name-dark, and finishes in light mode so
    // that whatever is shot next starts from the same theme.
    void shootBothThemes(const QString& name)
    {
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
        m_screen.shoot(name + QStringLiteral("-light"));
        m_providers->themeMode()->setMode(ThemeModeNotifier::Dark);
        m_screen.shoot(name + QStringLiteral("-dark"));
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
    }

    // The stage sheet once it has slid fully in.
    QQuickItem* openedSheet()
    {
        // Polls until the sheet exists and its bottom edge, in scene coordinates, lies at least 20
        // pixels above the window's lower edge: in a window 900 high, at 880 or less. Existence
        // alone is not enough, as a click on a sheet still moving could miss its button. Gives
        // null when the wait runs out, so callers wrap the call in QVERIFY.
        QQuickItem* action = nullptr;
        if (!QTest::qWaitFor([&] {
                action = m_screen.find(QStringLiteral("stageSheet"));
                return action && action->mapToScene(QPointF(0, action->height())).y() <= m_window->height() - 20;
            }))
            return nullptr;
        // The position test can pass before the last frames of the movement, so this leaves a
        // little time to settle before a click or a shot.
        QTest::qWait(300);
        return action;
    }

    // Scrolls the detail page so that the item is in view.
    void bringIntoView(QQuickItem* item)
    {
        // Looked up on each call, because a reload of the detail may replace the item. With no
        // page body or no item the helper does nothing.
        QQuickItem* body = m_screen.find(QStringLiteral("detailBody"));
        if (!item || !body)
            return;
        // Measured against the scrolled content rather than the window, so the result does not
        // depend on how far the page is scrolled already.
        const qreal top = item->mapToItem(body->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        // Leaves 80 pixels above the item but stays within the scroll range. With content 1500
        // high in a body of 800 the limit is 700: an item at 1000 asks for 920 and gets 700, one
        // at 50 asks for -30 and gets 0. Content shorter than the body gives a negative limit,
        // which also ends at 0.
        body->setProperty("contentY", std::max(0.0, std::min(top - 80, body->property("contentHeight").toReal() - body->height())));
        QTest::qWait(100);
    }

    // The tab's object name includes its count when there is one, so callers pass the name as it
    // stands at that moment. The tab is scrolled into view first, since a click has to land inside
    // the window.
    void showDetailTab(const QString& name)
    {
        QQuickItem* tab = m_screen.find(name);
        QVERIFY2(tab, qPrintable(name));
        bringIntoView(tab);
        m_screen.click(tab);
    }

    // Opens a page afresh, even if the previous test ended on the same one, so that it loads from
    // the routes the current test registered. The Qt Test macros return from this helper only: a
    // failure is recorded, but the calling test goes on to its next line.
    void openPage(const QString& location, const QString& screen)
    {
        // Through the files page, which loads nothing (the home dashboard asks for projects too).
        m_router->go(QStringLiteral("/files"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/files"));
        // The old page can linger after the location has changed. Unless it is gone first, the
        // last check below could be met by the old instance.
        QTRY_VERIFY(!m_screen.find(screen));
        m_router->go(location);
        QTRY_COMPARE(m_router->location(), location);
        QTRY_VERIFY(m_screen.find(screen));
    }

    // The tests shown in both directions of writing.
    static void languageRows()
    {
        // The column name has to match the QFETCH variable in the tests that use these rows. Each
        // row runs its test once more, with init() before it.
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "en";
        QTest::newRow("arabic") << "ar";
    }

private Q_SLOTS:
    // Qt Test runs this once, before the other slots, and skips the tests if it fails. The order
    // matters: the backend listens before its address is used, storage loads before the settings
    // read it, and services, router and providers are ready before the QML is loaded.
    void initTestCase()
    {
        serviceLocator().get<LoggerService>().setConsoleEnabled(false);
        // Qt Quick Controls takes its style when the first QML using it loads, so the choice has
        // to be made before the engine loads anything.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_fake.listen());
        m_storage.load();
        awaitTask(m_settings.init(m_storage));
        // m_keys is shared with the secret store created below, so the entries are put in before
        // the store is handed over.
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
        HttpClient::Dependencies dependencies;
        // Answers each lookup with no value, so the HTTP client finds no secret here, whatever
        // m_keys holds. The lambda captures nothing, so the coroutine depends on no closure state.
        dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        // The five seconds also limit how long a reply may be held back in a test: the delayed
        // list in loadingShowsTheFilterBar has to arrive within them.
        serviceLocator().get<HttpService>().init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
        // The factories take HttpService from the locator themselves, which is why it is
        // initialised on the line before.
        serviceLocator().registerLazy<ProjectsService>([] { return std::make_unique<ProjectsService>(serviceLocator().get<HttpService>()); });
        serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
        serviceLocator().registerLazy<TasksService>([] { return std::make_unique<TasksService>(serviceLocator().get<HttpService>()); });
        m_language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        // The providers, with the router already set in them, are exposed before load() so that
        // the QML finds them when it is first evaluated.
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        // load() reports no error to its caller; a QML file that fails to load shows up only as an
        // empty list of root objects.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The prefix goes before the names given to shoot(), so "empty" lands among the
        // projects-*.png files. Nothing can be looked up through m_screen until it is attached to
        // the window.
        m_screen.attach(m_window, QStringLiteral("projects-"), 600, ScrollArea::none());
        // The common size for the tests. projectList changes it and sets it back, so later shots
        // and click positions do not depend on that test.
        m_window->resize(1280, 900);
    }

    // Left to its parent, the engine would be deleted by the QObject base destructor, after this
    // class's own members such as m_settings and m_fake are gone. Deleting it here takes the QML
    // down while they still exist, and also removes it from its parent, so it is not deleted
    // twice.
    void cleanupTestCase() { delete m_engine; }

    // Runs before each test and each language row, so routes and recorded requests do not carry
    // over. The request counts checked below rely on this.
    void init() { m_fake.reset(); }

    void projectList()
    {
        serveProjectList(m_fake);
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectsData")));
        QCOMPARE(m_screen.textOf(QStringLiteral("stat_TOTAL")), QStringLiteral("3"));
        // The two counters add up to the total, 2 + 1 = 3. Only p1 wears the ACTIVE badge, so the
        // inactive p3 is counted here too: the figure means "not archived" rather than the badge.
        QCOMPARE(m_screen.textOf(QStringLiteral("stat_ACTIVE")), QStringLiteral("2"));
        QCOMPARE(m_screen.textOf(QStringLiteral("stat_ARCHIVED")), QStringLiteral("1"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectCard_p3")));
        // Each card has an item called statusBadge, so the lookup is confined to one card; the
        // same goes for the description below.
        QCOMPARE(m_screen.textOf(QStringLiteral("statusBadge"), m_screen.find(QStringLiteral("projectCard_p1"))), QStringLiteral("ACTIVE"));
        QCOMPARE(m_screen.textOf(QStringLiteral("statusBadge"), m_screen.find(QStringLiteral("projectCard_p2"))), QStringLiteral("ARCHIVED"));
        QCOMPARE(m_screen.textOf(QStringLiteral("statusBadge"), m_screen.find(QStringLiteral("projectCard_p3"))), QStringLiteral("INACTIVE"));
        QCOMPARE(m_screen.textOf(QStringLiteral("cardDescription"), m_screen.find(QStringLiteral("projectCard_p3"))),
                 QStringLiteral("No description provided"));
        shootBothThemes(QStringLiteral("grid"));

        // The grid's columns follow its own width.
        QQuickItem* grid = m_screen.find(QStringLiteral("projectsGrid"));
        QVERIFY(grid);
        // Pairs of grid width and expected columns. 639 and 640 sit on either side of the step
        // from one column to two, and 2000 shows that the count stops at four.
        const QList<std::pair<int, int>> widths{{639, 1}, {640, 2}, {1280, 4}, {2000, 4}};
        for (const auto& [width, columns] : widths) {
            // The window is wider than the grid by margins the test does not know, so it is
            // resized by the difference. With a window of 1280 and a grid of, say, 1240, a target
            // of 640 gives 1280 + (640 - 1240) = 680. If the margins change with the width the
            // first try misses, and up to two more correct it.
            for (int attempt = 0; attempt < 3 && int(grid->width()) != width; ++attempt) {
                m_window->resize(m_window->width() + (width - int(grid->width())), 900);
                QTest::qWait(200);
            }
            // Confirms that the width was really reached; otherwise the column count would be
            // checked at some other width.
            QCOMPARE(int(grid->width()), width);
            QCOMPARE(grid->property("columns").toInt(), columns);
        }
        m_window->resize(1280, 900);
        QTest::qWait(200);

        // Search: only the matching project stays; the counters stay.
        m_screen.type(m_screen.find(QStringLiteral("projectSearch")), QStringLiteral("gam"));
        // Waiting for p1 to vanish shows that the filter has been applied, so p3 and the counter
        // can then be checked without waiting.
        QTRY_VERIFY(!m_screen.find(QStringLiteral("projectCard_p1")));
        QVERIFY(m_screen.find(QStringLiteral("projectCard_p3")));
        QCOMPARE(m_screen.textOf(QStringLiteral("stat_TOTAL")), QStringLiteral("3"));
        // The search text is still in place, so the list view has to show the filtered result as
        // well.
        m_screen.click(m_screen.find(QStringLiteral("view_list")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectsList")));
        m_screen.shoot(QStringLiteral("search-list"));

        // Nothing matches: the empty view; "Clear filters" brings everything back, grid included.
        m_screen.type(m_screen.find(QStringLiteral("projectSearch")), QStringLiteral("zzz"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectsEmpty")));
        m_screen.shoot(QStringLiteral("empty"));
        m_screen.click(m_screen.find(QStringLiteral("clearFilters")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectCard_p1")));
        QVERIFY(m_screen.find(QStringLiteral("projectsGrid")));

        m_screen.click(m_screen.find(QStringLiteral("chip_archived")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("projectCard_p1")));
        QVERIFY(m_screen.find(QStringLiteral("projectCard_p2")));
        m_screen.click(m_screen.find(QStringLiteral("chip_all")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectCard_p1")));

        m_screen.click(m_screen.find(QStringLiteral("fabNewProject")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects/create"));
    }

    // Checks that the card passes its own project's id to the route: p3 is not the first card, so
    // a fixed or first id would fail.
    void cardOpensTheProject()
    {
        serveProjectDetail(m_fake);
        serveProjectList(m_fake);  // after the detail's routes, which answer the list with no projects
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectCard_p3")));
        m_screen.click(m_screen.find(QStringLiteral("projectCard_p3")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects/p3"));
    }

    void loadingShowsTheFilterBar()
    {
        // The reply is held back so that the loading view stays up long enough to be inspected and
        // shot.
        m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(threeProjects())).after(1500));
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectsLoading")));
        // Searched for inside the loading view, so a search field belonging to the loaded page
        // would not satisfy this.
        QVERIFY(m_screen.find(QStringLiteral("projectSearch"), m_screen.find(QStringLiteral("projectsLoading"))));
        QVERIFY(m_screen.find(QStringLiteral("fabNewProject")));
        m_screen.shoot(QStringLiteral("loading"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("projectCard_p1")), 5000);
    }

    void retryAfterAFailure()
    {
        // The queued reply is used for the first request only; later ones get the route set by
        // serveProjectList. So the page opens on the error and Retry succeeds without any change
        // to the backend.
        m_fake.enqueue("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(500, QStringLiteral("Database down")));
        serveProjectList(m_fake);
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectsError")));
        // The prefix and the backend's message are checked separately, which leaves the wording
        // between them free.
        QVERIFY(m_screen.textOf(QStringLiteral("projectsErrorText")).startsWith(QStringLiteral("Error loading projects: ")));
        QVERIFY(m_screen.textOf(QStringLiteral("projectsErrorText")).contains(QStringLiteral("Database down")));
        QVERIFY(m_screen.find(QStringLiteral("fabNewProject")));
        m_screen.shoot(QStringLiteral("error"));
        m_screen.click(m_screen.find(QStringLiteral("retryButton")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectCard_p1")));
    }

    void projectDetail()
    {
        serveProjectDetail(m_fake);
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
        QCOMPARE(m_screen.textOf(QStringLiteral("statusPill")), QStringLiteral("Active"));
        QCOMPARE(m_screen.textOf(QStringLiteral("complianceCount")), QStringLiteral("1/2 required documents uploaded"));
        QCOMPARE(m_screen.textOf(QStringLiteral("missingDocument")), QStringLiteral("Building permit"));
        // Follows from the two figures below: 2 completed of 5 tasks is 40%.
        QCOMPARE(m_screen.textOf(QStringLiteral("progressPercent")), QStringLiteral("40%"));
        QCOMPARE(m_screen.textOf(QStringLiteral("detailStat_Total tasks")), QStringLiteral("5"));
        QCOMPARE(m_screen.textOf(QStringLiteral("detailStat_Completed")), QStringLiteral("2"));
        // Steps are numbered from 0. In this data step_0 is Brief, step_1 the current stage,
        // step_2 Build and step_3 Handover.
        QCOMPARE(m_screen.textOf(QStringLiteral("stepName"), m_screen.find(QStringLiteral("step_0"))), QStringLiteral("Brief"));
        QCOMPARE(m_screen.textOf(QStringLiteral("stepName"), m_screen.find(QStringLiteral("step_2"))), QStringLiteral("Build"));
        shootBothThemes(QStringLiteral("detail"));

        // The compliance card's upload leads to the Attachments tab.
        m_screen.click(m_screen.find(QStringLiteral("complianceUpload")));
        // Tab indexes start at 0, so Attachments is the fourth tab. Moving a tab changes this
        // number.
        QTRY_COMPARE(m_screen.find(QStringLiteral("detailTabs"))->property("currentIndex").toInt(), 3);

        // Another stage: "Set as Current Stage".
        m_screen.click(m_screen.find(QStringLiteral("step_3")));
        QVERIFY(openedSheet());
        QCOMPARE(m_screen.textOf(QStringLiteral("stageSheetName")), QStringLiteral("Handover"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("stageSheetAction")));
        QCOMPARE(m_screen.find(QStringLiteral("stageSheetAction"))->property("label").toString(), QStringLiteral("Set as Current Stage"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        // The sheet has to be gone before the next step is clicked, or openedSheet() could return
        // this one with its old label.
        QTRY_VERIFY(!m_screen.find(QStringLiteral("stageSheet")));

        // The current stage advances; the detail reloads with the new stage.
        m_screen.click(m_screen.find(QStringLiteral("step_1")));
        QVERIFY(openedSheet());
        // For the current stage the button names the one after it, here step_2, instead of
        // offering to set the stage.
        QCOMPARE(m_screen.find(QStringLiteral("stageSheetAction"))->property("label").toString(), QStringLiteral("Advance to Build"));
        m_screen.shoot(QStringLiteral("stage-sheet"));
        // Replaced before the click, because the page fetches the project again after the change.
        // Set afterwards, the reload could still receive the old stage.
        m_fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":
            {"id":"p1","title":"Alpha Tower","projectTypeId":"t1","currentStageName":"Build","isActive":true}})")));
        m_screen.click(m_screen.find(QStringLiteral("stageSheetAction")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("stageSheet")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("metaChip")), QStringLiteral("Stage: Build"));
        // Exactly one request: a click that sent the change twice would fail here.
        QCOMPARE(m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1/stage")).size(), 1);

        // A refused change: a red snack bar, the stage stays.
        m_fake.on("PUT", QStringLiteral("/api/v1/projects/p1/stage"), FakeBackendReply::error(409, QStringLiteral("Stage locked")));
        m_screen.click(m_screen.find(QStringLiteral("step_0")));
        QVERIFY(openedSheet());
        m_screen.click(m_screen.find(QStringLiteral("stageSheetAction")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("detailSnack")));
        QVERIFY(m_screen.find(QStringLiteral("detailSnack"))->property("isError").toBool());
        QVERIFY(m_screen.find(QStringLiteral("detailSnack"))->property("text").toString().startsWith(QStringLiteral("Error updating stage: ")));
        m_screen.shoot(QStringLiteral("stage-failed"));
        // Checked once the snack bar is up, when the refusal has already been handled, so a stage
        // changed too early on the page would show here.
        QCOMPARE(m_screen.textOf(QStringLiteral("metaChip")), QStringLiteral("Stage: Build"));
    }

    void detailWithoutOptionalParts()
    {
        serveProjectDetail(m_fake);
        const auto down = FakeBackendReply::error(500, QStringLiteral("Down"));
        // These overrides come after serveProjectDetail, since a later registration for the same
        // route replaces the earlier one.
        m_fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/attachments"), down);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/types/t1/attachment-configs"), down);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/p1/credentials"), down);
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
        QVERIFY(!m_screen.find(QStringLiteral("complianceCard")));
    }

    // Tasks are a required part: unlike attachments or credentials, their failure puts the whole
    // page into its error view. The working routes are restored before Retry is clicked.
    void detailFailsOnTasks()
    {
        serveProjectDetail(m_fake);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::error(500, QStringLiteral("Tasks broken")));
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("detailError")));
        QVERIFY(m_screen.textOf(QStringLiteral("detailErrorText")).contains(QStringLiteral("Tasks broken")));
        m_screen.shoot(QStringLiteral("detail-error"));
        serveProjectDetail(m_fake);
        m_screen.click(m_screen.find(QStringLiteral("detailRetry")));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
    }
    void failedSectionsSayTheyFailed_data() { languageRows(); }

    // Attachments and credentials answered 500: nothing is counted from them, each part says it
    // failed with the backend's words and a Retry; an empty reply for the tasks fails the page.
    void failedSectionsSayTheyFailed()
    {
        QFETCH(QString, language);
        // Set before the page opens, and the expected texts are taken for the same language, so
        // both rows compare against their own wording.
        awaitTask(m_language->setLanguage(language));
        const AppLocalizations& texts = lookupAppLocalizations(language);
        serveProjectDetail(m_fake);
        const auto down = FakeBackendReply::error(500, QStringLiteral("Storage offline"));
        m_fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/attachments"), down);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/p1/credentials"), down);
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
        QVERIFY(!m_screen.find(QStringLiteral("complianceCard")));
        QQuickItem* compliance = m_screen.find(QStringLiteral("complianceError"));
        QVERIFY(compliance);
        QCOMPARE(m_screen.textOf(QStringLiteral("sectionErrorTitle"), compliance), texts.projectComplianceUnchecked());
        QVERIFY(m_screen.textOf(QStringLiteral("sectionErrorText"), compliance).contains(QStringLiteral("Storage offline")));
        // A tab's object name carries its count once that is known. The bare name therefore shows
        // that no count is claimed, and the name with (0) must not exist.
        QVERIFY(m_screen.find(QStringLiteral("tab_Attachments")));
        QVERIFY(m_screen.find(QStringLiteral("tab_Credentials")));
        QVERIFY(!m_screen.find(QStringLiteral("tab_Attachments (0)")));
        m_screen.shoot(QStringLiteral("sections-failed-") + language);

        showDetailTab(QStringLiteral("tab_Attachments"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("filesError")));
        QCOMPARE(m_screen.textOf(QStringLiteral("sectionErrorTitle"), m_screen.find(QStringLiteral("filesError"))),
                 texts.projectAttachmentsLoadFailed());
        QVERIFY(!m_screen.find(QStringLiteral("noFiles")));
        QVERIFY(!m_screen.find(QStringLiteral("requirement_B")));  // not listed as missing
        m_screen.shoot(QStringLiteral("attachments-failed-") + language);

        showDetailTab(QStringLiteral("tab_Credentials"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("credentialsError")));
        // Kept so that lookups stay inside this section: the compliance and files errors use the
        // same names for their title, text and Retry.
        QQuickItem* credentials = m_screen.find(QStringLiteral("credentialsError"));
        QCOMPARE(m_screen.textOf(QStringLiteral("sectionErrorTitle"), credentials), texts.projectCredentialsLoadFailed());
        QVERIFY(m_screen.textOf(QStringLiteral("sectionErrorText"), credentials).contains(QStringLiteral("Storage offline")));
        QVERIFY(!m_screen.find(QStringLiteral("noCredentials")));
        m_screen.shoot(QStringLiteral("credentials-failed-") + language);

        // Retry brings what failed, and the counts with it.
        serveProjectDetail(m_fake);
        bringIntoView(credentials);
        m_screen.click(m_screen.find(QStringLiteral("sectionRetry"), credentials));
        // Retry was clicked in the credentials section, yet the attachments count and the
        // compliance figure return too, so one Retry reloads all the failed parts.
        QTRY_VERIFY(m_screen.find(QStringLiteral("tab_Credentials (1)")));
        QVERIFY(m_screen.find(QStringLiteral("tab_Attachments (1)")));
        QVERIFY(!m_screen.find(QStringLiteral("credentialsError")));
        QVERIFY(!m_screen.find(QStringLiteral("complianceError")));
        QCOMPARE(m_screen.textOf(QStringLiteral("complianceCount")), QStringLiteral("1/2 required documents uploaded"));

        // A tasks reply without a body says nothing about the tasks: no "Tasks (0)", no 0%.
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::empty());
        m_screen.click(m_screen.find(QStringLiteral("refreshProject")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("detailError")));
        QCOMPARE(m_screen.textOf(QStringLiteral("detailErrorText")),
                 QStringLiteral("Error: The backend's reply for the tasks held no list"));
        QVERIFY(!m_screen.find(QStringLiteral("progressPercent")));
        m_screen.shoot(QStringLiteral("tasks-without-list-") + language);
        // Hands English back, because tests without language rows compare against English text.
        awaitTask(m_language->setLanguage(QStringLiteral("en")));
    }

    void listFollowsCreateAndEdit_data() { languageRows(); }

    // The list stays below the wizard and the detail page: a project created there, or renamed, is on
    // it when the person comes back, and its own Refresh asks the backend again.
    void listFollowsCreateAndEdit()
    {
        QFETCH(QString, language);
        awaitTask(m_language->setLanguage(language));
        const AppLocalizations& texts = lookupAppLocalizations(language);
        serveProjectDetail(m_fake);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(Json::parse(
            R"([{"id":"c1","title":"Buildings","description":"Houses and towers"}])"))));
        m_fake.on("GET", QStringLiteral("/api/v1/projects/types"), FakeBackendReply::json(listEnvelope(Json::parse(
            R"([{"id":"t1","title":"Office"},{"id":"t2","title":"Residential","description":"Flats"}])"))));
        m_fake.on("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(Json::parse(R"({"data":{"id":"p9","title":"Depot"}})")));
        m_fake.on("PUT", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":{"id":"p1","title":"Alpha Tower North"}})")));
        serveProjectList(m_fake);  // after the detail's routes, which answer the list with no projects
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectCard_p1")));
        QCOMPARE(m_screen.textOf(QStringLiteral("stat_TOTAL")), QStringLiteral("3"));

        // Created in the wizard: confirmed on the list, which shows it.
        Json four = threeProjects();
        four.push_back(Json::parse(R"({"id":"p9","title":"Depot","projectTypeId":"t2","isActive":true})"));
        // Set while the list page is already loaded with three projects, so p9 can appear there
        // only if the page asks the backend again.
        m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(four)));
        m_screen.click(m_screen.find(QStringLiteral("fabNewProject")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("category_0")));
        m_screen.click(m_screen.find(QStringLiteral("category_0")));
        // Each wizard step has its own button of this name, so the lookup is confined to the
        // current step.
        m_screen.click(m_screen.find(QStringLiteral("wizardContinue"), m_screen.find(QStringLiteral("categoryStep"))));
        // The second type, counting from 0, is t2, the type that the new project carries in the
        // list reply above.
        QTRY_VERIFY(m_screen.find(QStringLiteral("type_1")));
        m_screen.click(m_screen.find(QStringLiteral("type_1")));
        m_screen.click(m_screen.find(QStringLiteral("wizardContinue"), m_screen.find(QStringLiteral("typeStep"))));
        QTRY_VERIFY(m_screen.find(QStringLiteral("wizardTitle")));
        m_screen.type(m_screen.find(QStringLiteral("wizardTitle")), QStringLiteral("Depot"));
        m_screen.click(m_screen.find(QStringLiteral("wizardContinue"), m_screen.find(QStringLiteral("detailsStep"))));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects"));
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("appSnackBar")), texts.projectCreated());
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectCard_p9")));
        QCOMPARE(m_screen.textOf(QStringLiteral("stat_TOTAL")), QStringLiteral("4"));
        m_screen.shoot(QStringLiteral("list-after-create-") + language);

        // Renamed in the detail's edit dialog: the list shows the new title on the way back.
        Json renamed = four;
        // Only the title of the first entry, p1, changes in a copy of the four, so the created
        // project stays on the list.
        renamed[0]["title"] = "Alpha Tower North";
        m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(renamed)));
        m_screen.click(m_screen.find(QStringLiteral("projectCard_p1")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("projectDetailScreen")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("detailBody")));
        m_screen.click(m_screen.find(QStringLiteral("projectMenu")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("menuEditProject")));
        m_screen.click(m_screen.find(QStringLiteral("menuEditProject")));
        QTRY_VERIFY(m_screen.find(QStringLiteral("editTitle")));
        m_screen.type(m_screen.find(QStringLiteral("editTitle")), QStringLiteral("Alpha Tower North"));
        m_screen.click(m_screen.find(QStringLiteral("editSubmit")));
        QTRY_VERIFY(!m_screen.find(QStringLiteral("editTitle")));
        // The dialog has closed by now, so the save has been sent; more than one PUT would mean it
        // was submitted twice.
        QCOMPARE(m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1")).size(), 1);
        m_screen.click(m_screen.find(QStringLiteral("back")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects"));
        // Waits rather than compares once, since the location changes back before the refreshed
        // list needs to have arrived.
        QTRY_COMPARE(m_screen.textOf(QStringLiteral("cardTitle"), m_screen.find(QStringLiteral("projectCard_p1"))),
                     QStringLiteral("Alpha Tower North"));
        m_screen.shoot(QStringLiteral("list-after-edit-") + language);

        // The page's own Refresh.
        m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(threeProjects())));
        m_screen.click(m_screen.find(QStringLiteral("refreshProjects")));
        // Back to three projects: p9 can disappear only if Refresh really fetched the list instead
        // of redrawing what it held.
        QTRY_VERIFY(!m_screen.find(QStringLiteral("projectCard_p9")));
        QCOMPARE(m_screen.textOf(QStringLiteral("stat_TOTAL")), QStringLiteral("3"));
        awaitTask(m_language->setLanguage(QStringLiteral("en")));
    }
};

// Generates main(), which creates the application object and runs the slots in the order they are
// declared. The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be
// included after it.
QTEST_MAIN(TestProjectsScreens)
#include "test_projects_screens.moc"
