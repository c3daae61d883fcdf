// The projects list and a project's detail in the application's root view under a real X server
// (Xvfb, xcb), against the fake backend: counters and badges, search, the grid's columns by width,
// opening a card, Retry after a failure; the detail's header, stepper, compliance card, the stage
// sheet and its change, a failed change's snack bar. Shots land in build/screenshots/projects-*.png.
#include "quick_items.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/router/app_router.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "core/theme/theme_mode_notifier.h"
#include "fake_projects.h"
#include "fake_secret_store.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "platform/system_appearance.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

class TestProjectsScreens : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    SettingsService m_settings;
    FakeBackend m_fake;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    QDir m_out;

    void shoot(const QString& name)
    {
        QTest::qWait(600);
        const QImage image = m_window->grabWindow();
        const QString path = m_out.filePath(QStringLiteral("projects-") + name + QStringLiteral(".png"));
        if (!image.save(path))
            qWarning("could not write %s", qPrintable(path));
    }

    void shootBothThemes(const QString& name)
    {
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
        shoot(name + QStringLiteral("-light"));
        m_providers->themeMode()->setMode(ThemeModeNotifier::Dark);
        shoot(name + QStringLiteral("-dark"));
        m_providers->themeMode()->setMode(ThemeModeNotifier::Light);
    }

    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const
    {
        return visibleItem(under ? under : m_window->contentItem(), name);
    }

    QString textOf(const QString& name, QQuickItem* under = nullptr) const
    {
        QQuickItem* item = find(name, under);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    void click(QQuickItem* item)
    {
        QVERIFY(item);
        QTest::qWait(50);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void type(QQuickItem* field, const QString& text)
    {
        QVERIFY(field);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keySequence(m_window, QKeySequence::SelectAll);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    // The stage sheet once it has slid fully in.
    QQuickItem* openedSheet()
    {
        QQuickItem* action = nullptr;
        if (!QTest::qWaitFor([&] {
                action = find(QStringLiteral("stageSheet"));
                return action && action->mapToScene(QPointF(0, action->height())).y() <= m_window->height() - 20;
            }))
            return nullptr;
        QTest::qWait(300);
        return action;
    }

    void openPage(const QString& location, const QString& screen)
    {
        m_router->go(QStringLiteral("/"));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
        QTRY_VERIFY(!find(screen));
        m_router->go(location);
        QTRY_COMPARE(m_router->location(), location);
        QTRY_VERIFY(find(screen));
    }

private Q_SLOTS:
    void initTestCase()
    {
        LoggerService::instance().setConsoleEnabled(false);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_out = QDir(qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/../screenshots"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));
        QVERIFY(m_fake.listen());
        m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
        m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
        SecureStorageService::instance().init(std::make_unique<FakeSecretStore>(m_keys));
        serviceLocator().registerInstance(SecureStorageService::instance());
        HttpClient::Dependencies dependencies;
        dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        HttpService::instance().init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
        serviceLocator().registerLazy<ProjectsService>([] { return std::make_unique<ProjectsService>(HttpService::instance()); });
        serviceLocator().registerLazy<TasksService>([] { return std::make_unique<TasksService>(HttpService::instance()); });
        auto* language = new LanguageNotifier(m_settings, this);
        m_providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
        m_engine = new QQmlApplicationEngine(this);
        m_router = createAppRouter(m_engine);
        m_providers->setRouter(m_router);
        m_providers->expose(m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->resize(1280, 900);
    }

    void cleanupTestCase() { delete m_engine; }

    void init() { m_fake.reset(); }

    void projectList()
    {
        serveProjectList(m_fake);
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(find(QStringLiteral("projectsData")));
        QCOMPARE(textOf(QStringLiteral("stat_TOTAL")), QStringLiteral("3"));
        QCOMPARE(textOf(QStringLiteral("stat_ACTIVE")), QStringLiteral("2"));
        QCOMPARE(textOf(QStringLiteral("stat_ARCHIVED")), QStringLiteral("1"));
        QTRY_VERIFY(find(QStringLiteral("projectCard_p3")));
        QCOMPARE(textOf(QStringLiteral("statusBadge"), find(QStringLiteral("projectCard_p1"))), QStringLiteral("ACTIVE"));
        QCOMPARE(textOf(QStringLiteral("statusBadge"), find(QStringLiteral("projectCard_p2"))), QStringLiteral("ARCHIVED"));
        QCOMPARE(textOf(QStringLiteral("statusBadge"), find(QStringLiteral("projectCard_p3"))), QStringLiteral("INACTIVE"));
        QCOMPARE(textOf(QStringLiteral("cardDescription"), find(QStringLiteral("projectCard_p3"))),
                 QStringLiteral("No description provided"));
        shootBothThemes(QStringLiteral("grid"));

        // The grid's columns follow its own width.
        QQuickItem* grid = find(QStringLiteral("projectsGrid"));
        QVERIFY(grid);
        const QList<std::pair<int, int>> widths{{639, 1}, {640, 2}, {1280, 4}, {2000, 4}};
        for (const auto& [width, columns] : widths) {
            for (int attempt = 0; attempt < 3 && int(grid->width()) != width; ++attempt) {
                m_window->resize(m_window->width() + (width - int(grid->width())), 900);
                QTest::qWait(200);
            }
            QCOMPARE(int(grid->width()), width);
            QCOMPARE(grid->property("columns").toInt(), columns);
        }
        m_window->resize(1280, 900);
        QTest::qWait(200);

        // Search: only the matching project stays; the counters stay.
        type(find(QStringLiteral("projectSearch")), QStringLiteral("gam"));
        QTRY_VERIFY(!find(QStringLiteral("projectCard_p1")));
        QVERIFY(find(QStringLiteral("projectCard_p3")));
        QCOMPARE(textOf(QStringLiteral("stat_TOTAL")), QStringLiteral("3"));
        click(find(QStringLiteral("view_list")));
        QTRY_VERIFY(find(QStringLiteral("projectsList")));
        shoot(QStringLiteral("search-list"));

        // Nothing matches: the empty view; "Clear filters" brings everything back, grid included.
        type(find(QStringLiteral("projectSearch")), QStringLiteral("zzz"));
        QTRY_VERIFY(find(QStringLiteral("projectsEmpty")));
        shoot(QStringLiteral("empty"));
        click(find(QStringLiteral("clearFilters")));
        QTRY_VERIFY(find(QStringLiteral("projectCard_p1")));
        QVERIFY(find(QStringLiteral("projectsGrid")));

        click(find(QStringLiteral("chip_archived")));
        QTRY_VERIFY(!find(QStringLiteral("projectCard_p1")));
        QVERIFY(find(QStringLiteral("projectCard_p2")));
        click(find(QStringLiteral("chip_all")));
        QTRY_VERIFY(find(QStringLiteral("projectCard_p1")));

        click(find(QStringLiteral("fabNewProject")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects/create"));
    }

    void cardOpensTheProject()
    {
        serveProjectDetail(m_fake);
        serveProjectList(m_fake);  // after the detail's routes, which answer the list with no projects
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(find(QStringLiteral("projectCard_p3")));
        click(find(QStringLiteral("projectCard_p3")));
        QTRY_COMPARE(m_router->location(), QStringLiteral("/projects/p3"));
    }

    void loadingShowsTheFilterBar()
    {
        m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(threeProjects())).after(1500));
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(find(QStringLiteral("projectsLoading")));
        QVERIFY(find(QStringLiteral("projectSearch"), find(QStringLiteral("projectsLoading"))));
        QVERIFY(find(QStringLiteral("fabNewProject")));
        shoot(QStringLiteral("loading"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("projectCard_p1")), 5000);
    }

    void retryAfterAFailure()
    {
        m_fake.enqueue("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(500, QStringLiteral("Database down")));
        serveProjectList(m_fake);
        openPage(QStringLiteral("/projects"), QStringLiteral("projectsScreen"));
        QTRY_VERIFY(find(QStringLiteral("projectsError")));
        QVERIFY(textOf(QStringLiteral("projectsErrorText")).startsWith(QStringLiteral("Error loading projects: ")));
        QVERIFY(textOf(QStringLiteral("projectsErrorText")).contains(QStringLiteral("Database down")));
        QVERIFY(find(QStringLiteral("fabNewProject")));
        shoot(QStringLiteral("error"));
        click(find(QStringLiteral("retryButton")));
        QTRY_VERIFY(find(QStringLiteral("projectCard_p1")));
    }

    void projectDetail()
    {
        serveProjectDetail(m_fake);
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_COMPARE(textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
        QCOMPARE(textOf(QStringLiteral("statusPill")), QStringLiteral("Active"));
        QCOMPARE(textOf(QStringLiteral("complianceCount")), QStringLiteral("1/2 required documents uploaded"));
        QCOMPARE(textOf(QStringLiteral("missingDocument")), QStringLiteral("Building permit"));
        QCOMPARE(textOf(QStringLiteral("progressPercent")), QStringLiteral("40%"));
        QCOMPARE(textOf(QStringLiteral("detailStat_Total tasks")), QStringLiteral("5"));
        QCOMPARE(textOf(QStringLiteral("detailStat_Completed")), QStringLiteral("2"));
        QCOMPARE(textOf(QStringLiteral("stepName"), find(QStringLiteral("step_0"))), QStringLiteral("Brief"));
        QCOMPARE(textOf(QStringLiteral("stepName"), find(QStringLiteral("step_2"))), QStringLiteral("Build"));
        shootBothThemes(QStringLiteral("detail"));

        // The compliance card's upload leads to the Attachments tab.
        click(find(QStringLiteral("complianceUpload")));
        QTRY_COMPARE(find(QStringLiteral("detailTabs"))->property("currentIndex").toInt(), 3);

        // Another stage: "Set as Current Stage".
        click(find(QStringLiteral("step_3")));
        QVERIFY(openedSheet());
        QCOMPARE(textOf(QStringLiteral("stageSheetName")), QStringLiteral("Handover"));
        QTRY_VERIFY(find(QStringLiteral("stageSheetAction")));
        QCOMPARE(find(QStringLiteral("stageSheetAction"))->property("label").toString(), QStringLiteral("Set as Current Stage"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!find(QStringLiteral("stageSheet")));

        // The current stage advances; the detail reloads with the new stage.
        click(find(QStringLiteral("step_1")));
        QVERIFY(openedSheet());
        QCOMPARE(find(QStringLiteral("stageSheetAction"))->property("label").toString(), QStringLiteral("Advance to Build"));
        shoot(QStringLiteral("stage-sheet"));
        m_fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":
            {"id":"p1","title":"Alpha Tower","projectTypeId":"t1","currentStageName":"Build","isActive":true}})")));
        click(find(QStringLiteral("stageSheetAction")));
        QTRY_VERIFY(!find(QStringLiteral("stageSheet")));
        QTRY_COMPARE(textOf(QStringLiteral("metaChip")), QStringLiteral("Stage: Build"));
        QCOMPARE(m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1/stage")).size(), 1);

        // A refused change: a red snack bar, the stage stays.
        m_fake.on("PUT", QStringLiteral("/api/v1/projects/p1/stage"), FakeBackendReply::error(409, QStringLiteral("Stage locked")));
        click(find(QStringLiteral("step_0")));
        QVERIFY(openedSheet());
        click(find(QStringLiteral("stageSheetAction")));
        QTRY_VERIFY(find(QStringLiteral("detailSnack")));
        QVERIFY(find(QStringLiteral("detailSnack"))->property("isError").toBool());
        QVERIFY(find(QStringLiteral("detailSnack"))->property("text").toString().startsWith(QStringLiteral("Error updating stage: ")));
        shoot(QStringLiteral("stage-failed"));
        QCOMPARE(textOf(QStringLiteral("metaChip")), QStringLiteral("Stage: Build"));
    }

    void detailWithoutOptionalParts()
    {
        serveProjectDetail(m_fake);
        const auto down = FakeBackendReply::error(500, QStringLiteral("Down"));
        m_fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/attachments"), down);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/types/t1/attachment-configs"), down);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/p1/credentials"), down);
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_COMPARE(textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
        QVERIFY(!find(QStringLiteral("complianceCard")));
    }

    void detailFailsOnTasks()
    {
        serveProjectDetail(m_fake);
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::error(500, QStringLiteral("Tasks broken")));
        openPage(QStringLiteral("/projects/p1"), QStringLiteral("projectDetailScreen"));
        QTRY_VERIFY(find(QStringLiteral("detailError")));
        QVERIFY(textOf(QStringLiteral("detailErrorText")).contains(QStringLiteral("Tasks broken")));
        shoot(QStringLiteral("detail-error"));
        serveProjectDetail(m_fake);
        click(find(QStringLiteral("detailRetry")));
        QTRY_COMPARE(textOf(QStringLiteral("detailTitle")), QStringLiteral("Alpha Tower"));
    }
};

QTEST_MAIN(TestProjectsScreens)
#include "test_projects_screens.moc"
