// The backend smoke tests, their runner, the update feed check and the page's controller, against the
// fake backend on loopback.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "diagnostics_fixtures.h"
#include "fake_backend.h"
#include "fake_secret_store.h"
#include "features/diagnostics/data/backend_test_runner.h"
#include "features/diagnostics/data/backend_tests.h"
#include "features/diagnostics/data/update_feed_check.h"
#include "features/diagnostics/presentation/backend_diagnostics_controller.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;
using namespace zarn::test::diagnostics;

#ifndef Q_MOC_RUN
namespace {

const QString kTasksPath = QStringLiteral("/api/v1/projects/tasks");
const QString kFeedPath = QStringLiteral("/api/updates/appcast.xml");
// Holds characters that change when percent-encoded in a query, so a log could leak the key in two
// spellings: as it stands, or as zk-SECRET%2B%2F%3D42.
const QString kKey = QStringLiteral("zk-SECRET+/=42");
// The expected rule around headings and the summary. The length counts, since lines are compared
// with it exactly.
const QString kRule = QString(41, QChar(0x2501));

// Where the line with this text is (the text after the timestamp), -1 when none.
int indexOf(const QStringList& lines, const QString& text)
{
    // Most lines carry a timestamp and match through the ": " before the text; summary lines have
    // none and must match as a whole. The first match wins. Because only the end is compared, a
    // short text can hit the wrong line: "7" would also match "Total log entries: 7".
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).endsWith(QStringLiteral(": ") + text) || lines.at(i) == text)
            return i;
    return -1;
}

// For lines of which only a part is known, or to show that a text occurs nowhere. indexOf is the
// stricter choice.
bool contains(const QStringList& lines, const QString& piece)
{
    for (const QString& line : lines)
        if (line.contains(piece))
            return true;
    return false;
}

// The fraction has three digits or six, as the timestamps test expects, and the stamp ends with
// the ": " that indexOf relies on.
const QRegularExpression kStamped(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?: )"));

// A test whose run throws before it writes a line it keeps.
class ThrowingTest : public BaseBackendTest {
public:
    QCoro::Task<> run() override
    {
        log(QStringLiteral("half way"));
        // Thrown inside a coroutine, so the exception reaches whoever awaits the task and not the
        // caller of run. The co_return below is not reached, but it is what makes this function a
        // coroutine.
        throw std::runtime_error("boom");
        co_return;
    }
    // The runner prints this name in its "FATAL ERROR in" line.
    QString typeName() const override { return QStringLiteral("ThrowingTest"); }
};

class OneLineTest : public BaseBackendTest {
public:
    QCoro::Task<> run() override
    {
        log(QStringLiteral("fine"));
        co_return;
    }
    QString typeName() const override { return QStringLiteral("OneLineTest"); }
};

}  // namespace
#endif

// All tests share one fake server, one HTTP client and one set of services, set up once in
// initTestCase; init puts the server's routes back before each test. The class stands outside the
// Q_MOC_RUN guards because moc must see its slots, while the helpers and bodies, with their raw
// strings, are hidden from it.
class TestBackendDiagnostics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void timestamps_data();
    void timestamps();
    void runAllGivesFourSectionsAndSummary();
    void linesOfTheTests();
    void failingCallsBecomeErrorLines();
    void emptyTaskPage();
    void fatalErrorOfOneTest();
    void masking_data();
    void masking();
    void feedCheck_data();
    void feedCheck();
    void feedCheckUnreachableAndSlow();
    void controllerRunsOneAtATime();
    void controllerClearDuringRun();
    void controllerGoneBeforeTheRunEnds();

private:
    // Runs the feed check on its own, without the controller or the registry, and returns the
    // lines it wrote.
    QStringList feedLines(const QString& backendUrl, std::optional<QString> key,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

    FakeBackend m_fake;
    // Stands before the four services because they are built on it and have to be destroyed first.
    HttpService m_http;
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Shared with the FakeSecretStore, which is handed over to SecureStorageService, so the test
    // can still reach the stored values.
    std::shared_ptr<FakeSecretStore::Contents> m_keys = std::make_shared<FakeSecretStore::Contents>();
    // Belongs to the registry. Only the four services below are owned here; the registry is given
    // references to them, so they have to live as long as the tests run.
    SettingsService& m_settings = serviceLocator().get<SettingsService>();
    std::unique_ptr<OrganizationService> m_organization;
    std::unique_ptr<EmployeesService> m_employees;
    std::unique_ptr<ProjectsService> m_projects;
    std::unique_ptr<TasksService> m_tasks;
};

#ifndef Q_MOC_RUN

void TestBackendDiagnostics::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    // The server must listen before its baseUrl is used for the HTTP client and the settings.
    QVERIFY(m_fake.listen());
    HttpClient::Dependencies dependencies;
    // The client finds no stored secret, so the service calls run without credentials.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_organization = std::make_unique<OrganizationService>(m_http);
    m_employees = std::make_unique<EmployeesService>(m_http);
    m_projects = std::make_unique<ProjectsService>(m_http);
    m_tasks = std::make_unique<TasksService>(m_http);
    // runAllTests and the test classes take no services as arguments; they work with the
    // registered instances, which here talk to the fake server.
    serviceLocator().registerInstance(*m_organization);
    serviceLocator().registerInstance(*m_employees);
    serviceLocator().registerInstance(*m_projects);
    serviceLocator().registerInstance(*m_tasks);

    // The page's feed check reads the settings and the secure store of the registry.
    m_folder = std::make_unique<TempPreferencesFolder>();
    // Order matters: the settings are initialised from the storage service, and the backend
    // address can be set only after that.
    awaitTask(serviceLocator().get<StorageService>().init());
    awaitTask(m_settings.init(serviceLocator().get<StorageService>()));
    // Stored with a trailing slash on purpose. controllerRunsOneAtATime expects the feed address
    // to have just one slash before "api".
    awaitTask(m_settings.setZarnBackendUrl(m_fake.baseUrl() + QLatin1Char('/')));
    m_keys->values.insert(QStringLiteral("zarn_api_key"), kKey);
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>(m_keys));
}

void TestBackendDiagnostics::init()
{
    // Drops the routes and the recorded requests of the test before, so request counts start at
    // zero. The default routes have to come after the reset, and a test then replaces single ones
    // with on.
    m_fake.reset();
    scriptAllServices(m_fake);
}

void TestBackendDiagnostics::timestamps_data()
{
    QTest::addColumn<int>("micros");
    QTest::addColumn<QString>("fraction");
    // Three digits are printed when the microseconds are a multiple of 1000, otherwise six with
    // leading zeros: 123000 gives "123", 7 gives "000007".
    QTest::newRow("whole milliseconds") << 123000 << "123";
    QTest::newRow("with microseconds") << 123456 << "123456";
    QTest::newRow("zero") << 0 << "000";
    QTest::newRow("microseconds only") << 7 << "000007";
}

void TestBackendDiagnostics::timestamps()
{
    QFETCH(int, micros);
    QFETCH(QString, fraction);
    // Built as local time, because the stamp shows local time without a zone. The test therefore
    // passes in any time zone.
    const QDateTime local(QDate(2025, 3, 1), QTime(14, 5, 9));
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch())) +
                    std::chrono::microseconds(micros);
    QCOMPARE(diagnosticsTimestamp(at), QStringLiteral("2025-03-01T14:05:09.") + fraction);
}

void TestBackendDiagnostics::runAllGivesFourSectionsAndSummary()
{
    const QStringList lines = awaitTask(BackendTestRunner::runAllTests());
    const int organization = indexOf(lines, QStringLiteral("📊 Organization Service Tests"));
    const int employees = indexOf(lines, QStringLiteral("📊 Employees Service Tests"));
    const int projects = indexOf(lines, QStringLiteral("📊 Projects Service Tests"));
    const int tasks = indexOf(lines, QStringLiteral("📊 Tasks Service Tests"));
    // More than zero, not just found, since the rule before the heading is read at organization -
    // 1 below.
    QVERIFY(organization > 0);
    QVERIFY(organization < employees);
    QVERIFY(employees < projects);
    QVERIFY(projects < tasks);
    // The section heading: a rule after a line break, the title, a rule before a line break.
    QVERIFY(lines.at(organization - 1).endsWith(QStringLiteral(": \n") + kRule));
    QVERIFY(lines.at(organization + 1).endsWith(QStringLiteral(": ") + kRule + QLatin1Char('\n')));

    const QStringList summary = lines.mid(lines.size() - 5);
    // The last line counts the entries that stand before it, not itself, hence the size minus one.
    QCOMPARE(summary, (QStringList{QStringLiteral("\n\n") + kRule, QStringLiteral("📋 Test Summary"), kRule,
                                   QStringLiteral("Total test classes executed: 4"),
                                   QStringLiteral("Total log entries: %1").arg(lines.size() - 1)}));
    // Every line but the summary's carries its timestamp.
    for (const QString& line : lines.mid(0, lines.size() - 5))
        QVERIFY2(kStamped.match(line).hasMatch(), qPrintable(line));
    // With all default routes in place, no call may end in an error line.
    QVERIFY(!contains(lines, QStringLiteral("❌")));
}

void TestBackendDiagnostics::linesOfTheTests()
{
    const QStringList lines = awaitTask(BackendTestRunner::runAllTests());
    // One or more lines per call, chosen to show absent fields: null, "None" or "N/A" depending on
    // the line. Only their presence is checked, not their order.
    const QStringList expected = {
        QStringLiteral("✅ Success: Got organization: Acme Labs"),
        QStringLiteral("  - ID: 7"),
        QStringLiteral("✅ Success: Got 1 organization values"),
        QStringLiteral("  - OrganizationValueDto(id: 3, organizationId: 1, title: Integrity, description: null, isActive: true, "
                       "createdAt: null, updatedAt: null, createdById: null, updatedById: null) "),
        QStringLiteral("✅ Success: Got 1 pinned documents"),
        QStringLiteral("  - Amira Haddad (amira@acme.test)"),
        QStringLiteral("  - Bruno null (null)"),
        QStringLiteral("  - Ops (Org: 1, Enabled: true)"),
        QStringLiteral("  - Legal (Org: null, Enabled: null)"),
        QStringLiteral("  - Core (Org: 1, Enabled: false)"),
        QStringLiteral("✅ Success: Got 7 project categories"),
        QStringLiteral("  - G (ID: c7)"),
        QStringLiteral("  - Build (Parent: t0)"),
        QStringLiteral("  - Root (Parent: None)"),
        QStringLiteral("  - Alpha (ID: p1)"),
        QStringLiteral("✅ Success: Got 2 project roles"),
        QStringLiteral("  - Member"),
        QStringLiteral("✅ Success: Got 2 tasks"),
        QStringLiteral("  - Write plan (Status: TODO)"),
        QStringLiteral("  - Review (Status: null)"),
        QStringLiteral("\nTesting getTaskById..."),
        QStringLiteral("✅ Success: Got task: Write plan"),
        QStringLiteral("  - Description: N/A"),
        QStringLiteral("  - Priority: N/A"),
        QStringLiteral("  - Status: TODO"),
        QStringLiteral("✅ Success: Got 1 comments for task Write plan"),
        QStringLiteral("  - Looks good"),
        QStringLiteral("✅ Success: Got 1 activities for task Write plan"),
        QStringLiteral("  - TaskActivityDto(id: a1, taskId: k1, type: STATUS, description: moved, metadata: {from: TODO}, "
                       "createdById: 4, createdByName: null, createdAt: null) "),
    };
    for (const QString& line : expected)
        QVERIFY2(indexOf(lines, line) >= 0, qPrintable(line));
    QVERIFY(contains(lines, QStringLiteral("  - OrganizationPinnedDocumentDto(id: 9, organizationId: 1, fileId: f-9")));

    // The sizes asked for, always the first page.
    const QList<FakeBackendRequest> taskPages = m_fake.requestsTo("GET", kTasksPath);
    // The task list is fetched three times: by the getTasks call with size 10, then again for the
    // comments and for the activities, which each need a first task to ask about.
    QCOMPARE(taskPages.size(), 3);
    QCOMPARE(taskPages.at(0).queryValue(QStringLiteral("size")), QStringLiteral("10"));
    QCOMPARE(taskPages.at(1).queryValue(QStringLiteral("size")), QStringLiteral("5"));
    QCOMPARE(taskPages.at(2).queryValue(QStringLiteral("page")), QStringLiteral("0"));
    // value(0) gives a default request when none was recorded, so the comparison fails and the
    // program does not crash on a missing index.
    const FakeBackendRequest types = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/types")).value(0);
    QCOMPARE(types.queryValue(QStringLiteral("size")), QStringLiteral("10"));
    // Filters that were not set must be left out of the query altogether, not sent empty.
    QVERIFY(!types.queryValue(QStringLiteral("categoryName")));
    QVERIFY(!m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects")).value(0).queryValue(QStringLiteral("parentProjectId")));
    // Nothing but reads.
    for (const FakeBackendRequest& request : m_fake.requests())
        QCOMPARE(request.method, QByteArray("GET"));
}

void TestBackendDiagnostics::failingCallsBecomeErrorLines()
{
    m_fake.on("GET", QStringLiteral("/api/admin/organization/departments"), FakeBackendReply::error(500, QStringLiteral("db down")));
    // An empty answer for a single task counts as not found, and is reported as "Task not found"
    // without a status in brackets.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks/k1"), FakeBackendReply::empty());
    // Valid JSON of the wrong kind: an array where the service expects an object. The wording of
    // that error is left open, so only its prefix is checked.
    m_fake.on("GET", QStringLiteral("/api/organization/info"), FakeBackendReply::raw(200, "[1]", "application/json"));
    // Run directly and not through the runner, so logs() holds just this test's lines, without the
    // summary.
    EmployeesBackendTest employees;
    awaitTask(employees.run());
    const QStringList lines = employees.logs();
    const int failed = indexOf(lines, QStringLiteral("❌ Error: getDepartments failed: [500] db down"));
    QVERIFY2(failed > 0, qPrintable(lines.join(QLatin1Char('|'))));
    // The test goes on with the next call.
    QVERIFY(indexOf(lines, QStringLiteral("✅ Success: Got 1 teams")) > failed);

    TasksBackendTest tasks;
    awaitTask(tasks.run());
    QVERIFY(indexOf(tasks.logs(), QStringLiteral("❌ Error: getTaskById failed: Task not found")) > 0);
    // The task's title is still known here although fetching k1 by id gave nothing, because it
    // comes from the list.
    QVERIFY(indexOf(tasks.logs(), QStringLiteral("✅ Success: Got 1 comments for task Write plan")) > 0);

    OrganizationBackendTest organization;
    awaitTask(organization.run());
    QVERIFY(contains(organization.logs(), QStringLiteral("❌ Error: getOrganization failed: ")));
    QVERIFY(indexOf(organization.logs(), QStringLiteral("✅ Success: Got 1 pinned documents")) > 0);
}

void TestBackendDiagnostics::emptyTaskPage()
{
    m_fake.on("GET", kTasksPath, FakeBackendReply::json(listEnvelope(Json::array())));
    TasksBackendTest tasks;
    awaitTask(tasks.run());
    QStringList texts;
    // Cuts the timestamp off. Its own colons are followed by digits, so the first ": " is where
    // the text begins.
    for (const QString& line : tasks.logs())
        texts << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
    // The first three lines are the heading: rule, title, rule. Without a task, the comments and
    // activities write only their announcement, with neither a result nor an error.
    QCOMPARE(texts.mid(3), (QStringList{QStringLiteral("Testing getTasks..."), QStringLiteral("✅ Success: Got 0 tasks"),
                                        QStringLiteral("\nTesting getTaskComments..."),
                                        QStringLiteral("\nTesting getTaskActivities...")}));
    QVERIFY(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks/k1")).isEmpty());

    // A failing page: its error, and no task is asked for by id.
    m_fake.on("GET", kTasksPath, FakeBackendReply::error(503, QStringLiteral("busy")));
    TasksBackendTest failing;
    awaitTask(failing.run());
    // The failing page is reported by each call that needs it, here by getTasks and by
    // getTaskComments.
    QVERIFY(indexOf(failing.logs(), QStringLiteral("❌ Error: getTasks failed: [503] busy")) > 0);
    QVERIFY(indexOf(failing.logs(), QStringLiteral("❌ Error: getTaskComments failed: [503] busy")) > 0);
    QVERIFY(!contains(failing.logs(), QStringLiteral("getTaskById")));
}

void TestBackendDiagnostics::fatalErrorOfOneTest()
{
    std::vector<std::unique_ptr<BaseBackendTest>> tests;
    tests.push_back(std::make_unique<OneLineTest>());
    tests.push_back(std::make_unique<ThrowingTest>());
    tests.push_back(std::make_unique<OneLineTest>());
    const QStringList lines = awaitTask(BackendTestRunner::runTests(std::move(tests)));
    // Three lines from the tests and five of summary. The throwing test adds only its FATAL line:
    // the "half way" it had logged is dropped, and the tests after it still run.
    QCOMPARE(lines.size(), 3 + 5);
    QVERIFY(lines.at(0).endsWith(QStringLiteral(": fine")));
    QCOMPARE(lines.at(1), QStringLiteral("FATAL ERROR in ThrowingTest: boom"));
    QVERIFY(lines.at(2).endsWith(QStringLiteral(": fine")));
    // The throwing test counts as executed. The summary begins at index 3, so this is its fourth
    // line, and the last one counts the seven entries before it.
    QCOMPARE(lines.at(6), QStringLiteral("Total test classes executed: 3"));
    QCOMPARE(lines.at(7), QStringLiteral("Total log entries: 7"));
}

void TestBackendDiagnostics::masking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The value is replaced up to the next "&", so the parameters after it stay readable.
    QTest::newRow("query, more after it") << "https://b.test/a?os=windows&x-api-key=abc&v=1" << "abc"
                                          << "https://b.test/a?os=windows&x-api-key=***&v=1";
    // The key k+1 appears percent-encoded as k%2B1 in the address, and the masking has to stop at
    // the space after it.
    QTest::newRow("Qt's error text") << "Error transferring http://h/a.xml?os=windows&x-api-key=k%2B1 - server replied: Not Found"
                                     << "k+1" << "Error transferring http://h/a.xml?os=windows&x-api-key=*** - server replied: Not Found";
    // Outside a query the key itself is searched for, both plain and encoded, with lower-case hex
    // digits accepted too.
    QTest::newRow("key echoed in a body") << "<p>bad key k+1 (k%2b1)</p>" << "k+1" << "<p>bad key *** (***)</p>";
    // Without a known key the parameter's name alone triggers the masking, in upper or lower case,
    // and the value ends at "#".
    QTest::newRow("no key known") << "X-API-KEY=zz#top" << "" << "X-API-KEY=***#top";
    QTest::newRow("nothing to hide") << "Status Code: 200" << "abc" << "Status Code: 200";
}

void TestBackendDiagnostics::masking()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // An empty column stands for no key, passed as nullopt.
    QCOMPARE(UpdateFeedCheck::masked(text, key.isEmpty() ? std::nullopt : std::optional<QString>(key)), expected);
}

QStringList TestBackendDiagnostics::feedLines(const QString& backendUrl, std::optional<QString> key,
                                              std::chrono::milliseconds timeout)
{
    UpdateFeedCheck::Dependencies dependencies;
    dependencies.backendUrl = [backendUrl] { return backendUrl; };
    // The lambda is a coroutine and reads its captured key from the lambda object, so that object
    // has to live until the key is returned. run receives it with the moved dependencies.
    dependencies.backendApiKey = [key]() -> QCoro::Task<std::optional<QString>> { co_return key; };
    dependencies.timeout = timeout;
    QStringList lines;
    // Capturing lines by reference works because the run is awaited to its end before lines is
    // returned.
    awaitTask(UpdateFeedCheck::run(std::move(dependencies), [&lines](const QString& line) { lines << line; }));
    return lines;
}

void TestBackendDiagnostics::feedCheck_data()
{
    QTest::addColumn<QString>("suffix");  // after the fake's base address
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("feed with key, address ending in //") << "//" << kKey << 200 << QByteArray("<rss><channel/></rss>");
    QTest::newRow("feed without key") << "" << "" << 200 << QByteArray("<rss/>");
    QTest::newRow("not found") << "/" << kKey << 404 << QByteArray(R"({"message":"No feed"})");
    // The server repeats the key in its body, so the response text has to be masked as well as the
    // address.
    QTest::newRow("server error echoing the key") << "" << kKey << 500 << ("bad key " + kKey.toUtf8());
}

void TestBackendDiagnostics::feedCheck()
{
    QFETCH(QString, suffix);
    QFETCH(QString, key);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_fake.on("GET", kFeedPath, FakeBackendReply::raw(status, body, "application/xml"));
    // Created before the run so that it sees whatever the check logs, for the search for the key
    // below.
    LogCapture capture;
    const QString backend = m_fake.baseUrl() + suffix;
    const QStringList lines = feedLines(backend, key.isEmpty() ? std::nullopt : std::optional<QString>(key));

    QString base = backend;
    // Just one slash is dropped: an address ending in "//" keeps one, and the printed URL then has
    // "//api" in it.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString address = base + QStringLiteral("/api/updates/appcast.xml?os=windows");
    if (!key.isEmpty())
        address += QStringLiteral("&x-api-key=***");
    QCOMPARE(lines.mid(0, 3), (QStringList{QStringLiteral("Testing Update Feed URL..."), QStringLiteral("Backend: ") + base,
                                           QStringLiteral("URL: ") + address}));
    // A success gives six lines: the three above, the status, a caption and the body.
    if (status == 200) {
        QCOMPARE(lines.mid(3), (QStringList{QStringLiteral("Status Code: 200"), QStringLiteral("Response Data:"),
                                            QString::fromUtf8(body)}));
    } else {
        // A failure gives seven: the three above, the error, Qt's own error text, the status and
        // the masked body.
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines.at(3).startsWith(QStringLiteral("Error fetching feed: ")));
        QVERIFY(lines.at(3).contains(QStringLiteral("status: %1").arg(status)));
        QVERIFY(lines.at(4).startsWith(QStringLiteral("QNetworkReply error ")));
        QCOMPARE(lines.at(5), QStringLiteral("Response Status: %1").arg(status));
        QCOMPARE(lines.at(6), QStringLiteral("Response Data: ") + UpdateFeedCheck::masked(QString::fromUtf8(body), key));
        QVERIFY(!contains(lines, QStringLiteral("Status Code: ")));
    }
    if (!key.isEmpty()) {
        QVERIFY2(!contains(lines, key), qPrintable(lines.join(QLatin1Char('\n'))));
        // The percent-encoded spelling is searched for separately, since the check above would
        // miss it in a printed address.
        QVERIFY(!contains(lines, QString::fromLatin1(QUrl::toPercentEncoding(key))));
        QVERIFY(!capture.anyContains(key));
    }

    // The real key travels in the query, and nothing of the backend client's own headers.
    const FakeBackendRequest request = m_fake.requestsTo("GET", kFeedPath).value(0);
    QCOMPARE(request.queryValue(QStringLiteral("os")), QStringLiteral("windows"));
    QCOMPARE(request.queryValue(QStringLiteral("x-api-key")), key.isEmpty() ? std::nullopt : std::optional<QString>(key));
    // The feed request does not go through the backend client, so the key may appear only in the
    // query and not in a header.
    QVERIFY(!request.hasHeader("Authorization"));
    QVERIFY(!request.hasHeader("X-API-KEY"));
}

void TestBackendDiagnostics::feedCheckUnreachableAndSlow()
{
    // A port nobody listens on.
    QString closed;
    {
        // Listening gives an address whose port was free; when this object goes at the end of the
        // block, the port closes and connecting to it is refused.
        FakeBackend gone;
        QVERIFY(gone.listen());
        closed = gone.baseUrl();
    }
    QStringList lines = feedLines(closed, kKey);
    // Two lines fewer than for an HTTP error, since without a response there is no status and no
    // body to print.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(3).startsWith(QStringLiteral("Error fetching feed: FeedRequestError(ConnectionRefusedError, status: null)")));
    QVERIFY(!contains(lines, kKey));
    QVERIFY(!contains(lines, QStringLiteral("Response Status")));

    // No answer in time.
    m_fake.on("GET", kFeedPath, FakeBackendReply::raw(200, "<rss/>").after(3000));
    // The limit of 300 ms runs out long before the answer due after 3000 ms, and is printed in
    // seconds as 0.3.
    lines = feedLines(m_fake.baseUrl(), kKey, std::chrono::milliseconds(300));
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines.at(3).contains(QStringLiteral("The feed did not answer within 0.3 s")), qPrintable(lines.at(3)));
}

void TestBackendDiagnostics::controllerRunsOneAtATime()
{
    // The delay keeps the first run busy while the other buttons are pressed.
    m_fake.enqueue("GET", QStringLiteral("/api/organization/info"), FakeBackendReply::json(parsed(kOrganization)).after(300));
    BackendDiagnosticsController controller;
    QSignalSpy written(&controller, &BackendDiagnosticsController::lineWritten);
    controller.testGetOrg();
    QVERIFY(controller.busy());
    // Pressed again while busy: nothing more starts.
    controller.testAllServices();
    controller.testCheckUpdateFeed();
    // The announcement is written at once, before the event loop runs. The two ignored calls must
    // not leave one of their own.
    QCOMPARE(controller.logs()->lines().size(), 1);
    QVERIFY(controller.logs()->lines().at(0).endsWith(QStringLiteral(": Testing Organization Service...")));
    QCOMPARE(written.size(), 1);
    QTRY_VERIFY(!controller.busy());
    QVERIFY(indexOf(controller.logs()->lines(), QStringLiteral("✅ Success: Got organization: Acme Labs")) > 0);
    // The three reads of the organization test and no others, so the presses made while busy
    // started nothing in the background either.
    QCOMPARE(m_fake.requests().size(), 3);
    // The test's own lines do not move the view.
    QCOMPARE(written.size(), 1);

    // Run all: the announcement ends with a line break, the summary closes the log.
    controller.testAllServices();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    const QStringList lines = controller.logs()->lines();
    QVERIFY(indexOf(lines, QStringLiteral("Running all backend tests...\n")) > 0);
    QVERIFY(lines.last().startsWith(QStringLiteral("Total log entries: ")));

    // The feed through the registry's settings and key: a 404 with its status and body, the key nowhere.
    m_fake.on("GET", kFeedPath, FakeBackendReply::raw(404, "feed not here"));
    // Empties the log, so that the checks below see the feed run's lines only.
    controller.clearLogs();
    controller.testCheckUpdateFeed();
    QTRY_VERIFY(!controller.busy());
    const QStringList feed = controller.logs()->lines();
    QVERIFY2(indexOf(feed, QStringLiteral("Response Status: 404")) > 0, qPrintable(feed.join(QLatin1Char('\n'))));
    QVERIFY(indexOf(feed, QStringLiteral("Response Data: feed not here")) > 0);
    // The settings hold the address with a trailing slash, yet the line shows a single one before
    // "api".
    QVERIFY(indexOf(feed, QStringLiteral("URL: ") + m_fake.baseUrl() + QStringLiteral("/api/updates/appcast.xml?os=windows&x-api-key=***")) > 0);
    for (const QString& line : feed)
        QVERIFY(kStamped.match(line).hasMatch());
    QVERIFY(!contains(feed, kKey));
    QCOMPARE(m_fake.requestsTo("GET", kFeedPath).value(0).queryValue(QStringLiteral("x-api-key")), kKey);
}

void TestBackendDiagnostics::controllerClearDuringRun()
{
    m_fake.enqueue("GET", kTasksPath, FakeBackendReply::json(listEnvelope(parsed(kTasks))).after(300));
    BackendDiagnosticsController controller;
    // Watches the model while lines are added and cleared, and reports inconsistent signals or row
    // counts as test failures.
    QAbstractItemModelTester tester(controller.logs(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    controller.testGetTasks();
    QCOMPARE(controller.logs()->rowCount(), 1);
    // Cleared while the answer is still 300 ms away, so the run goes on and writes into an emptied
    // log.
    controller.clearLogs();
    QCOMPARE(controller.logs()->rowCount(), 0);
    QTRY_VERIFY(!controller.busy());
    // The run's lines start the new log.
    const QStringList lines = controller.logs()->lines();
    QVERIFY(!lines.isEmpty());
    // Index 0 is the rule above the heading. The announcement written before the clearing does not
    // come back.
    QVERIFY(lines.at(1).endsWith(QStringLiteral(": 📊 Tasks Service Tests")));
}

void TestBackendDiagnostics::controllerGoneBeforeTheRunEnds()
{
    // The delays make sure that both controllers are deleted while their request is still
    // unanswered.
    m_fake.enqueue("GET", QStringLiteral("/api/organization/info"), FakeBackendReply::json(parsed(kOrganization)).after(200));
    m_fake.on("GET", kFeedPath, FakeBackendReply::raw(200, "<rss/>").after(200));
    {
        // Created with new so that it can be deleted at this very point, with its run still going.
        auto* controller = new BackendDiagnosticsController;
        controller->testAllServices();
        delete controller;
    }
    {
        auto* controller = new BackendDiagnosticsController;
        controller->testCheckUpdateFeed();
        delete controller;
    }
    // Both runs end without a page to write to.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake.requestsTo("GET", kFeedPath).size(), 1, 5000);
    // The activity request is the last one of the full run, so its arrival shows that the run went
    // on through all four services after the controller was deleted.
    QTRY_VERIFY_WITH_TIMEOUT(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks/k1/activity")).size() == 1, 5000);
    // Longer than the feed's 200 ms delay, so the last answers are handled inside this test, and a
    // write to a deleted controller would show up here.
    QTest::qWait(300);
}

#endif

// Needs no GUI application: the controller and its log model work with a core event loop, which
// the QTRY macros keep running while they wait.
QTEST_GUILESS_MAIN(TestBackendDiagnostics)
#include "test_backend_diagnostics.moc"
