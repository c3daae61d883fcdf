// The team page and the employee dropdown in the application's root view under a real X server (Xvfb,
// xcb), over the real employee chain against the fake backend. Shots land in build/screenshots/team-*.png.
#include "screen_driver.h"
#include "test_pictures.h"
#include "composition/ui_providers.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/language_notifier.h"
#include "fake_backend.h"
#include "fake_secret_store.h"
#include "features/team/data/repositories/employee_repository_impl.h"
#include "features/team/presentation/employees_notifier.h"
#include "platform/system_appearance.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

#ifndef Q_MOC_RUN
namespace {

const QString kEmployees = QString::fromLatin1(EmployeesService::kEmployeesPath);

// Each row covers one display case. 1 is complete; 2 has no title but a user type and is disabled;
// 3 has neither title nor user type and carries a file address as avatar; 4 has markup in the
// name, an empty title, no enabled flag and shares user 102 with row 2; 5 has a picture to fetch.
// @AVATAR@ is filled in by initTestCase.
const char* kReply =
    R"([)"
    R"({"id":1,"firstName":"Amira","lastName":"Haddad","title":"Engineering Lead","enabled":true,"user":{"id":101}},)"
    R"({"id":2,"firstName":"Bruno","lastName":"Keller","userType":{"id":3,"name":"Contractor"},"enabled":false,)"
    R"("user":{"id":102}},)"
    R"({"id":3,"firstName":"Chen","lastName":"Wei","enabled":true,"avatar":"file:///etc/hostname","user":{"id":103}},)"
    R"({"id":4,"firstName":"<b>Dana</b>","lastName":"","title":"","user":{"id":102}},)"
    R"({"id":5,"firstName":"Eve","lastName":"Stone","title":"Designer","enabled":true,"avatar":"@AVATAR@","user":{"id":105}})"
    R"(])";


}  // namespace
#endif

// The slots share one window and one employee list, so the checks build on each other. The
// Q_MOC_RUN guards hide the helpers and bodies from moc, which needs just this declaration.
class TestTeamScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void teamListAndSelector();

private:

    // Shared with the fake store, so the test keeps a handle on the contents after the store
    // itself is handed over.
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    // Declaration order matters from here to the repository: each is built on the one before, and
    // reverse destruction ends the users before what they refer to.
    FakeBackend m_fake;
    HttpService m_http;
    std::unique_ptr<EmployeesService> m_service;
    std::unique_ptr<EmployeeRepositoryImpl> m_repository;
    EmployeesNotifier* m_employees = nullptr;
    SettingsService m_settings;
    LanguageNotifier* m_language = nullptr;
    UiProviders* m_providers = nullptr;
    AppRouter* m_router = nullptr;
    // Child of this object, but deleted early in cleanupTestCase; the window is its root object
    // and goes with it.
    QQmlApplicationEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    ScreenDriver m_screen;
};

#ifndef Q_MOC_RUN

void TestTeamScreen::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    m_keys->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("z-key-0123456789abcd"));
    m_keys->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("g-key-0123456789abcd"));
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));

    QVERIFY(m_fake.listen());
    // The avatar address can be filled in only now, because it needs the base address of the
    // listening backend.
    const QByteArray reply = QByteArray(kReply).replace("@AVATAR@", (m_fake.baseUrl() + QStringLiteral("/avatar.png")).toUtf8());
    // The delay keeps the page in its loading state long enough to be checked and shot.
    m_fake.enqueue("GET", kEmployees, FakeBackendReply::raw(200, reply, "application/json").after(1500));
    m_fake.on("GET", QStringLiteral("/avatar.png"), FakeBackendReply::raw(200, redPicture(64), "image/png"));
    HttpClient::Dependencies dependencies;
    // The HTTP client gets no secret from this reader, whatever the store above holds.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_service = std::make_unique<EmployeesService>(m_http);
    m_repository = std::make_unique<EmployeeRepositoryImpl>(*m_service);

    m_language = new LanguageNotifier(m_settings, this);
    m_providers = new UiProviders(m_language, std::make_unique<FixedSystemAppearance>(false), this);
    m_engine = new QQmlApplicationEngine(this);
    m_router = createAppRouter(m_engine);
    m_providers->setRouter(m_router);
    // The router and providers must be in place before load, since the root view's bindings are
    // evaluated while it loads.
    m_providers->expose(m_engine);
    m_engine->load(QUrl(QStringLiteral("qrc:/Zarn/qml/ZarnApp.qml")));
    // A failed load leaves the list empty, and constFirst needs at least one entry.
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_screen.attach(m_window, QStringLiteral("team-"), 400);
    m_window->resize(1280, 900);
}

// Children left to the QObject destructor would die after members such as m_repository. Deleting
// the engine here takes the QML down while those still exist. If setup stopped early the pointer
// is null and nothing happens.
void TestTeamScreen::cleanupTestCase() { delete m_engine; }

void TestTeamScreen::teamListAndSelector()
{
    // The list is made (and starts its one load) when the page first reads it.
    m_employees = new EmployeesNotifier(*m_repository, this);
    // Installed before the route opens, so that the page and the lookups below use the same list.
    QmlInstance<EmployeesNotifier>::install(m_employees);
    m_router->go(QStringLiteral("/team"));
    // While the reply is on its way: the spinner, and no lookup finds anyone.
    QTRY_VERIFY(m_screen.find(QStringLiteral("loading")));
    QVERIFY(!m_employees->employeeById(QStringLiteral("1")));
    m_screen.shoot(QStringLiteral("loading"));

    QTRY_VERIFY_WITH_TIMEOUT(m_screen.find(QStringLiteral("employeeList")), 5000);
    QVERIFY(!m_screen.find(QStringLiteral("loading")));
    QCOMPARE(m_employees->employeeById(QStringLiteral("1"))->fullName(), QStringLiteral("Amira Haddad"));
    // Users 102 appears in rows 2 and 4; the first in reply order wins.
    QCOMPARE(m_employees->employeeByUserId(QStringLiteral("102"))->id, QStringLiteral("2"));

    QQuickItem* amira = m_screen.find(QStringLiteral("employee_1"));
    QVERIFY(amira);
    // Names such as role repeat in every row, so the row is passed as the place to search.
    QCOMPARE(m_screen.find(QStringLiteral("role"), amira)->property("text").toString(), QStringLiteral("Engineering Lead"));
    QVERIFY(m_screen.find(QStringLiteral("enabledIcon"), amira));
    QQuickItem* bruno = m_screen.find(QStringLiteral("employee_2"));
    // Without a title, the user type's name is shown.
    QCOMPARE(m_screen.find(QStringLiteral("role"), bruno)->property("text").toString(), QStringLiteral("Contractor"));
    QVERIFY(m_screen.find(QStringLiteral("disabledIcon"), bruno));
    QQuickItem* chen = m_screen.find(QStringLiteral("employee_3"));
    QCOMPARE(m_screen.find(QStringLiteral("role"), chen)->property("text").toString(), QStringLiteral("No Role"));
    // A file address is not loaded: the initials stand in.
    QCOMPARE(m_screen.find(QStringLiteral("initials"), chen)->property("text").toString(), QStringLiteral("CW"));
    QQuickItem* dana = m_screen.find(QStringLiteral("employee_4"));
    // The tags stay in the text as written, and the empty last name leaves the joining space at
    // the end.
    QCOMPARE(m_screen.find(QStringLiteral("name"), dana)->property("text").toString(), QStringLiteral("<b>Dana</b> "));
    // An empty title still counts as a title, so the role is blank; Chen's missing one gives "No
    // Role".
    QCOMPARE(m_screen.find(QStringLiteral("role"), dana)->property("text").toString(), QString());
    // A missing enabled flag shows as disabled.
    QVERIFY(m_screen.find(QStringLiteral("disabledIcon"), dana));
    // A picture is cut to the avatar's circle: red in the middle, the row's own colour in the corners.
    QQuickItem* eve = m_screen.find(QStringLiteral("employee_5"));
    QVERIFY(eve);
    // The picture comes over HTTP after the row exists, hence the wait.
    QTRY_VERIFY(m_screen.find(QStringLiteral("avatarImage"), eve));
    QVERIFY(!m_screen.find(QStringLiteral("initials"), eve));
    QQuickItem* picture = m_screen.find(QStringLiteral("avatarImage"), eve);
    // Scene coordinates match the pixels of the grabbed image as long as the device pixel ratio is
    // 1.
    const QRectF avatarBox = picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height()));
    // The item can exist before it is painted, so new grabs are taken until the centre turns red.
    QTRY_VERIFY(isRed(m_window->grabWindow().pixel(avatarBox.center().toPoint())));
    const QImage shot = m_window->grabWindow();
    for (const QPointF corner : {avatarBox.topLeft(), avatarBox.topRight(), avatarBox.bottomLeft(), avatarBox.bottomRight()}) {
        // Steps 8% from the corner towards the centre, to be inside the box yet outside the
        // circle. For a 40 pixel box at the origin, the top left probe is (1.6, 1.6), rounded to
        // (2, 2): about 25 from the centre, beyond the radius of 20.
        const QPoint inside = (corner + (avatarBox.center() - corner) * 0.08).toPoint();
        QVERIFY2(!isRed(shot.pixel(inside)), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    }
    m_screen.shoot(QStringLiteral("list"));

    // The dropdown as a form embeds it: user 102 preselects the first such employee, Bruno.
    QQmlComponent component(m_engine);
    // lastChoice starts as "unset", so a reported choice can be told from no report.
    component.setData(
        "import QtQuick\n"
        "import Zarn.Team\n"
        "Rectangle {\n"
        "property string lastChoice: \"unset\"\n"
        "anchors.fill: parent\n"
        "color: \"white\"\n"
        "EmployeeSelector {\n"
        "objectName: \"selector\"\n"
        "x: 40; y: 120; width: 360\n"
        "label: \"Assignee\"\n"
        "selectedUserId: \"102\"\n"
        "onChanged: (employeeId) => parent.lastChoice = employeeId\n"
        "}\n"
        "EmployeeSelector {\n"
        "objectName: \"unknownSelector\"\n"
        "x: 440; y: 120; width: 360\n"
        "label: \"Select Employee\"\n"
        "selectedEmployeeId: \"99\"\n"
        "selectedUserId: \"101\"\n"
        "}\n"
        "}\n",
                      QUrl());
    QObject* created = component.create();
    QVERIFY2(created, qPrintable(component.errorString()));
    auto* page = qobject_cast<QQuickItem*>(created);
    // A created item has no visual parent and would not be drawn. The high z puts its white
    // background over the team page.
    page->setParentItem(m_window->contentItem());
    page->setZ(1000);
    QQuickItem* selector = m_screen.find(QStringLiteral("selector"), page);
    QVERIFY(selector);
    QQuickItem* box = m_screen.find(QStringLiteral("employeeBox"), selector);
    QVERIFY(box);
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Bruno Keller"));
    // The employee id outranks the user id: 99 matches nobody, so the box shows "None" although
    // user 101 is Amira.
    QCOMPARE(m_screen.find(QStringLiteral("employeeBox"), m_screen.find(QStringLiteral("unknownSelector"), page))
                 ->property("currentText")
                 .toString(),
             QStringLiteral("None"));
    m_screen.shoot(QStringLiteral("selector"));

    m_screen.click(box);
    QTRY_VERIFY(m_screen.find(QStringLiteral("option_1")));
    m_screen.shoot(QStringLiteral("selector-open"));
    m_screen.click(m_screen.find(QStringLiteral("option_1")));
    // The signal carries the employee id 1, not the user id 101.
    QTRY_COMPARE(page->property("lastChoice").toString(), QStringLiteral("1"));
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("Amira Haddad"));
    // The caller owns what create returns, and it has to go before the engine does.
    delete created;
    // The page and both selectors were served by a single load.
    QCOMPARE(m_fake.requestsTo("GET", kEmployees).size(), 1);
}

#endif

QTEST_MAIN(TestTeamScreen)
#include "test_team_screen.moc"
