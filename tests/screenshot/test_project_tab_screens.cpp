// A project's tabs and the new-task sheet in the application's root view under a real X server (Xvfb,
// xcb), against the fake backend: overview, tasks (views, rows, assignees), team with the add-member
// dialog and its failure, sub-projects, and the task form (checks, a failed creation and its retry, a
// double press). Shots land in build/screenshots/project-tabs-*.png.
#include "screen_driver.h"
#include "test_pictures.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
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
#include "features/team/data/repositories/employee_repository_impl.h"
#include "features/team/presentation/employees_notifier.h"
#include "platform/system_appearance.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include "features/projects/presentation/state/project_list_changes.h"

using namespace zarn;
using namespace zarn::test;

// Runs the whole application window once and walks it through a project's detail screen, slot by
// slot. initTestCase() wires the services to the fake backend and loads the root QML; the engine,
// router and window then live until cleanupTestCase(). Before each slot init() puts back the
// standard replies, and the slot overrides single paths before openProject(), because the screen
// reads them as it opens. Helpers find items by name, scroll them into view and send real mouse
// events, and the results are read from item properties, grabbed pixels and the requests the
// backend recorded. Failed checks inside a void helper return only from that helper, not from the
// slot that called it.
class TestProjectTabScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // The engine is also a child of the test object, but children go only in the QObject base
    // destructor, after members such as m_fake and m_settings. Deleting it here takes the window
    // down while these still exist.
    void cleanupTestCase() { delete m_engine; }
    void init();

    void overviewAndTasks();
    void teamAndAddMember();
    void subProjects();
    void chosenTabFollowsReload();
    void taskForm();

private:
    void shoot(const QString& name) { m_screen.shoot(name); }
    // `under` narrows the lookup to one row or tile, needed for names such as taskCheck or
    // tileValue that occur once in each of them.
    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const { return m_screen.find(name, under); }
    QString textOf(const QString& name, QQuickItem* under = nullptr) const { return m_screen.textOf(name, under); }
    // A property of a shown item; invalid while the item is not shown.
    QVariant prop(const QString& name, const char* property, QQuickItem* under = nullptr) const
    {
        // An invalid QVariant reads as false, 0 or an empty string. So a check for true also
        // proves that the item is shown, while a check for false does not.
        QQuickItem* item = find(name, under);
        return item ? item->property(property) : QVariant();
    }
    void click(QQuickItem* item);
    void reveal(QQuickItem* item);
    void chooseEmployee(int index);
    void type(QQuickItem* field, const QString& text);
    void openProject();
    void showTab(const QString& label);
    QQuickItem* openTaskSheet();

    // Shared with the FakeSecretStore made in initTestCase(), so the test can fill in values
    // without owning the store.
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    SettingsService m_settings;
    FakeBackend m_fake;
    // Declared before the repository built on it: members are destroyed in reverse order, so the
    // repository goes first.
    std::unique_ptr<EmployeesService> m_employeesService;
    std::unique_ptr<EmployeeRepositoryImpl> m_employeeRepository;
    // Raw pointers from here on: the providers and the engine are children of the test object, and
    // the window is a root object of the engine, so it must not be touched once the engine is
    // deleted.
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;
};

#ifndef Q_MOC_RUN

namespace {

const QString kMembers = QStringLiteral("/api/v1/projects/projects/p1/members");
// Used both for reading the list (GET) and for creating a task (POST); replies are registered per
// method, so the two don't disturb each other.
const QString kTasks = QStringLiteral("/api/v1/projects/tasks");


// The order of the list fixes the dropdown's options: 0 is "None", 1 is Amira, 2 is Bruno. Amira
// has an employee id (7) and a different user id (107), Bruno only an employee id (8), so a test
// can tell which of the two ids the application uses.
void serveEmployees(FakeBackend& fake)
{
    // Built from the fake's own base URL, so the picture request comes back to this backend.
    const QByteArray avatar = (fake.baseUrl() + QStringLiteral("/avatar.png")).toUtf8();
    // The avatar address is spliced into the JSON text: the first raw literal ends just after the
    // opening quote of its value, and the second begins with the closing quote.
    fake.on("GET", QString::fromLatin1(EmployeesService::kEmployeesPath), FakeBackendReply::raw(200, R"([
        {"id":7,"firstName":"Amira","lastName":"Haddad","title":"Engineering Lead","enabled":true,"user":{"id":107},
         "avatar":")" + avatar + R"("},
        {"id":8,"firstName":"Bruno","lastName":"Keller","enabled":true}])", "application/json"));
    // The plain red gives the pixel check in overviewAndTasks() a colour to look for.
    fake.on("GET", QStringLiteral("/avatar.png"), FakeBackendReply::raw(200, redPicture(48), "image/png"));
}

// p1's tasks with priorities, a description, a due date and assignees (by user id and by employee id).
void serveRichTasks(FakeBackend& fake)
{
    // List order gives the row names task_0 to task_4. The statuses differ in spelling on purpose
    // of the checks: "completed" ticks the box, "done" does not. Assignee 107 matches Amira's user
    // id, 8 matches Bruno's employee id, 999 matches nobody, and k5 leaves out every optional
    // value to bring up the defaults.
    fake.on("GET", kTasks, FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"k1","title":"Survey the site","projectId":"p1","status":"completed","priority":"high","dueDate":"2025-04-01","assigneeId":"107"},
        {"id":"k2","title":"Structural plans","projectId":"p1","status":"COMPLETED","priority":"low",
         "description":"Load calculations for the three upper floors, reviewed by the structural engineer and signed off before the permit application goes out."},
        {"id":"k3","title":"Budget review","projectId":"p1","status":"done","priority":"medium","assigneeId":"8"},
        {"id":"k4","title":"Building permit","projectId":"p1","status":"in_progress","assigneeId":"999"},
        {"id":"k5","title":"Tender","projectId":"p1"}])"))));
}

}  // namespace

// Clicks the middle of an item with a real mouse event, so whatever lies on top at that point
// receives it.
void TestProjectTabScreens::click(QQuickItem* item)
{
    QVERIFY(item);
    reveal(item);
    QTest::qWait(50);
    // Mapped only after reveal() and the wait, since scrolling moves the item and an earlier
    // position would be stale.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
}

// Scrolls the detail's body so that an item inside it is in view (below the pinned tab bar).
void TestProjectTabScreens::reveal(QQuickItem* item)
{
    QQuickItem* body = find(QStringLiteral("detailBody"));
    // No detail body is shown, so there is nothing to scroll.
    if (!body)
        return;
    auto* content = qvariant_cast<QQuickItem*>(body->property("contentItem"));
    // Items outside the scrolled content, such as those of a dialog, can't be moved by scrolling
    // the body and are left where they are.
    if (!content || !content->isAncestorOf(item))
        return;
    const QPointF top = body->mapFromItem(item, QPointF(0, 0));
    // Already visible: at least 60 px below the body's top, which clears the tab bar, and 10 px
    // above its bottom. In a body 800 px high, an item of 40 px at y 780 ends at 820, past 790,
    // and is scrolled.
    if (top.y() >= 60 && top.y() + item->height() <= body->height() - 10)
        return;
    const qreal inContent = item->mapToItem(content, QPointF(0, 0)).y();
    // The furthest scroll position. Content shorter than the body would give a negative number;
    // the floor of 0 also keeps the bounds of std::clamp in order.
    const qreal limit = std::max<qreal>(0, body->property("contentHeight").toReal() - body->height());
    // Aims to leave the item 120 px below the top. With a limit of 700, an item at 500 scrolls to
    // 380, while one at 1000 would want 880 and stops at 700, which shows it at 300.
    body->setProperty("contentY", std::clamp<qreal>(inContent - 120, 0, limit));
    QTest::qWait(100);
}

// Chooses option `index` of the open dialog's employee dropdown and waits until its list has closed.
void TestProjectTabScreens::chooseEmployee(int index)
{
    click(find(QStringLiteral("employeeBox")));
    const QString option = QStringLiteral("option_%1").arg(index);
    QTRY_VERIFY(find(option));
    // Lets the list finish opening, so that the option no longer moves while its position is
    // worked out.
    QTest::qWait(300);
    click(find(option));
    // Option 0 is in the list whichever index was chosen, so its absence stands for the closed
    // list.
    QTRY_VERIFY(!find(QStringLiteral("option_0")));
}

// Replaces the field's text instead of adding to it: taskForm() types "ab", then "Pour slab", and
// expects just the second.
void TestProjectTabScreens::type(QQuickItem* field, const QString& text)
{
    // Revealed below the pinned tab bar first, which the driver's own scrolling does not know of.
    reveal(field);
    m_screen.type(field, text);
}

void TestProjectTabScreens::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded; later
    // calls have no effect.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Comes before the HTTP service and the avatar address take the base URL.
    QVERIFY(m_fake.listen());
    m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
    m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
    HttpClient::Dependencies dependencies;
    // Answers each lookup with "no value", so HTTP requests don't depend on the two keys stored
    // above.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    serviceLocator().get<HttpService>().init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    // The factories fetch HttpService when they run, so it is enough that it was initialised
    // before the first use.
    serviceLocator().registerLazy<ProjectsService>([] { return std::make_unique<ProjectsService>(serviceLocator().get<HttpService>()); });
    serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
    serviceLocator().registerLazy<TasksService>([] { return std::make_unique<TasksService>(serviceLocator().get<HttpService>()); });
    // The employee list loads once per process: served before anything reads it.
    serveEmployees(m_fake);
    m_employeesService = std::make_unique<EmployeesService>(serviceLocator().get<HttpService>());
    m_employeeRepository = std::make_unique<EmployeeRepositoryImpl>(*m_employeesService);
    // Installed before the QML is loaded, so that the screens meet this notifier, fed by the fake
    // backend, from the start.
    QmlInstance<EmployeesNotifier>::install(new EmployeesNotifier(*m_employeeRepository, this));

    auto* language = new LanguageNotifier(m_settings, this);
    // A fixed appearance instead of the desktop's setting keeps the shots alike from one machine
    // to the next.
    m_providers = new UiProviders(language, std::make_unique<FixedSystemAppearance>(false), this);
    m_engine = new QQmlApplicationEngine(this);
    m_router = createAppRouter(m_engine);
    // Router and providers must be in place before load(), because the root QML's bindings are
    // evaluated while it loads.
    m_providers->setRouter(m_router);
    m_providers->expose(m_engine);
    m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
    // load() returns nothing; a QML error shows here as an empty list of root objects.
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    QVERIFY(m_window);
    // Grabs and mouse events need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_screen.attach(m_window, QStringLiteral("project-tabs-"), 500);
    // A known size: teamAndAddMember() presses at fixed window coordinates that must fall inside
    // the detail's body.
    m_window->resize(1280, 900);
}

// Qt Test calls this before each test slot, after initTestCase(). The window still shows what the
// last slot left, which openProject() clears away.
void TestProjectTabScreens::init()
{
    m_fake.reset();
    serveEmployees(m_fake);
    serveProjectDetail(m_fake);
}

// Goes by way of the home page, so that the detail screen is built anew and reads the replies of
// the current slot even if the last one ended on the same project.
void TestProjectTabScreens::openProject()
{
    m_router->go(QStringLiteral("/"));
    QTRY_COMPARE(m_router->location(), QStringLiteral("/"));
    // Without this wait the lookup below could find the old screen on its way out.
    QTRY_VERIFY(!find(QStringLiteral("projectDetailScreen")));
    m_router->go(QStringLiteral("/projects/p1"));
    QTRY_VERIFY(find(QStringLiteral("projectDetailScreen")));
    // Waited for as well, because reveal() scrolls through this item and does nothing without it.
    QTRY_VERIFY(find(QStringLiteral("detailBody")));
}

// The label includes the count, so "Tasks (5)" also checks the number that the tab shows.
void TestProjectTabScreens::showTab(const QString& label)
{
    QQuickItem* tab = nullptr;
    // The assignment sits inside the retried condition, so `tab` holds the item found by the last,
    // successful try.
    QTRY_VERIFY((tab = find(QStringLiteral("tab_") + label)));
    click(tab);
    QTest::qWait(250);
}

// Returns the form, or null when the sheet did not come up, which the caller has to check.
QQuickItem* TestProjectTabScreens::openTaskSheet()
{
    click(find(QStringLiteral("addTask")));
    QQuickItem* create = nullptr;
    // qWaitFor() instead of QTRY_VERIFY, whose plain `return;` doesn't compile in a function with
    // a result. Finding the button is not enough while the sheet slides in: its lower edge must be
    // at least 10 px above the window's, so at 890 or less in a window 900 px high.
    if (!QTest::qWaitFor([&] {
            create = find(QStringLiteral("taskCreate"));
            return create && create->mapToScene(QPointF(0, create->height())).y() <= m_window->height() - 10;
        }))
        return nullptr;
    QTest::qWait(300);
    return find(QStringLiteral("taskForm"));
}

void TestProjectTabScreens::overviewAndTasks()
{
    // Both overrides come before openProject(), which triggers the loading.
    serveRichTasks(m_fake);
    m_fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":
        {"id":"p1","title":"Alpha Tower","description":"Office tower by the harbour","projectTypeId":"t1","projectTypeName":"Building",
         "currentStageName":"Design","startsAt":"2025-03-14T22:30:00Z","budget":1500,"isActive":true,"createdAt":"2025-01-10T08:00:00Z",
         "externalSource":"Procore","externalId":"PX-114"}})")));
    openProject();
    QTRY_VERIFY(find(QStringLiteral("overviewTab")));
    QCOMPARE(textOf(QStringLiteral("overviewTitle")), QStringLiteral("Alpha Tower"));
    QCOMPARE(textOf(QStringLiteral("overviewStatus")), QStringLiteral("Active"));
    // The reply says 22:30 UTC on 14 March, already the 15th in a zone two hours ahead; the tile
    // must show the date as sent.
    QCOMPARE(textOf(QStringLiteral("tileValue"), find(QStringLiteral("tile_Start Date"))), QStringLiteral("2025-03-14"));
    QCOMPARE(textOf(QStringLiteral("tileValue"), find(QStringLiteral("tile_Budget"))), QStringLiteral("$1500.00"));
    QCOMPARE(textOf(QStringLiteral("tileValue"), find(QStringLiteral("tile_Type"))), QStringLiteral("Building"));
    // Scrolled down, the tab bar stays pinned at the top of the body.
    QQuickItem* body = find(QStringLiteral("detailBody"));
    body->setProperty("contentY", 700);
    QTest::qWait(100);
    QCOMPARE(prop(QStringLiteral("tabBarBackground"), "y").toReal(), 0.0);
    shoot(QStringLiteral("overview-scrolled"));
    body->setProperty("contentY", 0);
    // Back at the top the bar sits below the project's header, more than 300 px down, which shows
    // that the 0 above came from pinning and not from its normal place.
    QTRY_VERIFY(prop(QStringLiteral("tabBarBackground"), "y").toReal() > 300);
    shoot(QStringLiteral("overview"));

    click(find(QStringLiteral("addNow_Attachments")));
    QTRY_COMPARE(textOf(QStringLiteral("detailSnack")), QStringLiteral("Action coming soon"));

    showTab(QStringLiteral("Tasks (5)"));
    QTRY_VERIFY(find(QStringLiteral("tasksTab")));
    QCOMPARE(textOf(QStringLiteral("tasksHeading")), QStringLiteral("5 Tasks"));
    QQuickItem* first = find(QStringLiteral("task_0"));
    QVERIFY(first);
    QVERIFY(prop(QStringLiteral("taskCheck"), "checked", first).toBool());
    QCOMPARE(textOf(QStringLiteral("priorityPill"), first), QStringLiteral("HIGH"));
    QCOMPARE(textOf(QStringLiteral("taskDue"), first), QStringLiteral("2025-04-01"));
    QTRY_VERIFY(find(QStringLiteral("taskAssignee"), first));  // user id 107: Amira
    // Her picture is cut to the small circle: red in the middle, none in the corners.
    QTRY_VERIFY(find(QStringLiteral("avatarImage"), find(QStringLiteral("taskAssignee"), first)));
    {
        QQuickItem* picture = find(QStringLiteral("avatarImage"), find(QStringLiteral("taskAssignee"), first));
        // Scene coordinates serve as pixel positions in the grab, which fits a device pixel ratio
        // of 1.
        const QRectF avatarBox = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
        // Retried with a fresh grab each time, as the picture may be there before it is drawn.
        QTRY_VERIFY(isRed(m_window->grabWindow().pixel(avatarBox.center().toPoint())));
        const QImage shot = m_window->grabWindow();
        for (const QPointF corner : {avatarBox.topLeft(), avatarBox.topRight(), avatarBox.bottomLeft(), avatarBox.bottomRight()}) {
            // A tenth of the way from the corner to the centre. For a box of 32 px at (100,100)
            // that is (102,102), about 20 px from the centre and so outside the circle's radius of
            // 16, yet inside the uncut square.
            const QPoint inside = (corner + (avatarBox.center() - corner) * 0.1).toPoint();
            QVERIFY2(!isRed(shot.pixel(inside)), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
        }
    }
    QVERIFY(!prop(QStringLiteral("taskCheck"), "checked", find(QStringLiteral("task_2"))).toBool());  // "done"
    QVERIFY(find(QStringLiteral("taskAssignee"), find(QStringLiteral("task_2"))));  // employee id 8
    QVERIFY(!find(QStringLiteral("taskAssignee"), find(QStringLiteral("task_3"))));  // nobody
    // k5 has neither priority nor due date, so the row falls back to these texts.
    QCOMPARE(textOf(QStringLiteral("priorityPill"), find(QStringLiteral("task_4"))), QStringLiteral("NORMAL"));
    QCOMPARE(textOf(QStringLiteral("taskDue"), find(QStringLiteral("task_4"))), QStringLiteral("No due date"));
    shoot(QStringLiteral("tasks"));

    // Ticking a box only announces the feature.
    click(find(QStringLiteral("taskCheck"), find(QStringLiteral("task_4"))));
    QTRY_COMPARE(textOf(QStringLiteral("detailSnack")), QStringLiteral("Task status update coming soon"));
    // The box must not tick itself on the click: the task's state has not changed.
    QVERIFY(!prop(QStringLiteral("taskCheck"), "checked", find(QStringLiteral("task_4"))).toBool());

    click(find(QStringLiteral("viewMode_gantt")));
    QTRY_COMPARE(textOf(QStringLiteral("comingSoonText")), QStringLiteral("Gantt View Coming Soon"));
    QVERIFY(!find(QStringLiteral("task_0")));
    shoot(QStringLiteral("tasks-gantt"));
    click(find(QStringLiteral("viewMode_calendar")));
    // Needs the retry: the same item still holds the Gantt text until the view has switched.
    QTRY_COMPARE(textOf(QStringLiteral("comingSoonText")), QStringLiteral("Calendar View Coming Soon"));
    click(find(QStringLiteral("viewMode_list")));
    QTRY_VERIFY(find(QStringLiteral("task_0")));

    // No tasks: the empty state, whose Refresh reloads.
    m_fake.on("GET", kTasks, FakeBackendReply::json(listEnvelope(Json::array())));
    click(find(QStringLiteral("refreshProject")));
    QTRY_VERIFY(find(QStringLiteral("tasksEmpty")));
    QVERIFY(!find(QStringLiteral("tasksHeading")));
    // Counted after the first refresh has shown its result, so that only the empty state's own
    // button can raise the number.
    const int loads = int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size());
    click(find(QStringLiteral("emptyRefresh"), find(QStringLiteral("tasksEmpty"))));
    QTRY_VERIFY(int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size()) > loads);
    shoot(QStringLiteral("tasks-empty"));
}

void TestProjectTabScreens::teamAndAddMember()
{
    openProject();
    showTab(QStringLiteral("Team (2)"));
    QTRY_VERIFY(find(QStringLiteral("teamTab")));
    // No employee matches u1, so the row shows the bare user id.
    QCOMPARE(textOf(QStringLiteral("memberName"), find(QStringLiteral("member_0"))), QStringLiteral("u1"));
    QCOMPARE(textOf(QStringLiteral("memberRole"), find(QStringLiteral("member_1"))), QStringLiteral("Engineer"));
    QCOMPARE(textOf(QStringLiteral("memberJoined"), find(QStringLiteral("member_1"))), QStringLiteral("Joined Date unknown"));
    shoot(QStringLiteral("team"));

    // A pull past the top reloads the project.
    const int loads = int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size());
    // A downward drag pulls past the top only when the body is already scrolled all the way up.
    find(QStringLiteral("detailBody"))->setProperty("contentY", 0);
    QPoint at(760, 300);
    QTest::mousePress(m_window, Qt::LeftButton, {}, at);
    // Thirty moves of 10 px take the pointer from y 300 to 600, with 16 ms before each, so the
    // body sees a drag and not a single jump.
    for (int step = 0; step < 30; ++step) {
        at.ry() += 10;
        QTest::mouseMove(m_window, at, 16);
    }
    // Checked with the button still held; the reload is awaited after the release.
    QTRY_VERIFY(find(QStringLiteral("pullRefresh")));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
    QTRY_VERIFY(int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size()) > loads);
    QTRY_VERIFY(!find(QStringLiteral("pullRefresh")));

    // The dialog: "Add" needs an employee; untouched, the role is CONTRIBUTOR.
    m_fake.on("POST", kMembers, FakeBackendReply::json(Json::parse(R"({"data":{"id":"m3","projectId":"p1","userId":"107"}})"), 201));
    click(find(QStringLiteral("addMember")));
    QTRY_VERIFY(find(QStringLiteral("addMemberContent")));
    QTRY_VERIFY(find(QStringLiteral("employeeBox")));
    QTest::qWait(300);
    // Nobody is chosen yet, so the dialog must not be able to send.
    QVERIFY(!prop(QStringLiteral("memberAdd"), "enabled").toBool());
    QCOMPARE(prop(QStringLiteral("memberRoleBox"), "currentText").toString(), QStringLiteral("CONTRIBUTOR"));
    chooseEmployee(1);
    QTRY_VERIFY(prop(QStringLiteral("memberAdd"), "enabled").toBool());
    shoot(QStringLiteral("add-member"));
    // Back to "None": disabled again; then the employee once more.
    chooseEmployee(0);
    QTRY_VERIFY(!prop(QStringLiteral("memberAdd"), "enabled").toBool());
    chooseEmployee(1);
    QTRY_VERIFY(prop(QStringLiteral("memberAdd"), "enabled").toBool());
    // Replaced before "Add" is pressed, so that the reload after the creation finds the third
    // member; member_2 can come only from this list.
    m_fake.on("GET", kMembers, FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"m1","projectId":"p1","userId":"u1","roleName":"Lead"},
        {"id":"m2","projectId":"p1","userId":"u2","roleName":"Engineer"},
        {"id":"m3","projectId":"p1","userId":"107","roleName":"CONTRIBUTOR","joinedAt":"2025-05-02"}])"))));
    click(find(QStringLiteral("memberAdd")));
    QTRY_VERIFY(!find(QStringLiteral("addMemberContent")));
    // Retried because the dialog closes without waiting for the request.
    QTRY_COMPARE(m_fake.requestsTo("POST", kMembers).size(), 1);
    // Compared as text, so the id must be a string and must be employee id 7, not user id 107.
    QCOMPARE(m_fake.requestsTo("POST", kMembers)[0].json().dump(), std::string(R"({"employeeId":"7","role":"CONTRIBUTOR"})"));
    QTRY_VERIFY(find(QStringLiteral("member_2")));
    // The first character of user id 107, as the row has no other name for this member.
    QCOMPARE(textOf(QStringLiteral("memberInitial"), find(QStringLiteral("member_2"))), QStringLiteral("1"));

    // A refused member: the dialog still closes at once, and a red snack bar says why.
    m_fake.on("POST", kMembers, FakeBackendReply::error(409, QStringLiteral("Already a member")).after(300));
    click(find(QStringLiteral("addMember")));
    QTRY_VERIFY(find(QStringLiteral("employeeBox")));
    QTest::qWait(300);
    chooseEmployee(2);
    QTRY_VERIFY(prop(QStringLiteral("memberAdd"), "enabled").toBool());
    click(find(QStringLiteral("memberAdd")));
    QTRY_VERIFY(!find(QStringLiteral("addMemberContent")));
    // The dialog closes at once, so the second request may or may not have reached the backend by
    // now; both counts are right.
    QVERIFY(m_fake.requestsTo("POST", kMembers).size() == 1 || m_fake.requestsTo("POST", kMembers).size() == 2);
    // Asking for isError as well tells this message from an ordinary snack bar.
    QTRY_VERIFY(prop(QStringLiteral("detailSnack"), "isError").toBool()
                && textOf(QStringLiteral("detailSnack")).startsWith(QStringLiteral("Error")));
    QVERIFY(textOf(QStringLiteral("detailSnack")).startsWith(QStringLiteral("Error adding member: ")));
    // Index 1 exists by now: the error text could appear only after the second POST was answered.
    QCOMPARE(m_fake.requestsTo("POST", kMembers)[1].json().dump(), std::string(R"({"employeeId":"8","role":"CONTRIBUTOR"})"));
    shoot(QStringLiteral("add-member-failed"));
}

void TestProjectTabScreens::subProjects()
{
    // The same project list path supplies the sub-projects, and its two entries give the "(2)" in
    // the tab's label.
    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"p4","title":"Tower crane","description":"Hire and set-up","projectTypeId":"t1","isActive":true},
        {"id":"p5","title":"Facade","projectTypeId":"t1"}])"))));
    // The card leads to p4's own detail screen, which needs a reply of its own.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/p4"), FakeBackendReply::json(Json::parse(R"({"data":
        {"id":"p4","title":"Tower crane","projectTypeId":"t1","isActive":true}})")));
    openProject();

    showTab(QStringLiteral("Sub-projects (2)"));
    QTRY_VERIFY(find(QStringLiteral("projectCard_p5")));
    shoot(QStringLiteral("sub-projects"));
    click(find(QStringLiteral("projectCard_p4")));
    QTRY_COMPARE(m_router->location(), QStringLiteral("/projects/p4"));
    // The location changes first and the title follows once p4 has loaded, hence a second wait.
    QTRY_COMPARE(textOf(QStringLiteral("detailTitle")), QStringLiteral("Tower crane"));
}

// A reload that removes the sub-projects tab (or brings it back) keeps the chosen tab, not its place.
void TestProjectTabScreens::chosenTabFollowsReload()
{
    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"p4","title":"Tower crane","projectTypeId":"t1","isActive":true}])"))));
    openProject();
    // Kept for the whole slot: the reloads below refresh the data without leaving the screen, so
    // the pointer stays valid.
    QQuickItem* screen = find(QStringLiteral("projectDetailScreen"));
    showTab(QStringLiteral("Sub-projects (1)"));
    // currentTab is a name and not a position, which lets the checks below hold while the row of
    // tabs changes.
    QTRY_COMPARE(screen->property("currentTab").toString(), QStringLiteral("subProjects"));
    showTab(QStringLiteral("Attachments (1)"));
    QTRY_COMPARE(screen->property("currentTab").toString(), QStringLiteral("attachments"));

    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(Json::array())));
    click(find(QStringLiteral("refreshProject")));
    // Waits for the tab to go before looking at currentTab, which would otherwise still show the
    // state before the reload.
    QTRY_VERIFY(!find(QStringLiteral("tab_Sub-projects (1)")));
    QTRY_COMPARE(screen->property("currentTab").toString(), QStringLiteral("attachments"));

    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"p4","title":"Tower crane","projectTypeId":"t1","isActive":true}])"))));
    click(find(QStringLiteral("refreshProject")));
    // The same order for the way back: first the tab returns, then the choice is compared.
    QTRY_VERIFY(find(QStringLiteral("tab_Sub-projects (1)")));
    QTRY_COMPARE(screen->property("currentTab").toString(), QStringLiteral("attachments"));
}

void TestProjectTabScreens::taskForm()
{
    openProject();
    QQuickItem* form = openTaskSheet();
    QVERIFY(form);
    // The error is there before anything is typed.
    QCOMPARE(textOf(QStringLiteral("fieldError"), find(QStringLiteral("titleFrame"))), QStringLiteral("Title is required"));
    QCOMPARE(prop(QStringLiteral("taskPriority"), "currentText").toString(), QStringLiteral("medium"));
    QCOMPARE(prop(QStringLiteral("taskStatus"), "currentText").toString(), QStringLiteral("todo"));
    QCOMPARE(textOf(QStringLiteral("dueDateText")), QStringLiteral("Select a date"));
    shoot(QStringLiteral("task-form"));

    // Invalid values send nothing.
    type(find(QStringLiteral("taskTitleField")), QStringLiteral("ab"));
    QTRY_COMPARE(textOf(QStringLiteral("fieldError"), find(QStringLiteral("titleFrame"))),
                 QStringLiteral("Title must be at least 3 characters"));
    click(find(QStringLiteral("taskCreate")));
    QTRY_COMPARE(textOf(QStringLiteral("taskSheetSnack")), QStringLiteral("Please fix all validation errors"));
    // Looked at after the snack bar, so the press has been dealt with and a request would have had
    // its chance.
    QVERIFY(m_fake.requestsTo("POST", kTasks).isEmpty());

    // A due date from the picker, shown with its time; estimated hours.
    type(find(QStringLiteral("taskTitleField")), QStringLiteral("Pour slab"));
    type(find(QStringLiteral("taskHoursField")), QStringLiteral("-2"));
    QTRY_COMPARE(textOf(QStringLiteral("fieldError"), find(QStringLiteral("hoursFrame"))),
                 QStringLiteral("Estimated hours must be positive"));
    type(find(QStringLiteral("taskHoursField")), QStringLiteral("6"));
    click(find(QStringLiteral("taskDueDate")));
    QTRY_VERIFY(find(QStringLiteral("datePicker")) || find(QStringLiteral("nextMonth")));
    // Moving on a month makes the 14th a future date whatever today is, and every month has one.
    click(find(QStringLiteral("nextMonth")));
    QTRY_VERIFY(find(QStringLiteral("day_14")));
    shoot(QStringLiteral("date-picker"));
    click(find(QStringLiteral("day_14")));
    // addMonths() shortens the day where needed, so 31 January gives 28 or 29 February and never
    // slips into March; the day is then set to 14.
    const QDate picked = QDate::currentDate().addMonths(1);
    const QString day = QDate(picked.year(), picked.month(), 14).toString(Qt::ISODate);
    QTRY_COMPARE(textOf(QStringLiteral("dueDateText")), day + QStringLiteral(" 00:00:00"));
    shoot(QStringLiteral("task-form-filled"));

    // A refused creation keeps the sheet and its values; the retry creates the task; the second press
    // of a double press is ignored.
    m_fake.enqueue("POST", kTasks, FakeBackendReply::error(500, QStringLiteral("Board is full")));
    // The queued error answers the first press, and this standing reply the next. Its delay keeps
    // the creation under way while the second press of the double press arrives.
    m_fake.on("POST", kTasks, FakeBackendReply::json(Json::parse(R"({"data":{"id":"k9","title":"Pour slab","projectId":"p1"}})"), 201).after(400));
    click(find(QStringLiteral("taskCreate")));
    QTRY_VERIFY(textOf(QStringLiteral("taskSheetSnack")).startsWith(QStringLiteral("Error creating task: ")));
    QVERIFY(textOf(QStringLiteral("taskSheetSnack")).contains(QStringLiteral("Board is full")));
    QVERIFY(find(QStringLiteral("taskForm")));
    QCOMPARE(textOf(QStringLiteral("taskTitleField")), QStringLiteral("Pour slab"));
    shoot(QStringLiteral("task-failed"));
    click(find(QStringLiteral("taskCreate")));
    // click() pauses before it presses, so this one lands while the delayed reply is still
    // pending.
    click(find(QStringLiteral("taskCreate")));
    QTRY_VERIFY(!find(QStringLiteral("taskForm")));
    QTRY_COMPARE(textOf(QStringLiteral("detailSnack")), QStringLiteral("Task created successfully"));
    // Leaves time for a surplus request to arrive before they are counted.
    QTest::qWait(300);
    const QList<FakeBackendRequest> posts = m_fake.requestsTo("POST", kTasks);
    // One refused and one successful creation; a third would mean that the double press got
    // through.
    QCOMPARE(posts.size(), 2);
    const Json body = posts[1].json();
    QCOMPARE(body.value("title", std::string()), std::string("Pour slab"));
    // The form shows a space between date and time, the request a "T" and milliseconds, without a
    // zone.
    QCOMPARE(body.value("dueDate", std::string()), (day + QStringLiteral("T00:00:00.000")).toStdString());
    QCOMPARE(body["estimatedHours"], Json(6));
    // Never touched in the form, so the preselected value is what gets sent.
    QCOMPARE(body["priority"], Json("medium"));
    shoot(QStringLiteral("task-created"));

    // A new sheet starts empty.
    QVERIFY(openTaskSheet());
    // The title typed for the last task must not come back.
    QCOMPARE(textOf(QStringLiteral("taskTitleField")), QString());
    click(find(QStringLiteral("taskCancel")));
    QTRY_VERIFY(!find(QStringLiteral("taskForm")));
}

#endif

// Supplies main() with the application object and runs the slots in the order of their
// declaration. The .moc include must follow, because a class with Q_OBJECT defined in a .cpp file
// gets its meta-object code that way.
QTEST_MAIN(TestProjectTabScreens)
#include "test_project_tab_screens.moc"
