/*
 * Runs the projects repository against a fake HTTP backend inside the test process and checks that
 * replies turn into domain values and errors into failure values. One backend, HTTP service and
 * repository are built once and shared by the test functions, while the recorded requests are
 * cleared before each of them. A mapping test queues a reply for a method and path, awaits the
 * repository call, and then inspects the result and sometimes the request that arrived. The error
 * tests go through one helper that picks an operation by name and flattens its result to text, so
 * a single table can cover them. The compliance tests need no backend: they pass lists straight to
 * the calculation and compare counts and names.
 */
#include "features/projects/data/repositories/projects_repository_impl.h"
#include "features/projects/domain/services/attachment_compliance_service.h"
#include "features/projects/domain/usecases/project_use_cases.h"
#include "await_task.h"
#include "fake_backend.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

Json parse(const char* text) { return Json::parse(text); }

// The text goes out unaltered with status 200, so each test decides whether the payload sits in an
// envelope such as "data" or stands bare.
FakeBackendReply ok(const char* json) { return FakeBackendReply::raw(200, json, "application/json"); }

// The compliance rows vary just these four values; the fifth initializer is left empty.
AttachmentConfig config(const char* typeId, const char* name, bool required, int minCount)
{
    return AttachmentConfig{QString::fromLatin1(typeId), QString::fromLatin1(name), required, minCount, {}};
}

// The id is the same for each attachment built here, so two of them differ by type at most. The
// compliance rows rely on this: two type "A" attachments with equal ids still count as two.
Attachment attachment(std::optional<QString> typeId)
{
    Attachment a;
    a.id = QStringLiteral("f");
    a.attachmentTypeId = std::move(typeId);
    return a;
}

}  // namespace

// QTest::addColumn and QFETCH carry values through the metatype system, which is why the two list
// types are declared to it. The macro has to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(QList<Attachment>)
Q_DECLARE_METATYPE(QList<AttachmentConfig>)

class TestProjectsRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test function. If a check in it fails, the test
    // functions are not run.
    void initTestCase();
    // Qt Test calls this before each test function and also before each data row, so a count of
    // recorded requests covers a single row.
    void init() { m_fake.clearRequests(); }

    void mapsProjects();
    void mapsTypesAndCategories();
    void mapsCredentials();
    void notFoundRules();
    void everyOperationTurnsErrorsIntoFailures_data();
    void everyOperationTurnsErrorsIntoFailures();
    void unreachableBackendIsAFailure();
    void beforeStartUpIsAFailure();
    void requestsAndUseCases();
    void compliance_data();
    void compliance();

private:
    // Runs an operation by name; gives "ok" or the failure's kind, message, code and status.
    QString outcome(ProjectsRepository& repository, const QString& operation);

    // Members are destroyed in reverse order of declaration: the repository goes before the
    // service it was built on, then the HTTP service, then the backend. Keep this order when
    // adding members.
    FakeBackend m_fake;
    HttpService m_http;
    std::unique_ptr<ProjectsService> m_service;
    std::unique_ptr<ProjectsRepositoryImpl> m_repository;
    // Holds plan.pdf, the file that the upload operation reads. One test writes it for each row
    // and another removes it to provoke a read error.
    QTemporaryDir m_dir;
};

// Builds the chain from the bottom up: the backend listens before its base URL is read, and the
// HTTP service is initialised before the projects service and repository are put on top.
void TestProjectsRepository::initTestCase()
{
    QVERIFY(m_fake.listen());
    HttpClient::Dependencies dependencies;
    // Answers each secret lookup with nothing, so the client runs without stored values.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // The five-second limits keep a call that gets no answer from blocking the run for long.
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_service = std::make_unique<ProjectsService>(m_http);
    m_repository = std::make_unique<ProjectsRepositoryImpl>(*m_service);
}

// Checks defaults, date handling and both reply shapes: the first project is wrapped in "data",
// the second is a bare object.
void TestProjectsRepository::mapsProjects()
{
    m_fake.enqueue("GET", "/api/v1/projects/p1",
                   ok(R"({"data":{"id":"p1","title":"Alpha","typeId":"t1","startsAt":"someday","endsAt":"2024-06-30T18:00:00+02:00",
                      "budget":1500,"createdAt":"2024-01-15T10:30:00.123456Z","orgId":3,"level":2}})"));
    const Result<Project> result = awaitTask(m_repository->getProject(QStringLiteral("p1")));
    QVERIFY(result.isSuccess());
    const Project& project = result.value();
    QCOMPARE(project.id, QStringLiteral("p1"));
    // The reply names this field "typeId", not "projectTypeId", and the value still has to arrive.
    QCOMPARE(project.projectTypeId, QStringLiteral("t1"));
    // Neither flag is in the reply, so these two lines pin the defaults: active and not archived.
    QVERIFY(project.isActive);
    QVERIFY(!project.isArchived);
    // "someday" is not a date. It leaves the field unset and does not fail the whole project.
    QVERIFY(!project.startsAt);
    // 18:00 at offset +02:00 is 16:00 UTC. QDateTime compares instants, so the time zone the
    // mapper stores does not matter here.
    QCOMPARE(*project.endsAt, QDateTime(QDate(2024, 6, 30), QTime(16, 0), Qt::UTC));
    // The reply has six fractional digits, .123456; QDateTime keeps milliseconds, so 123 remains.
    QCOMPARE(*project.createdAt, QDateTime(QDate(2024, 1, 15), QTime(10, 30, 0, 123), Qt::UTC));
    QCOMPARE(*project.budget, 1500.0);

    m_fake.enqueue("GET", "/api/v1/projects/p2", ok(R"({"id":"p2","title":"B","isActive":false,"isArchived":true})"));
    const Result<Project> inactive = awaitTask(m_repository->getProject(QStringLiteral("p2")));
    QVERIFY(inactive.isSuccess());
    QVERIFY(!inactive.value().isActive);
    QVERIFY(inactive.value().isArchived);
    // A missing type id becomes an empty string, not a failure.
    QCOMPARE(inactive.value().projectTypeId, QString());
}

// Covers the list envelopes the repository has to unwrap: "content" for types,
// "_embedded.categories" for categories and "data" for attachment configurations.
void TestProjectsRepository::mapsTypesAndCategories()
{
    m_fake.enqueue("GET", "/api/v1/projects/types/t1",
                   ok(R"({"data":{"id":"t1","title":"Build","stages":[
                      {"id":"s3","name":"Close","sortOrder":3,"isActive":true,"projectTypeId":"t1"},
                      {"id":"s1","name":"Open","description":"first","sortOrder":1,"isActive":false,"projectTypeId":"t1"}]}})"));
    const Result<ProjectType> type = awaitTask(m_repository->getProjectType(QStringLiteral("t1")));
    QVERIFY(type.isSuccess());
    QCOMPARE(type.value().stages.size(), 2);
    // Stages keep the order of the reply. "Close" with sortOrder 3 was sent first and stays first,
    // so a caller that needs them by sortOrder must sort them itself.
    QCOMPARE(type.value().stages[0].name, QStringLiteral("Close"));
    QCOMPARE(type.value().stages[1].sortOrder, 1);
    QCOMPARE(type.value().stages[1].description, std::optional<QString>(QStringLiteral("first")));

    Json types = Json::object();
    types["content"] = Json::array({parse(R"({"id":"t2","title":"Plain"})")});
    m_fake.enqueue("GET", "/api/v1/projects/types", FakeBackendReply::json(types));
    const Result<QList<ProjectType>> list = awaitTask(m_repository->getTypes(QStringLiteral("Works")));
    QVERIFY(list.isSuccess());
    QCOMPARE(list.value().size(), 1);
    // The reply has no "stages" key, which gives an empty list.
    QVERIFY(list.value()[0].stages.isEmpty());
    // The category filter travels as a query parameter, together with a page size of 20 that the
    // caller did not pass.
    QCOMPARE(m_fake.lastRequest().queryValue(QStringLiteral("categoryName")), std::optional<QString>(QStringLiteral("Works")));
    QCOMPARE(m_fake.lastRequest().queryValue(QStringLiteral("size")), std::optional<QString>(QStringLiteral("20")));

    m_fake.enqueue("GET", "/api/v1/projects/categories",
                   ok(R"({"_embedded":{"categories":[{"id":"c1"},{"id":"c2","title":"Works","description":"d"}]}})"));
    const Result<QList<ProjectCategory>> categories = awaitTask(m_repository->getCategories());
    QVERIFY(categories.isSuccess());
    // Category c1 was sent without a title and gets this placeholder instead of making the list
    // fail.
    QCOMPARE(categories.value()[0].title, QStringLiteral("Untitled"));
    QCOMPARE(categories.value()[1].title, QStringLiteral("Works"));

    // A page without content is an empty list.
    m_fake.enqueue("GET", "/api/v1/projects/categories", ok(R"({"page":{"size":20,"totalElements":0,"totalPages":0,"number":0}})"));
    const Result<QList<ProjectCategory>> none = awaitTask(m_repository->getCategories());
    QVERIFY(none.isSuccess());
    QVERIFY(none.value().isEmpty());

    m_fake.enqueue("GET", "/api/v1/projects/types/t1/attachment-configs",
                   ok(R"({"data":[{"id":"g","projectTypeId":"t1","attachmentTypeId":"A","attachmentTypeName":"Plan","isRequired":true,
                      "isOptional":false,"isAutoGenerated":false,"minCount":2,"maxCount":3}]})"));
    const Result<QList<AttachmentConfig>> configs = awaitTask(m_repository->getAttachmentConfigs(QStringLiteral("t1")));
    QVERIFY(configs.isSuccess());
    QCOMPARE(configs.value()[0].minCount, 2);
    // "allowedFileTypes" is absent from the reply and reads as an empty list.
    QVERIFY(configs.value()[0].allowedFileTypes.isEmpty());
}

// Checks reading a credential, comparing two of them, and writing one back to JSON.
void TestProjectsRepository::mapsCredentials()
{
    m_fake.enqueue("GET", "/api/v1/projects/p1/credentials",
                   ok(R"({"data":[{"id":42,"projectId":"p1","name":"DB","type":"database","password":"pw",
                      "createdAt":"2024-01-15T12:30:00+02:00","updatedAt":"not a date"}]})"));
    const Result<QList<Credential>> result = awaitTask(m_repository->getCredentials(QStringLiteral("p1")));
    QVERIFY(result.isSuccess());
    const Credential credential = result.value().at(0);
    // The reply sends the id as the number 42; the mapper turns it into text.
    QCOMPARE(credential.id, QStringLiteral("42"));
    QCOMPARE(*credential.createdAt, QDateTime(QDate(2024, 1, 15), QTime(10, 30), Qt::UTC));
    QVERIFY(!credential.updatedAt);
    Credential same = credential;
    QVERIFY(same == credential);
    // Changing one optional field on the copy must be enough to break equality.
    same.notes = QStringLiteral("n");
    QVERIFY(!(same == credential));

    // Collects the keys in iteration order, so the comparison below fixes both the set of keys and
    // their sequence. The order is not alphabetical, so it depends on the JSON type keeping
    // insertion order.
    const Json written = credential.toJson();
    QStringList keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys << QString::fromStdString(it.key());
    QCOMPARE(keys, QStringList({"id", "projectId", "name", "type", "username", "password", "url", "notes", "createdAt", "updatedAt"}));
    // Unset fields are written as null and not left out. "updatedAt" is null because its text
    // could not be parsed as a date.
    QVERIFY(written.at("username").is_null());
    QVERIFY(written.at("updatedAt").is_null());
    QCOMPARE(written.at("id").get<std::string>(), std::string("42"));
    // Parses the written text again and compares instants, so the test leaves the exact date
    // format open but requires that no time is lost: 12:30+02:00 must come back as 10:30 UTC.
    QCOMPARE(*wire::parseDateTime(QString::fromStdString(written.at("createdAt").get<std::string>())), *credential.createdAt);
}

// A 404 means different things by operation. For the attachments and credentials of a project it
// reads as "there are none" and gives an empty success; for a single project type it stays a
// failure.
void TestProjectsRepository::notFoundRules()
{
    m_fake.enqueue("GET", "/api/v1/projects/projects/p1/attachments", FakeBackendReply::error(404, QStringLiteral("Not found")));
    const Result<QList<Attachment>> attachments = awaitTask(m_repository->getAttachments(QStringLiteral("p1")));
    QVERIFY(attachments.isSuccess());
    QVERIFY(attachments.value().isEmpty());

    m_fake.enqueue("GET", "/api/v1/projects/p1/credentials", FakeBackendReply::error(404, QStringLiteral("Not found")));
    const Result<QList<Credential>> credentials = awaitTask(m_repository->getCredentials(QStringLiteral("p1")));
    QVERIFY(credentials.isSuccess());
    QVERIFY(credentials.value().isEmpty());

    m_fake.enqueue("GET", "/api/v1/projects/types/t9", FakeBackendReply::error(404, QStringLiteral("No such type")));
    const Result<ProjectType> type = awaitTask(m_repository->getProjectType(QStringLiteral("t9")));
    QVERIFY(type.isFailure());
    QCOMPARE(type.failure().kind(), Failure::Kind::Server);
    // The status appears in the message text alone; the failure's own code and status fields stay
    // unset, as the next two checks show.
    QCOMPARE(type.failure().message(), QStringLiteral("[404] No such type"));
    QVERIFY(!type.failure().code());
    QVERIFY(!type.failure().statusCode());
}

// Maps an operation name to a call with fixed arguments, which must agree with the paths in the
// table of operations. The upload reads plan.pdf from m_dir, so the caller decides beforehand
// whether that file exists.
QString TestProjectsRepository::outcome(ProjectsRepository& r, const QString& operation)
{
    const QString p = QStringLiteral("p1");
    std::optional<Failure> failure;
    // Generic because the operations return Result with different value types. It keeps the
    // failure and drops a success, so an empty optional at the end means "ok".
    const auto take = [&](const auto& result) {
        if (result.isFailure())
            failure = result.failure();
    };
    Json fields = Json::object();
    if (operation == "getProject") take(awaitTask(r.getProject(p)));
    else if (operation == "createProject") take(awaitTask(r.createProject(fields)));
    else if (operation == "updateStage") take(awaitTask(r.updateStage(p, QStringLiteral("Design"))));
    else if (operation == "addMember") take(awaitTask(r.addMember(p, QStringLiteral("e1"), QStringLiteral("Lead"))));
    else if (operation == "getProjectType") take(awaitTask(r.getProjectType(QStringLiteral("t1"))));
    else if (operation == "getAttachmentConfigs") take(awaitTask(r.getAttachmentConfigs(QStringLiteral("t1"))));
    else if (operation == "getAttachments") take(awaitTask(r.getAttachments(p)));
    else if (operation == "uploadAttachment") take(awaitTask(r.uploadAttachment(QStringLiteral("A"), std::nullopt, m_dir.filePath("plan.pdf"), p)));
    else if (operation == "validateAttachment") take(awaitTask(r.validateAttachment(p, QStringLiteral("f1"))));
    else if (operation == "getCredentials") take(awaitTask(r.getCredentials(p)));
    else if (operation == "getCategories") take(awaitTask(r.getCategories()));
    else if (operation == "getTypes") take(awaitTask(r.getTypes(QStringLiteral("Works"))));
    else qFatal("unknown operation");
    if (!failure)
        return QStringLiteral("ok");
    // Passing the four texts in one arg() call replaces the markers in a single pass, so a "%2"
    // inside a failure message is not taken for a marker. A 500 reply with message "Boom" gives
    // "ServerFailure: [500] Boom code=none status=none".
    return QStringLiteral("%1: %2 code=%3 status=%4")
        .arg(failure->typeName(), failure->message(), failure->code().value_or(QStringLiteral("none")),
             failure->statusCode() ? QString::number(*failure->statusCode()) : QStringLiteral("none"));
}

// Builds two rows for each of the 12 operations, plus a third for the 10 that read a reply body,
// 34 in total. A new operation needs an entry here and a branch of the same name in outcome().
void TestProjectsRepository::everyOperationTurnsErrorsIntoFailures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");
    const QString boom = QStringLiteral("ServerFailure: [500] Boom code=none status=none");
    const QString empty = QStringLiteral("ServerFailure: The server sent an empty reply code=none status=none");
    const struct {
        const char* operation;
        const char* method;
        const char* path;
        // True where the result is made from the reply body. For the other two operations an empty
        // 200 counts as success; for these it is a failure.
        bool readsBody;
    } operations[] = {
        {"getProject", "GET", "/api/v1/projects/p1", true},
        {"createProject", "POST", "/api/v1/projects", true},
        {"updateStage", "PUT", "/api/v1/projects/p1/stage", false},
        {"addMember", "POST", "/api/v1/projects/projects/p1/members", true},
        {"getProjectType", "GET", "/api/v1/projects/types/t1", true},
        {"getAttachmentConfigs", "GET", "/api/v1/projects/types/t1/attachment-configs", true},
        {"getAttachments", "GET", "/api/v1/projects/projects/p1/attachments", true},
        {"uploadAttachment", "POST", "/api/v1/projects/projects/p1/attachments", true},
        {"validateAttachment", "POST", "/api/v1/projects/p1/attachments/f1/validate", false},
        {"getCredentials", "GET", "/api/v1/projects/p1/credentials", true},
        {"getCategories", "GET", "/api/v1/projects/categories", true},
        {"getTypes", "GET", "/api/v1/projects/types", true},
    };
    for (const auto& op : operations) {
        // A streamed const char* is stored as QString, which suits the operation and path columns.
        // The method column is QByteArray and needs the explicit conversion, because QTest checks
        // the type of each value against its column.
        QTest::addRow("%s 500", op.operation) << op.operation << QByteArray(op.method) << op.path << 500
                                              << QByteArray(R"({"message":"Boom"})") << boom;
        QTest::addRow("%s no body", op.operation) << op.operation << QByteArray(op.method) << op.path << 200 << QByteArray()
                                                  << (op.readsBody ? empty : QStringLiteral("ok"));
        // One body serves the ten operations: valid JSON whose fields have the wrong shape or type
        // for each of them, such as a number as title. The error wording differs by operation, so
        // "*" asks for a looser comparison.
        if (op.readsBody)
            QTest::addRow("%s unreadable", op.operation)
                << op.operation << QByteArray(op.method) << op.path << 200 << QByteArray(R"({"data":[{"id":1}],"content":[{"id":1}],"id":"x","title":5,"roleId":5})")
                << QStringLiteral("*");
    }
}

// Runs one row: queue the reply, perform the operation, compare the flattened outcome. It also
// checks that nothing is thrown, because callers are meant to receive errors as values.
void TestProjectsRepository::everyOperationTurnsErrorsIntoFailures()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    // Written for each row so that the upload gets as far as sending its request. Closing flushes
    // the content before the repository opens the file.
    QFile file(m_dir.filePath("plan.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("pdf");
    file.close();
    // An empty reply column stands for a response without a body.
    m_fake.enqueue(method, path, reply.isEmpty() ? FakeBackendReply::empty(status) : FakeBackendReply::raw(status, reply, "application/json"));
    QString got;
    try {
        got = outcome(*m_repository, operation);
    } catch (...) {
        QFAIL("the repository threw");
    }
    // With "*" the kind of failure and the unset code and status are still fixed; just the message
    // in between is free.
    if (expected == QLatin1String("*"))
        QVERIFY2(got.startsWith(QLatin1String("ServerFailure: ")) && got.endsWith(QLatin1String("code=none status=none")), qPrintable(got));
    else
        QCOMPARE(got, expected);
    // One operation sends one request, so an error reply must not trigger a retry. The count holds
    // because init() cleared the earlier rows.
    QCOMPARE(m_fake.requests().size(), 1);
}

// Covers two failures that happen before any reply exists: no connection, and an upload file that
// cannot be opened.
void TestProjectsRepository::unreachableBackendIsAFailure()
{
    // The server is closed at the end of the inner block, which frees its port. The saved URL then
    // points at an address where a connection should be refused.
    QString closedUrl;
    {
        TestHttpServer closed;
        QVERIFY(closed.listen());
        closedUrl = closed.baseUrl();
    }
    // A separate service is initialised with the closed URL, so the shared m_http stays connected
    // to the fake backend for the other tests.
    HttpService http;
    HttpClient::Dependencies dependencies;
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    http.init(std::move(dependencies), closedUrl, HttpTimeouts::all(std::chrono::seconds(5)));
    ProjectsService service(http);
    ProjectsRepositoryImpl repository(service);
    QCOMPARE(outcome(repository, QStringLiteral("getProject")),
             QStringLiteral("ServerFailure: [NO_INTERNET] No internet connection. Please check your network. code=none status=none"));
    // A file that cannot be read fails before anything is sent.
    QFile::remove(m_dir.filePath("plan.pdf"));
    m_fake.clearRequests();
    // The expected text is exactly 46 characters long. What follows is the system's reason, which
    // differs by platform and is left out of the comparison.
    QCOMPARE(outcome(*m_repository, QStringLiteral("uploadAttachment")).left(46),
             QStringLiteral("ServerFailure: Cannot read the file plan.pdf: "));
    QVERIFY(m_fake.requests().isEmpty());
}

// Until start-up has built the HTTP client, every call fails (as a value).
void TestProjectsRepository::beforeStartUpIsAFailure()
{
    // init() is not called on this service. Building the projects service and repository on it
    // must still work; the failure appears when an operation runs.
    HttpService http;
    ProjectsService service(http);
    ProjectsRepositoryImpl repository(service);
    QCOMPARE(outcome(repository, QStringLiteral("getCategories")),
             QStringLiteral("ServerFailure: HttpService is not initialized code=none status=none"));
}

// Checks what is sent, and that the use cases pass arguments, answers and failures through.
void TestProjectsRepository::requestsAndUseCases()
{
    m_fake.enqueue("POST", "/api/v1/projects/projects/p1/members", ok(R"({"id":"m1","projectId":"p1","userId":5})"));
    QVERIFY(awaitTask(m_repository->addMember(QStringLiteral("p1"), QStringLiteral("e7"), QStringLiteral("Lead"))).isSuccess());
    // Compares the serialised body, so key order counts as well as content.
    QCOMPARE(QString::fromStdString(m_fake.lastRequest().json().dump()), QStringLiteral(R"({"employeeId":"e7","role":"Lead"})"));

    m_fake.enqueue("PUT", "/api/v1/projects/p1/stage", FakeBackendReply::empty());
    QVERIFY(awaitTask(m_repository->updateStage(QStringLiteral("p1"), QStringLiteral("Build"))).isSuccess());
    QCOMPARE(QString::fromStdString(m_fake.lastRequest().json().dump()), QStringLiteral(R"({"stageName":"Build"})"));

    // The creation use case hands the field map to the backend unchanged and its answer back.
    m_fake.enqueue("POST", "/api/v1/projects", ok(R"({"data":{"id":"p9","title":"New","projectTypeId":"t1"}})"));
    CreateProjectUseCase create(*m_repository);
    // The null budget and the date text are the interesting values: a layer that dropped nulls or
    // rewrote dates would change the dump compared below.
    Json fields = parse(R"({"title":"New","projectTypeId":"t1","startsAt":"2024-01-01T00:00:00.000Z","budget":null})");
    const Result<Project> created = awaitTask(create.call(fields));
    QVERIFY(created.isSuccess());
    QCOMPARE(created.value().id, QStringLiteral("p9"));
    QCOMPARE(QString::fromStdString(m_fake.lastRequest().json().dump()), QString::fromStdString(fields.dump()));

    m_fake.enqueue("GET", "/api/v1/projects/categories", FakeBackendReply::error(500, QStringLiteral("Down")));
    GetProjectCategoriesUseCase categories(*m_repository);
    const Result<QList<ProjectCategory>> failed = awaitTask(categories.call());
    QVERIFY(failed.isFailure());
    // The use case must hand on a failure equal to the repository's, with the status still in the
    // message.
    QCOMPARE(failed.failure(), Failure(ServerFailure(QStringLiteral("[500] Down"))));

    m_fake.enqueue("GET", "/api/v1/projects/types", ok(R"({"content":[]})"));
    GetProjectTypesUseCase types(*m_repository);
    // The name contains a space, so the check below also shows that it survives URL encoding and
    // decoding.
    QVERIFY(awaitTask(types.call(QStringLiteral("Civil works"))).isSuccess());
    QCOMPARE(m_fake.lastRequest().queryValue(QStringLiteral("categoryName")), std::optional<QString>(QStringLiteral("Civil works")));
}

// The columns are the two inputs followed by the expected required count, satisfied count and
// missing names.
void TestProjectsRepository::compliance_data()
{
    QTest::addColumn<QList<AttachmentConfig>>("configs");
    QTest::addColumn<QList<Attachment>>("attachments");
    QTest::addColumn<int>("required");
    QTest::addColumn<int>("satisfied");
    QTest::addColumn<QStringList>("missing");

    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    QTest::newRow("nothing") << QList<AttachmentConfig>{} << QList<Attachment>{} << 0 << 0 << QStringList{};
    // Plan needs 2 and has 2, so it is met. Survey needs 1 and has 0, so it is missing. Permit is
    // optional and not counted, which gives 2 required and 1 satisfied.
    QTest::newRow("three configurations")
        << QList<AttachmentConfig>{config("A", "Plan", true, 2), config("B", "Permit", false, 1), config("C", "Survey", true, 1)}
        << QList<Attachment>{attachment(a), attachment(a), attachment(b)} << 2 << 1 << QStringList{"Survey"};
    // Configurations are judged one by one, not merged by type: a single "A" is short of both 2
    // and 3, so "Plan" is listed twice.
    QTest::newRow("same type twice, both short")
        << QList<AttachmentConfig>{config("A", "Plan", true, 2), config("A", "Plan", true, 3)} << QList<Attachment>{attachment(a)}
        << 2 << 0 << QStringList{"Plan", "Plan"};
    QTest::newRow("same type twice, one met")
        << QList<AttachmentConfig>{config("A", "Plan", true, 1), config("A", "Plan", true, 2)} << QList<Attachment>{attachment(a)}
        << 2 << 1 << QStringList{"Plan"};
    // With no attachments the count is 0, and both 0 >= 0 and 0 >= -1 hold. The two configurations
    // still count as required.
    QTest::newRow("minimum zero or below is met")
        << QList<AttachmentConfig>{config("A", "Plan", true, 0), config("B", "Permit", true, -1)} << QList<Attachment>{} << 2 << 2
        << QStringList{};
    // An unset type id, a lowercase "a" and an empty id all fail to match "A", so the count stays
    // 0 against a minimum of 1.
    QTest::newRow("no type id matches nothing, case counts")
        << QList<AttachmentConfig>{config("A", "Plan", true, 1)}
        << QList<Attachment>{attachment(std::nullopt), attachment(QStringLiteral("a")), attachment(QString())} << 1 << 0
        << QStringList{"Plan"};
}

void TestProjectsRepository::compliance()
{
    QFETCH(QList<AttachmentConfig>, configs);
    QFETCH(QList<Attachment>, attachments);
    QFETCH(int, required);
    QFETCH(int, satisfied);
    QFETCH(QStringList, missing);
    const AttachmentCompliance result = AttachmentComplianceService::calculate(attachments, configs);
    QCOMPARE(result.requiredCount, required);
    QCOMPARE(result.satisfiedCount, satisfied);
    QCOMPARE(result.missingTypeNames, missing);
    // Holds for each row: a required configuration is either satisfied or named as missing. In the
    // row with three configurations, 2 = 1 + 1.
    QCOMPARE(result.requiredCount, result.satisfiedCount + result.missingTypeNames.size());
}

// Generates a main() with a QCoreApplication, which gives the network code an event loop without
// needing a display. The .moc include after it is required because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestProjectsRepository)
#include "test_projects_repository.moc"
