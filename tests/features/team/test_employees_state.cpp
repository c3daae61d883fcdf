/*
 * Exercises the client side of the employee list against a fake HTTP backend held in the test
 * object. Data runs from a queued reply through the service and repository into an
 * EmployeesNotifier, and from there into the selection model or a lookup by key. Creating a
 * notifier is all a test does to start a load, so the reply must be queued first. The tests then
 * wait for loading to end and check what was visible before and after it.
 */
#include "features/team/data/repositories/employee_repository_impl.h"
#include "features/team/presentation/employee_lookup.h"
#include "features/team/presentation/employees_notifier.h"
#include "fake_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// QTest data columns need a registered meta type; this lets preselection_data() carry an optional,
// so "no result" differs from an empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

#ifndef Q_MOC_RUN
namespace {

// Taken from the service's own constant, so replies are queued under the same path that the
// service defines.
const QString kEmployees = QString::fromLatin1(EmployeesService::kEmployeesPath);

// Sets just the two fields that preselection is tested on. A std::nullopt userId means an employee
// without a linked user.
EmployeePtr employee(const QString& id, std::optional<QString> userId)
{
    auto e = std::make_shared<Employee>();
    e->id = id;
    e->userId = std::move(userId);
    return e;
}

// e1 (user u1), e2 (no user), e3 (user u1), e4 (user u4)
EmployeeList sample()
{
    // Employees 1 and 3 share u1 on purpose: swapping them would change the expected result of the
    // "first match in list order" row.
    return {employee("1", QStringLiteral("u1")), employee("2", std::nullopt), employee("3", QStringLiteral("u1")),
            employee("4", QStringLiteral("u4"))};
}

}  // namespace
#endif

// Qt Test runs initTestCase() once, then the slots in declaration order, with a _data slot feeding
// its namesake. The backend is shared, so each test that queues a reply also waits until that load
// is done, leaving nothing in flight for the next one.
class TestEmployeesState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void preselection_data();
    void preselection();
    void lookupsWaitForTheList();
    void errorStateAndEmptyList();
    void selectionOptionsAndChoice();
    void avatarsOnlyOverHttp_data();
    void avatarsOnlyOverHttp();
    void lookupByIdThenUserId();

private:
    // Declared in order of dependency. Members are destroyed in reverse, so the repository goes
    // before the service it was built from, and the backend goes last.
    FakeBackend m_fake;
    HttpService m_http;
    std::unique_ptr<EmployeesService> m_service;
    std::unique_ptr<EmployeeRepositoryImpl> m_repository;
};

#ifndef Q_MOC_RUN

// The backend has to listen before its base URL is passed on. QVERIFY returns from the function on
// failure, and Qt Test then skips the test functions, so none of them meets a null m_repository.
void TestEmployeesState::initTestCase()
{
    QVERIFY(m_fake.listen());
    HttpClient::Dependencies dependencies;
    // Answers each secret request with "none stored". The lambda captures nothing, so its
    // coroutine depends on no local of this function.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // Five seconds leaves ample room for the replies that are deliberately delayed below.
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_service = std::make_unique<EmployeesService>(m_http);
    m_repository = std::make_unique<EmployeeRepositoryImpl>(*m_service);
}

// An empty string stands for an id that was not given. A given employee id decides alone, even if
// it matches nothing: "9" with "u1" gives no result although employee 1 has that user. The user id
// counts when the employee id is empty.
void TestEmployeesState::preselection_data()
{
    QTest::addColumn<QString>("employeeId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("employee id in the list") << "2" << "" << std::optional<QString>(QStringLiteral("2"));
    QTest::newRow("employee id wins over user id") << "4" << "u1" << std::optional<QString>(QStringLiteral("4"));
    QTest::newRow("employee id not in the list: none, user id ignored")
        << "9" << "u1" << std::optional<QString>();
    QTest::newRow("user id: first match in list order") << "" << "u1" << std::optional<QString>(QStringLiteral("1"));
    QTest::newRow("user id without match") << "" << "u9" << std::optional<QString>();
    QTest::newRow("nothing given") << "" << "" << std::optional<QString>();
}

void TestEmployeesState::preselection()
{
    QFETCH(QString, employeeId);
    QFETCH(QString, userId);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(EmployeeSelection::preselect(sample(), employeeId, userId), expected);
}

void TestEmployeesState::lookupsWaitForTheList()
{
    // Both employees carry user 50, so the lookup by user has two candidates. The delay keeps the
    // notifier loading while the first checks run.
    m_fake.enqueue("GET", kEmployees,
                   FakeBackendReply::raw(200, R"([{"id":5,"user":{"id":50},"firstName":"Ann"},{"id":6,"user":{"id":50}}])",
                                         "application/json")
                       .after(200));
    EmployeesNotifier notifier(*m_repository);
    QSignalSpy changes(&notifier, &EmployeesNotifier::stateChanged);
    QVERIFY(notifier.loading());
    // Asking before the list is there gives null; it neither blocks nor fails.
    QVERIFY(!notifier.employeeById(QStringLiteral("5")));
    QVERIFY(!notifier.employeeByUserId(QStringLiteral("50")));
    QTRY_VERIFY(!notifier.loading());
    QVERIFY(!notifier.hasError());
    // Going from loading to loaded is one signal, not one per field or employee.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(notifier.employeeById(QStringLiteral("5"))->firstName, QStringLiteral("Ann"));
    // The first in list order, and the same object the list holds.
    QCOMPARE(notifier.employeeByUserId(QStringLiteral("50")), notifier.employees().first());
    QVERIFY(!notifier.employeeById(QStringLiteral("7")));
    QCOMPARE(notifier.employeeModel()->rowCount(), 2);
    // None of the lookups, before or after the load, caused another request.
    QCOMPARE(m_fake.requestsTo("GET", kEmployees).size(), 1);
}

// A failed load and an empty list both end with no employees, and hasError() is what tells them
// apart. The failure also carries the backend's message, matched with contains() so that other
// text may surround it.
void TestEmployeesState::errorStateAndEmptyList()
{
    m_fake.enqueue("GET", kEmployees, FakeBackendReply::error(500, QStringLiteral("Directory offline")));
    EmployeesNotifier failing(*m_repository);
    QTRY_VERIFY(!failing.loading());
    QVERIFY(failing.hasError());
    QVERIFY(failing.errorMessage().contains(QLatin1String("Directory offline")));
    QVERIFY(!failing.employeeById(QStringLiteral("5")));

    m_fake.enqueue("GET", kEmployees, FakeBackendReply::raw(200, "[]", "application/json"));
    EmployeesNotifier empty(*m_repository);
    QTRY_VERIFY(!empty.loading());
    QVERIFY(!empty.hasError());
    QCOMPARE(empty.count(), 0);
    EmployeeSelection selection;
    selection.setSource(&empty);
    // Row 0 is the "None" option, present even when there are no employees to offer.
    QCOMPARE(selection.rowCount(), 1);
    QCOMPARE(selection.data(selection.index(0), EmployeeSelection::FullNameRole).toString(), QStringLiteral("None"));
}

void TestEmployeesState::selectionOptionsAndChoice()
{
    m_fake.enqueue("GET", kEmployees,
                   FakeBackendReply::raw(200,
                                         R"([{"id":1,"firstName":"Ann","lastName":"Lee","user":{"id":10}},
                                             {"id":2,"firstName":"Bo","lastName":"Ek","user":{"id":20}}])",
                                         "application/json"));
    EmployeesNotifier notifier(*m_repository);
    EmployeeSelection selection;
    // Set before there is a source or a list, so the selection has to remember the user id and
    // resolve it once the employees arrive.
    selection.setSelectedUserId(QStringLiteral("20"));
    selection.setSource(&notifier);
    QCOMPARE(selection.rowCount(), 1);
    QCOMPARE(selection.preselectedIndex(), 0);
    QTRY_COMPARE(selection.rowCount(), 3);
    // User 20 belongs to the second employee, list position 1; the "None" row shifts that to row
    // 2. While loading, the same call gave 0, meaning "None".
    QCOMPARE(selection.preselectedIndex(), 2);
    QCOMPARE(selection.data(selection.index(1), EmployeeSelection::FullNameRole).toString(), QStringLiteral("Ann Lee"));
    QCOMPARE(selection.data(selection.index(1), EmployeeSelection::InitialsRole).toString(), QStringLiteral("AL"));

    QSignalSpy chosen(&selection, &EmployeeSelection::chosen);
    // choose() takes a row and the signal carries an employee id: row 1 gives "1", while row 0
    // gives an empty string for "None".
    selection.choose(1);
    selection.choose(0);
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("1"));
    QCOMPARE(chosen.at(1).at(0).toString(), QString());
    QCOMPARE(selection.employeeAt(2), notifier.employeeById(QStringLiteral("2")));
    QVERIFY(!selection.employeeAt(0));
}

// Just the http and https rows are shown. Local files, bundled resources, relative paths and
// inline data must all come back as an empty source.
void TestEmployeesState::avatarsOnlyOverHttp_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("shown");
    QTest::newRow("https") << "https://cdn.example.test/a.png" << true;
    QTest::newRow("http") << "http://cdn.example.test/a.png" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("qrc") << "qrc:/Zarn/qml/ZarnApp.qml" << false;
    QTest::newRow("relative") << "avatar.png" << false;
    QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("empty") << "" << false;
}

void TestEmployeesState::avatarsOnlyOverHttp()
{
    QFETCH(QString, url);
    QFETCH(bool, shown);
    // Compares emptiness alone; the exact text returned for an accepted address is not checked.
    QCOMPARE(!avatarSource(url).isEmpty(), shown);
}

#endif

void TestEmployeesState::lookupByIdThenUserId()
{
    m_fake.enqueue("GET", kEmployees,
                   FakeBackendReply::raw(200, R"([{"id":5,"user":{"id":50},"firstName":"ann","lastName":"Lee"},{"id":50,"firstName":"Bo"},{"id":6}])",
                                         "application/json")
                       .after(200));
    // Key "50" is ambiguous in this list: it is the user id of employee 5 and the employee id of
    // Bo. Employee 6 has neither user nor name.
    EmployeesNotifier notifier(*m_repository);
    EmployeeLookup lookup;
    lookup.setSource(&notifier);
    lookup.setMatchUserId(true);
    lookup.setKey(QStringLiteral("5"));
    QVERIFY(!lookup.found());  // still loading
    // Attached after the key is set, so the single signal counted below comes from the list
    // arriving.
    QSignalSpy found(&lookup, &EmployeeLookup::foundChanged);
    QTRY_VERIFY(lookup.found());
    QCOMPARE(found.count(), 1);
    QCOMPARE(lookup.fullName(), QStringLiteral("ann Lee"));
    // The first name is lower case in the data, so this also shows that initials are put in upper
    // case.
    QCOMPARE(lookup.initials(), QStringLiteral("AL"));
    QCOMPARE(lookup.userId(), QStringLiteral("50"));
    // An employee id wins over a user id; the user id is the fallback.
    lookup.setKey(QStringLiteral("50"));
    QCOMPARE(lookup.employeeId(), QStringLiteral("50"));
    lookup.setKey(QStringLiteral("999"));
    QVERIFY(!lookup.found());
    // Without an employee of that id, the user id finds one; not when told to match ids only.
    m_fake.enqueue("GET", kEmployees, FakeBackendReply::raw(200, R"([{"id":5,"user":{"id":70},"firstName":"ann"}])", "application/json"));
    EmployeesNotifier other(*m_repository);
    EmployeeLookup viaUser;
    viaUser.setSource(&other);
    viaUser.setKey(QStringLiteral("70"));
    // Here the key is set before the flag, the reverse of the first lookup; either order must lead
    // to a match.
    viaUser.setMatchUserId(true);
    QTRY_COMPARE(viaUser.employeeId(), QStringLiteral("5"));
    // Clearing the flag drops a match already made through the user id, without setting the key
    // again.
    viaUser.setMatchUserId(false);
    QVERIFY(!viaUser.found());
    lookup.setMatchUserId(false);
    lookup.setKey(QStringLiteral("50"));
    // Bo has no last name, and the joining space stays in the full name.
    QCOMPARE(lookup.fullName(), QStringLiteral("Bo "));
    EmployeeLookup byUser;
    byUser.setSource(&notifier);
    byUser.setMatchUserId(true);
    // The notifier finished loading earlier, so the match is there at once, without waiting.
    byUser.setKey(QStringLiteral("6"));
    QCOMPARE(byUser.employeeId(), QStringLiteral("6"));
    QCOMPARE(byUser.userId(), QString());
}

// Runs on a QCoreApplication: the network code gets its event loop without needing a display.
QTEST_GUILESS_MAIN(TestEmployeesState)
#include "test_employees_state.moc"
