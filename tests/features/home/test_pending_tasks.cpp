// The dashboard's pending tasks against the fake backend: one request for the first page of 20
// with no project filter, the open tasks kept in page order, five at most; failures and empty pages.
#include "features/home/presentation/state/pending_tasks_holder.h"
#include "fake_backend.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Loads tasks through the real HttpService and TasksService from a fake backend and checks what
// the holder shows. The services are set up once and shared by the tests, while the backend is
// reset before each run. A test registers its reply first, then creates a holder and calls load();
// the answer arrives through the event loop, so the result is awaited with QTRY macros. On the way
// the holder goes from Idle to Loading and ends in Data or Error.
class TestPendingTasks : public QObject {
    Q_OBJECT

    FakeBackend m_fake;
    // Declared before m_tasks, which is built on it: members are destroyed in reverse order, so
    // the service goes before the connection it uses.
    HttpService m_http;
    std::unique_ptr<TasksService> m_tasks;

    // Reads the rows through the model's role, as a view would, so the role mapping is tested
    // along with the order.
    QStringList titlesOf(const PendingTasksHolder& holder)
    {
        QStringList titles;
        const PendingTaskListModel* rows = holder.taskModel();
        for (int i = 0; i < rows->rowCount(); ++i)
            titles << rows->index(i).data(PendingTaskListModel::TitleRole).toString();
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Listening comes before baseUrl() is read below, so the client gets the address of a
        // server that is already up.
        QVERIFY(m_fake.listen());
        HttpClient::Dependencies dependencies;
        // Answers each lookup with no value, so the requests are made without a stored secret.
        dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
        m_tasks = std::make_unique<TasksService>(m_http);
    }

    // Runs before each test function and each data row, so the request counts checked below start
    // from nothing.
    void init() { m_fake.reset(); }

    // Of the eight tasks k1 and k3 are finished, the latter in capitals. Six stay open, among them
    // k2 with its single-l "canceled" and k4 without a status, and the limit of five drops k8.
    void firstFiveOpenTasks()
    {
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::json(listEnvelope(Json::parse(R"([
            {"id":"k1","title":"Survey","projectId":"p1","status":"completed"},
            {"id":"k2","title":"Plans","projectId":"p1","status":"canceled","priority":"High","dueDate":"2025-07-01"},
            {"id":"k3","title":"Budget","projectId":"p2","status":"CANCELLED"},
            {"id":"k4","title":"Permit","projectId":"p2"},
            {"id":"k5","title":"Tender","projectId":"p3","status":"in_progress","priority":"Urgent"},
            {"id":"k6","title":"Crane","projectId":"p3","status":"todo"},
            {"id":"k7","title":"Pour","projectId":"p3","status":"todo"},
            {"id":"k8","title":"Roof","projectId":"p3","status":"todo"}])"))));
        PendingTasksHolder holder(*m_tasks);
        QCOMPARE(holder.view(), PendingTasksHolder::Idle);
        holder.load();
        // Checked without turning the event loop: load() must switch the view before it returns.
        QCOMPARE(holder.view(), PendingTasksHolder::Loading);
        QTRY_COMPARE(holder.view(), PendingTasksHolder::Data);
        QCOMPARE(holder.taskCount(), 5);
        QCOMPARE(titlesOf(holder), (QStringList{QStringLiteral("Plans"), QStringLiteral("Permit"), QStringLiteral("Tender"),
                                                QStringLiteral("Crane"), QStringLiteral("Pour")}));
        // Runs Qt's own consistency checks on the filled model and reports a breach as a test
        // failure.
        QAbstractItemModelTester tester(holder.taskModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex plans = holder.taskModel()->index(0);
        QCOMPARE(plans.data(PendingTaskListModel::TaskIdRole).toString(), QStringLiteral("k2"));
        QCOMPARE(plans.data(PendingTaskListModel::ProjectIdRole).toString(), QStringLiteral("p1"));
        // The backend sent "High"; the model hands it out in capitals.
        QCOMPARE(plans.data(PendingTaskListModel::PriorityRole).toString(), QStringLiteral("HIGH"));
        QCOMPARE(plans.data(PendingTaskListModel::DueDateRole).toString(), QStringLiteral("2025-07-01"));
        QVERIFY(plans.data(PendingTaskListModel::HasDueDateRole).toBool());
        const QModelIndex permit = holder.taskModel()->index(1);
        // Permit came with neither a due date nor a priority, so both flags must be false.
        QVERIFY(!permit.data(PendingTaskListModel::HasDueDateRole).toBool());
        QVERIFY(!permit.data(PendingTaskListModel::HasPriorityRole).toBool());

        const QList<FakeBackendRequest> requests = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue(QStringLiteral("size")), QStringLiteral("20"));
        QCOMPARE(requests.first().queryValue(QStringLiteral("page")), QStringLiteral("0"));
        // The parameter has to be absent altogether, not sent with an empty value.
        QVERIFY(!requests.first().queryValue(QStringLiteral("projectId")));

        holder.load();  // fetched once per holder
        // Gives a second request time to reach the backend before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks")).size(), 1);
    }

    // A status of 0 is this table's own mark for a reply sent with HTTP 200 whose body is not
    // JSON.
    void emptyAndFailingPages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<PendingTasksHolder::View>("view");
        QTest::addColumn<int>("count");
        // A page whose tasks are all finished is a success with no rows, not an error.
        QTest::newRow("only finished tasks") << 200
            << QByteArray(R"({"content":[{"id":"a","title":"A","projectId":"p","status":"Done"}]})") << PendingTasksHolder::Data << 0;
        // A reply without the "content" key is taken as an empty page.
        QTest::newRow("no content list") << 200 << QByteArray(R"({"page":{"size":20,"totalElements":0,"totalPages":0,"number":0}})")
                                         << PendingTasksHolder::Data << 0;
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"Database down"})") << PendingTasksHolder::Error << 0;
        QTest::newRow("not JSON") << 0 << QByteArray("<html>gateway</html>") << PendingTasksHolder::Error << 0;
    }

    void emptyAndFailingPages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeBackendReply reply = status == 0     ? FakeBackendReply::raw(200, body, "text/html")
                                 : status == 200 ? FakeBackendReply::json(Json::parse(body.toStdString()))
                                                 : FakeBackendReply::error(status, QStringLiteral("Database down"));
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), reply);
        PendingTasksHolder holder(*m_tasks);
        holder.load();
        // Relies on load() having left Idle already; otherwise this wait would end at once with
        // the first view.
        QTRY_VERIFY(holder.view() != PendingTasksHolder::Loading);
        QTEST(holder.view(), "view");
        QTEST(holder.taskCount(), "count");
    }

    // The reply is held back for 200 ms and the holder deleted right after load(), so the answer
    // arrives with no holder to take it. Waiting 300 ms covers that moment; the test passes if the
    // process survives it.
    void holderGoneDuringTheRequest()
    {
        m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"),
                  FakeBackendReply::json(listEnvelope(Json::array())).after(200));
        auto* holder = new PendingTasksHolder(*m_tasks);
        holder->load();
        delete holder;
        QTRY_COMPARE(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks")).size(), 1);
        QTest::qWait(300);
    }
};

QTEST_GUILESS_MAIN(TestPendingTasks)
#include "test_pending_tasks.moc"
