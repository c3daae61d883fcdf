// The dashboard's pending tasks against the fake backend: one request for the first page of 20
// with no project filter, the open tasks kept in page order, five at most; failures and empty pages.
#include "features/home/presentation/state/pending_tasks_holder.h"
#include "fake_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

class TestPendingTasks : public QObject {
    Q_OBJECT

    FakeBackend m_fake;
    HttpService m_http;
    std::unique_ptr<TasksService> m_tasks;

    QStringList titlesOf(const PendingTasksHolder& holder)
    {
        QStringList titles;
        for (const QVariant& task : holder.tasks())
            titles << task.toMap().value(QStringLiteral("title")).toString();
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fake.listen());
        HttpClient::Dependencies dependencies;
        dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
        m_tasks = std::make_unique<TasksService>(m_http);
    }

    void init() { m_fake.reset(); }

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
        QCOMPARE(holder.view(), QStringLiteral("idle"));
        holder.load();
        QCOMPARE(holder.view(), QStringLiteral("loading"));
        QTRY_COMPARE(holder.view(), QStringLiteral("data"));
        QCOMPARE(titlesOf(holder), (QStringList{QStringLiteral("Plans"), QStringLiteral("Permit"), QStringLiteral("Tender"),
                                                QStringLiteral("Crane"), QStringLiteral("Pour")}));
        const QVariantMap plans = holder.tasks().at(0).toMap();
        QCOMPARE(plans.value(QStringLiteral("projectId")).toString(), QStringLiteral("p1"));
        QCOMPARE(plans.value(QStringLiteral("priority")).toString(), QStringLiteral("HIGH"));
        QCOMPARE(plans.value(QStringLiteral("dueDate")).toString(), QStringLiteral("2025-07-01"));
        QVERIFY(plans.value(QStringLiteral("hasDueDate")).toBool());
        const QVariantMap permit = holder.tasks().at(1).toMap();
        QVERIFY(!permit.value(QStringLiteral("hasDueDate")).toBool());
        QVERIFY(!permit.value(QStringLiteral("hasPriority")).toBool());

        const QList<FakeBackendRequest> requests = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue(QStringLiteral("size")), QStringLiteral("20"));
        QCOMPARE(requests.first().queryValue(QStringLiteral("page")), QStringLiteral("0"));
        QVERIFY(!requests.first().queryValue(QStringLiteral("projectId")));

        holder.load();  // fetched once per holder
        QTest::qWait(50);
        QCOMPARE(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks")).size(), 1);
    }

    void emptyAndFailingPages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("count");
        QTest::newRow("only finished tasks") << 200
            << QByteArray(R"({"content":[{"id":"a","title":"A","projectId":"p","status":"Done"}]})") << "data" << 0;
        QTest::newRow("no content list") << 200 << QByteArray(R"({"page":{"size":20,"totalElements":0,"totalPages":0,"number":0}})")
                                         << "data" << 0;
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"Database down"})") << "error" << 0;
        QTest::newRow("not JSON") << 0 << QByteArray("<html>gateway</html>") << "error" << 0;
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
        QTRY_VERIFY(holder.view() != QLatin1String("loading"));
        QTEST(holder.view(), "view");
        QTEST(int(holder.tasks().size()), "count");
    }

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
