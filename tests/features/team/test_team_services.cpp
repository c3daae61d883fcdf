/*
 * Runs the team feature's services and repository over HTTP against a FakeBackend and checks what
 * they make of its replies. A test sets up a reply for a route, runs the call's coroutine to its
 * end with awaitTask, then compares the decoded objects, or the error, and often also the request
 * the backend recorded. The services throw on a bad reply, which `fails` turns into a bool, while
 * the repository returns a Result instead. One HttpService lives through the whole run, so a test
 * that changes its base URL has to put it back.
 */
#include "core/models/backend_reply.h"
#include "features/team/data/repositories/employee_repository_impl.h"
#include "features/team/data/services/employees_service.h"
#include "features/team/data/services/organization_service.h"
#include "await_task.h"
#include "fake_backend.h"
#include "log_capture.h"

#include <QTest>

using namespace zarn;
using namespace zarn::test;

#ifndef Q_MOC_RUN
namespace {

const QString kEmployees = QString::fromLatin1(EmployeesService::kEmployeesPath);
const QString kTeams = QString::fromLatin1(EmployeesService::kTeamsPath);
const QString kDepartments = QString::fromLatin1(EmployeesService::kDepartmentsPath);
const QString kInfo = QString::fromLatin1(OrganizationService::kInfoPath);
const QString kValues = QString::fromLatin1(OrganizationService::kValuesPath);
const QString kPinned = QString::fromLatin1(OrganizationService::kPinnedDocumentsPath);

// Whether a call fails; its error's text in `text`.
bool fails(const std::function<void()>& call, QString* text = nullptr)
{
    // std::current_exception() is only set inside a handler, so the text has to be taken here and
    // not after the try block.
    try {
        call();
    } catch (...) {
        // On success `text` keeps whatever the caller had in it.
        if (text)
            *text = backend_reply::errorText(std::current_exception());
        return true;
    }
    return false;
}

}  // namespace
#endif

class TestTeamServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void arrayReplies_data();
    void arrayReplies();
    void organizationReplies_data();
    void organizationReplies();
    void listEnvelopes_data();
    void listEnvelopes();
    void backendErrorsPassThrough();
    void followsNewBaseUrl();
    void repositoryMapsEmployees();
    void repositoryTurnsErrorsIntoFailures();
    void debugLogMasksPasswords();

private:
    FakeBackend m_fake;
    FakeBackend m_other;
    HttpService m_http;
    // The debugLogging callback reads this through `this` on each call, so a test can switch
    // logging on without building the client again.
    bool m_debug = false;
    // Both services are built on m_http and declared after it, so they are destroyed before it.
    std::unique_ptr<EmployeesService> m_employees;
    std::unique_ptr<OrganizationService> m_organization;
};

#ifndef Q_MOC_RUN

void TestTeamServices::initTestCase()
{
    // When a check fails in initTestCase, Qt Test runs none of the test functions, so none of them
    // meets a backend that is not listening.
    QVERIFY(m_fake.listen());
    QVERIFY(m_other.listen());
    HttpClient::Dependencies dependencies;
    // Answers every secret lookup with "none". The lambda captures nothing, so the coroutine
    // depends on no captured state while it is suspended.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    dependencies.debugLogging = [this] { return m_debug; };
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    // The services are made once and keep using this HttpService; followsNewBaseUrl relies on
    // that.
    m_employees = std::make_unique<EmployeesService>(m_http);
    m_organization = std::make_unique<OrganizationService>(m_http);
}

// Qt Test calls this before each test function and again before each data row, so lastRequest()
// cannot return a request from an earlier row. The base URL is not reset here.
void TestTeamServices::init()
{
    m_fake.clearRequests();
    m_debug = false;
}

void TestTeamServices::arrayReplies_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");  // -1: the call fails

    QTest::newRow("employees") << kEmployees << QByteArray(R"([{"id":1},{"id":2,"firstName":"Bo"}])") << 2;
    // One bad element fails the whole call; the valid first employee is not returned as a list of
    // one.
    QTest::newRow("employees, second without id") << kEmployees << QByteArray(R"([{"id":1},{"firstName":"Bo"}])") << -1;
    QTest::newRow("employees, element not an object") << kEmployees << QByteArray(R"([{"id":1},3])") << -1;
    QTest::newRow("teams, empty array") << kTeams << QByteArray("[]") << 0;
    // These three routes take a bare JSON array only. An object fails even when it wraps a valid
    // list, as the paged row shows, whereas the routes in listEnvelopes expect a wrapper.
    QTest::newRow("teams, empty object") << kTeams << QByteArray("{}") << -1;
    QTest::newRow("teams, paged object") << kTeams << QByteArray(R"({"content":[{"id":1,"name":"A"}]})") << -1;
    // Neither null nor a missing body counts as an empty list; only "[]" gives a count of 0.
    QTest::newRow("teams, null") << kTeams << QByteArray("null") << -1;
    QTest::newRow("teams, no body") << kTeams << QByteArray() << -1;
    QTest::newRow("departments") << kDepartments << QByteArray(R"([{"id":1,"name":"Ops"}])") << 1;
    QTest::newRow("departments without name") << kDepartments << QByteArray(R"([{"id":1}])") << -1;
}

void TestTeamServices::arrayReplies()
{
    QFETCH(QString, route);
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    // An empty `body` in the table stands for a reply without a body.
    m_fake.enqueue("GET", route,
                   body.isEmpty() ? FakeBackendReply::empty() : FakeBackendReply::raw(200, body, "application/json"));
    // Keeps -1 when the call throws, since the assignment is then never reached.
    int got = -1;
    const bool failed = fails([&] {
        // The last branch takes any other route as departments, so a row for a new route needs its
        // own branch here.
        if (route == kEmployees)
            got = int(awaitTask(m_employees->getEmployees()).size());
        else if (route == kTeams)
            got = int(awaitTask(m_employees->getTeams()).size());
        else
            got = int(awaitTask(m_employees->getDepartments()).size());
    });
    // Count -1 demands a failure. Count 0 demands a success with an empty list, which the next
    // check tells apart from a longer one.
    QCOMPARE(failed, count < 0);
    if (count >= 0)
        QCOMPARE(got, count);
    // Checked for failing rows too: those fail on the content of the reply, so the request has
    // already gone out.
    const FakeBackendRequest request = m_fake.lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, route);
    QVERIFY(request.query.isEmpty());
    QVERIFY(request.body.isEmpty());
}

void TestTeamServices::organizationReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");  // "FAIL": the call fails; "null": no name

    QTest::newRow("profile") << QByteArray(R"({"id":4,"name":"Acme","createdAt":"2024-01-01T00:00:00Z"})") << "Acme";
    // No field of the profile is required: an empty object decodes, and the missing name stays
    // without a value.
    QTest::newRow("empty object") << QByteArray("{}") << "null";
    QTest::newRow("no body") << QByteArray() << "FAIL";
    QTest::newRow("array") << QByteArray("[]") << "FAIL";
    // One field that cannot be read fails the whole profile, although the field itself may be
    // absent. The ISO date in the first row passes.
    QTest::newRow("bad date") << QByteArray(R"({"createdAt":"01/02/2024"})") << "FAIL";
}

void TestTeamServices::organizationReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    m_fake.enqueue("GET", kInfo,
                   body.isEmpty() ? FakeBackendReply::empty() : FakeBackendReply::raw(200, body, "application/json"));
    std::optional<OrganizationDto> organization;
    const bool failed = fails([&] { organization = awaitTask(m_organization->getOrganization()); });
    // "FAIL" and "null" are markers in the `name` column, so no row can use them as a real name.
    QCOMPARE(failed, name == QLatin1String("FAIL"));
    // `organization` only holds a value when the call returned, so it must not be dereferenced
    // after a failure.
    if (!failed)
        QCOMPARE(organization->name.value_or(QStringLiteral("null")), name);
    QCOMPARE(m_fake.lastRequest().path, kInfo);
}

void TestTeamServices::listEnvelopes_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<Json>("body");
    QTest::addColumn<int>("count");  // -1: no content; -2: the call fails

    const Json value = Json::parse(R"({"id":1,"organizationId":2,"title":"Care"})");
    const Json document = Json::parse(R"({"id":1,"organizationId":2,"fileId":"f1","tags":["a"]})");
    // Two copies of the item go under "organizationValues" inside the embedded wrapper, so the
    // expected count is 2.
    QTest::newRow("values, _embedded") << kValues
                                       << listEnvelope(Json::array({value, value}), EnvelopeShape::Embedded, 20,
                                                       std::nullopt, QStringLiteral("organizationValues"))
                                       << 2;
    // A list that is present but empty gives 0. This differs from the next row, where there is no
    // list at all and the reply has no content.
    QTest::newRow("values, data with empty content") << kValues << Json::parse(R"({"data":{"content":[]}})") << 0;
    QTest::newRow("values, empty object") << kValues << Json::object() << -1;
    // The reverse of arrayReplies: here the bare array is the form that fails.
    QTest::newRow("values, array") << kValues << Json::array({value}) << -2;
    QTest::newRow("values, bad item") << kValues << listEnvelope(Json::array({Json::parse(R"({"id":1})")})) << -2;
    QTest::newRow("values, item not an object") << kValues << listEnvelope(Json::array({1})) << -2;
    QTest::newRow("pinned, content") << kPinned << listEnvelope(Json::array({document})) << 1;
    QTest::newRow("pinned, data") << kPinned << listEnvelope(Json::array({document}), EnvelopeShape::Data) << 1;
    // The number 5 is not converted to the text "5"; a field of the wrong type fails the call.
    QTest::newRow("pinned, numeric fileId") << kPinned
                                            << listEnvelope(Json::array({Json::parse(
                                                   R"({"id":1,"organizationId":2,"fileId":5})")}))
                                            << -2;
}

void TestTeamServices::listEnvelopes()
{
    QFETCH(QString, route);
    QFETCH(Json, body);
    QFETCH(int, count);
    m_fake.enqueue("GET", route, FakeBackendReply::json(body));
    // Stays without a value when the reply has no content, so it cannot be mistaken for a count of
    // 0.
    std::optional<qsizetype> got;
    bool hasContent = false;
    const bool failed = fails([&] {
        if (route == kValues) {
            const auto reply = awaitTask(m_organization->getOrganizationValues());
            hasContent = reply.content().has_value();
            if (hasContent)
                got = reply.content()->size();
        } else {
            const auto reply = awaitTask(m_organization->getPinnedDocuments());
            hasContent = reply.content().has_value();
            if (hasContent) {
                got = reply.content()->size();
                // first() needs a non-empty list, so a pinned row with content must carry at least
                // one item, and that item must have the fileId "f1".
                QCOMPARE(reply.content()->first().fileId, QStringLiteral("f1"));
            }
        }
    });
    // Only -2 means failure. A count of -1 is a successful call whose reply has no content,
    // checked separately below.
    QCOMPARE(failed, count == -2);
    if (count >= 0)
        QCOMPARE(got, qsizetype(count));
    if (count == -1)
        QVERIFY(!failed && !hasContent);
    QCOMPARE(m_fake.lastRequest().path, route);
}

void TestTeamServices::backendErrorsPassThrough()
{
    m_fake.enqueue("GET", kEmployees, FakeBackendReply::error(403, QStringLiteral("Not allowed here")));
    QString text;
    // The error must carry the backend's own message to the caller; other text may surround it, so
    // only containment is checked.
    QVERIFY(fails([&] { awaitTask(m_employees->getEmployees()); }, &text));
    QVERIFY2(text.contains(QLatin1String("Not allowed here")), qPrintable(text));
}

void TestTeamServices::followsNewBaseUrl()
{
    m_other.on("GET", kTeams, FakeBackendReply::raw(200, R"([{"id":9,"name":"Elsewhere"}])", "application/json"));
    const QString original = m_http.client().baseUrl();
    // Only the shared HttpService is told of the new address. The service was built earlier, so it
    // passes only if it kept no copy of the old one.
    m_http.updateBaseUrl(m_other.baseUrl());
    const QList<TeamDto> teams = awaitTask(m_employees->getTeams());
    // Put back before the checks: a failing QCOMPARE leaves the function at once, and the later
    // tests would then talk to m_other.
    m_http.updateBaseUrl(original);
    QCOMPARE(teams.size(), 1);
    QCOMPARE(teams.first().name, QStringLiteral("Elsewhere"));
    QCOMPARE(m_other.requestsTo("GET", kTeams).size(), 1);
}

void TestTeamServices::repositoryMapsEmployees()
{
    // Each employee covers one case of the role: 1 has a title and a user type and takes the
    // title, 2 has only the user type, 3 has an empty title, 4 has neither.
    m_fake.enqueue("GET", kEmployees, FakeBackendReply::raw(200, R"([
        {"id":1,"firstName":"ann","lastName":"","title":"Lead","userType":{"id":1,"name":"Staff"},
         "user":{"id":11},"avatar":"https://x.test/a.png","enabled":true},
        {"id":2,"firstName":"","lastName":"Smith","userType":{"id":1,"name":"Staff"}},
        {"id":3,"title":""},
        {"id":4}
    ])", "application/json"));
    EmployeeRepositoryImpl repository(*m_employees);
    const Result<EmployeeList> result = awaitTask(repository.getEmployees());
    QVERIFY(result.isSuccess());
    const EmployeeList& list = result.value();
    QCOMPARE(list.size(), 4);
    QCOMPARE(list[0]->id, QStringLiteral("1"));
    QCOMPARE(list[0]->userId, QStringLiteral("11"));
    QCOMPARE(list[0]->role, QStringLiteral("Lead"));
    // The two names are joined with a space and not trimmed: "ann" and "" give "ann ".
    QCOMPARE(list[0]->fullName(), QStringLiteral("ann "));
    // Initials skip an empty name and are in upper case, so "ann" and "" give "A".
    QCOMPARE(list[0]->initials(), QStringLiteral("A"));
    QCOMPARE(list[0]->avatarUrl, QStringLiteral("https://x.test/a.png"));
    QVERIFY(list[0]->enabled);
    QCOMPARE(list[1]->role, QStringLiteral("Staff"));
    QCOMPARE(list[1]->initials(), QStringLiteral("S"));
    QVERIFY(!list[1]->userId);
    // A title that is present but empty stays an empty role. It is not turned into "no role",
    // which is what employee 4 gets.
    QCOMPARE(list[2]->role, QString(""));
    QVERIFY(list[2]->role.has_value());
    QVERIFY(!list[3]->role);
    // A missing "enabled" counts as false.
    QVERIFY(!list[3]->enabled);
    QCOMPARE(list[3]->fullName(), QStringLiteral(" "));
    QCOMPARE(list[3]->initials(), QString());
}

void TestTeamServices::repositoryTurnsErrorsIntoFailures()
{
    EmployeeRepositoryImpl repository(*m_employees);
    m_fake.enqueue("GET", kEmployees, FakeBackendReply::error(500, QStringLiteral("Database down")));
    Result<EmployeeList> result = awaitTask(repository.getEmployees());
    QVERIFY(result.isFailure());
    // The repository does not throw: the 500 arrives as a failure of kind Server with the
    // backend's message, but without a status code.
    QCOMPARE(result.failure().kind(), Failure::Kind::Server);
    QVERIFY(result.failure().message().contains(QLatin1String("Database down")));
    QVERIFY(!result.failure().statusCode());

    m_fake.enqueue("GET", kEmployees, FakeBackendReply::raw(200, R"([{"id":"x"}])", "application/json"));
    result = awaitTask(repository.getEmployees());
    QVERIFY(result.isFailure());
    // A reply that cannot be decoded becomes a failure as well, and its message names the field at
    // fault in quotes.
    QVERIFY(result.failure().message().contains(QLatin1String("\"id\"")));
}

void TestTeamServices::debugLogMasksPasswords()
{
    // Must be set before the request; init() switches it off again for the next test.
    m_debug = true;
    LogCapture capture;
    m_fake.enqueue("GET", kEmployees, FakeBackendReply::raw(200, R"([{"id":1,"user":{"id":2,"password":"hunter2-very-secret"}}])",
                                                            "application/json"));
    const QList<EmployeeDto> employees = awaitTask(m_employees->getEmployees());
    // Masking applies to the log text only; the decoded object still holds the real password.
    QCOMPARE(employees.first().user->password, QStringLiteral("hunter2-very-secret"));
    // The reply was logged, without the password.
    QVERIFY(capture.lines().join(QLatin1Char('\n')).contains(QLatin1String("/api/admin/organization/employees")));
    // The key has to appear in the log. Otherwise the next check would also pass if the reply had
    // not been logged at all.
    QVERIFY(capture.lines().join(QLatin1Char('\n')).contains(QLatin1String("password")));
    QVERIFY(!capture.anyContains(QStringLiteral("hunter2-very-secret")));
    // The object's own text form must hide the password too. Looking for the first part alone also
    // catches a shortened value.
    QVERIFY(!employees.first().toString().contains(QLatin1String("hunter2")));
}

#endif

// Starts a QCoreApplication without a GUI, which supplies the event loop that the network calls
// need.
QTEST_GUILESS_MAIN(TestTeamServices)
#include "test_team_services.moc"
