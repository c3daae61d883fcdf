// The detail tabs and the new-task form against the fake backend: the form's checks and body, its
// failures and retry, a double press, adding a member, the tab rows, and two screens of one project
// sharing one load.
#include "features/projects/presentation/state/project_detail_holder.h"
#include "features/projects/presentation/state/project_tab_views.h"
#include "features/projects/presentation/state/task_form.h"
#include "await_task.h"
#include "fake_projects.h"
#include "property_signals.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// The same path serves both the POST that creates a task and the GET that lists them, so every
// count on it has to name the method as well.
const QString kTasks = QStringLiteral("/api/v1/projects/tasks");

// The created task sits under "data", and a submit counts as successful only with such a body:
// failedSubmitKeepsValuesAndRetrySucceeds gets a 201 without one and expects a failure.
Json createdTask() { return Json::parse(R"({"data":{"id":"k9","title":"Pour slab","projectId":"p1"}})"); }

// Leaves the due date and the description unset. taskRows depends on that when it expects "No due
// date" and hasDescription false for every row.
TaskDto task(std::optional<QString> status, std::optional<QString> priority = std::nullopt)
{
    TaskDto dto;
    dto.title = QStringLiteral("Survey");
    dto.status = std::move(status);
    dto.priority = std::move(priority);
    return dto;
}

}  // namespace

// Qt Test runs the private slots as tests and takes the rows for a slot X from the slot named
// X_data, so the two names must change together. initTestCase runs once before them and init
// before every test and every data row.
class TestProjectTabs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void taskValidation_data();
    void taskValidation();
    void estimatedHours_data();
    void estimatedHours();
    void dueDates();
    void assigneeChoice();

    void untouchedFormPostsDefaults();
    void invalidFormSendsNothing();
    void failedSubmitKeepsValuesAndRetrySucceeds();
    void doublePressCreatesOneTask();
    void formGoneDuringCreation();

    void addMemberPostsEmployeeAndRole();
    void twoScreensShareOneLoad();

    void taskRows_data();
    void taskRows();
    void memberRows();
    void overview();
    void overviewSignalsOnlyWhatChanged_data();
    void overviewSignalsOnlyWhatChanged();

private:
    // Builds a holder on the shared services. With a null parent the caller owns it, which is why
    // the tests put it in a QScopedPointer at once.
    ProjectDetailHolder* detailHolder(QObject* parent);

    // Members are destroyed in reverse order, so the two services go before the m_http they were
    // built on, and the fake backend goes last. Keep this order when adding a member.
    FakeBackend m_fake;
    HttpService m_http;
    std::unique_ptr<ProjectsService> m_projects;
    std::unique_ptr<TasksService> m_tasks;
};

// The order matters: the backend listens before its base URL is read, and the client is set up
// before the services are built on it. A failed QVERIFY here makes Qt Test skip all the tests.
void TestProjectTabs::initTestCase()
{
    QVERIFY(m_fake.listen());
    HttpClient::Dependencies dependencies;
    // The client asks for secrets through a coroutine. This one finishes at once with no value, so
    // the tests need no secret store.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_projects = std::make_unique<ProjectsService>(m_http);
    m_tasks = std::make_unique<TasksService>(m_http);
}

// Tests compare absolute request counts, such as exactly one POST, so requests and replies from an
// earlier test or row must not carry over.
void TestProjectTabs::init() { m_fake.reset(); }

ProjectDetailHolder* TestProjectTabs::detailHolder(QObject* parent)
{
    ProjectDetailHolder::Dependencies deps;
    deps.projects = m_projects.get();
    deps.tasks = m_tasks.get();
    return new ProjectDetailHolder(deps, parent);
}

// A descriptionLength of -1 means the description is never set, while 0 sets an empty one. An
// empty string in an error column means that field has no error.
void TestProjectTabs::taskValidation_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("descriptionLength");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("titleError");
    QTest::addColumn<QString>("descriptionError");
    QTest::addColumn<QString>("hoursError");
    const QString required = QStringLiteral("Title is required");
    const QString tooShort = QStringLiteral("Title must be at least 3 characters");
    const QString tooLong = QStringLiteral("Title must not exceed 150 characters");
    const QString longText = QStringLiteral("Description must not exceed 500 characters");
    const QString negative = QStringLiteral("Estimated hours must be positive");
    QTest::newRow("untouched") << "" << -1 << "" << required << "" << "";
    QTest::newRow("two letters") << "ab" << -1 << "" << tooShort << "" << "";
    // Three characters long, yet reported as missing and not as too short: a title of blanks only
    // counts as no title.
    QTest::newRow("three spaces") << "   " << -1 << "" << required << "" << "";
    // The minimum length counts the leading space. " ab" has three characters and passes, though
    // only two would be left after trimming.
    QTest::newRow("two letters after a space") << " ab" << -1 << "" << "" << "" << "";
    // This row and the next pin the limit as inclusive: 150 characters pass and 151 fail. The
    // description rows do the same at 500 and 501.
    QTest::newRow("150 characters") << QString(150, QLatin1Char('x')) << -1 << "" << "" << "" << "";
    QTest::newRow("151 characters") << QString(151, QLatin1Char('x')) << -1 << "" << tooLong << "" << "";
    QTest::newRow("500 description") << "Pour" << 500 << "" << "" << "" << "";
    QTest::newRow("501 description") << "Pour" << 501 << "" << "" << longText << "";
    QTest::newRow("emptied description") << "Pour" << 0 << "" << "" << "" << "";
    QTest::newRow("-1 hours") << "Pour" << -1 << "-1" << "" << "" << negative;
    // Zero hours are accepted. Despite the word "positive" in the message, only values below zero
    // bring the error.
    QTest::newRow("0 hours") << "Pour" << -1 << "0" << "" << "" << "";
    // A fraction brings no error here, although parseEstimatedHours gives no value for the same
    // text.
    QTest::newRow("1.5 hours") << "Pour" << -1 << "1.5" << "" << "" << "";
    // The three checks are independent: one wrong field doesn't hide the errors of the others.
    QTest::newRow("all wrong") << "a" << 501 << "-3" << tooShort << longText << negative;
}

void TestProjectTabs::taskValidation()
{
    QFETCH(QString, title);
    QFETCH(int, descriptionLength);
    QFETCH(QString, hours);
    QFETCH(QString, titleError);
    QFETCH(QString, descriptionError);
    QFETCH(QString, hoursError);
    TaskForm form(*m_tasks);
    form.setProjectId(QStringLiteral("p1"));
    QCOMPARE(form.titleError(), QStringLiteral("Title is required"));  // from the start
    form.setTitle(title);
    // The guard keeps the description untouched for -1. Calling the setter with an empty string
    // would be a different case, the one "emptied description" covers.
    if (descriptionLength >= 0)
        form.setDescription(QString(descriptionLength, QLatin1Char('d')));
    form.setEstimatedHoursText(hours);
    QCOMPARE(form.titleError(), titleError);
    QCOMPARE(form.descriptionError(), descriptionError);
    QCOMPARE(form.estimatedHoursError(), hoursError);
}

void TestProjectTabs::estimatedHours_data()
{
    QTest::addColumn<QString>("text");
    // Row values must have exactly the column's type, so the expected hours are spelled out as
    // std::optional<qint64> even where a plain number would read better.
    QTest::addColumn<std::optional<qint64>>("hours");
    QTest::newRow("whole") << "12" << std::optional<qint64>(12);
    QTest::newRow("signed") << "+4" << std::optional<qint64>(4);
    // Parsing keeps the sign and returns -1. Refusing negative hours is left to the form's
    // validation, as the "-1 hours" row above shows.
    QTest::newRow("negative") << "-1" << std::optional<qint64>(-1);
    // The whole text must be an integer: "1.5" isn't cut down to 1, and "1 2" below becomes
    // neither 1 nor 12.
    QTest::newRow("fraction") << "1.5" << std::optional<qint64>();
    QTest::newRow("letters") << "ten" << std::optional<qint64>();
    QTest::newRow("empty") << "" << std::optional<qint64>();
    QTest::newRow("blank inside") << "1 2" << std::optional<qint64>();
}

void TestProjectTabs::estimatedHours()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, hours);
    QCOMPARE(parseEstimatedHours(text), hours);
}

void TestProjectTabs::dueDates()
{
    // A picked day is stored as its local midnight and shown with 00:00:00.
    QCOMPARE(dueDateOfDay(QDate(2025, 3, 14)), QStringLiteral("2025-03-14T00:00:00.000"));
    QCOMPARE(dueDateLabel(QStringLiteral("2025-03-14T00:00:00.000")), QStringLiteral("2025-03-14 00:00:00"));

    TaskForm form(*m_tasks);
    QCOMPARE(form.dueDateText(), QStringLiteral("Select a date"));
    // Counted from today, because the range of days that can be picked moves with the current
    // date. A fixed date would stop working once it had passed.
    const QDate soon = QDate::currentDate().addDays(10);
    form.pickDueDate(soon.year(), soon.month(), soon.day());
    QCOMPARE(form.state().dueDate, std::optional<QString>(dueDateOfDay(soon)));
    QCOMPARE(form.dueDateText(), soon.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
    // pickerMonth counts from zero while pickDueDate takes months from one: for a day in March the
    // form is given 3 and reports 2.
    QCOMPARE(form.pickerMonth(), soon.month() - 1);
    // Outside today .. a year ahead nothing is picked.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QDate tooFar = QDate::currentDate().addDays(366);
    QVERIFY(!form.canPick(yesterday.year(), yesterday.month(), yesterday.day()));
    QVERIFY(!form.canPick(tooFar.year(), tooFar.month(), tooFar.day()));
    // A refused pick must leave the earlier choice alone, so the next line still expects the day
    // ten days ahead and not an empty date.
    form.pickDueDate(tooFar.year(), tooFar.month(), tooFar.day());
    QCOMPARE(form.state().dueDate, std::optional<QString>(dueDateOfDay(soon)));
    form.clearDueDate();
    QVERIFY(!form.state().dueDate);
    QVERIFY(!form.hasDueDate());
}

// The first argument is the employee id and the second the user id. The user id wins when there is
// one, so "7" with "107" stores "107". The same form is used throughout, so each choice must also
// replace the one before.
void TestProjectTabs::assigneeChoice()
{
    TaskForm form(*m_tasks);
    form.chooseAssignee(QStringLiteral("7"), QStringLiteral("107"));
    QCOMPARE(form.state().assigneeId, std::optional<QString>(QStringLiteral("107")));
    form.chooseAssignee(QStringLiteral("8"), QString());  // no user: the employee id
    QCOMPARE(form.state().assigneeId, std::optional<QString>(QStringLiteral("8")));
    form.chooseAssignee(QString(), QString());  // "None"
    QVERIFY(!form.state().assigneeId);
}

void TestProjectTabs::untouchedFormPostsDefaults()
{
    serveProjectDetail(m_fake);
    m_fake.on("POST", kTasks, FakeBackendReply::json(createdTask(), 201));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    // Waiting for the first load makes the count below a firm baseline. Otherwise the first load's
    // own request could later pass for the reload after the submit.
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    const int loads = int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size());

    TaskForm form(*m_tasks);
    form.setProjectId(QStringLiteral("p1"));
    // Links the form to the open project, so that a created task makes this detail reload.
    form.setDetail(holder.data());
    QCOMPARE(form.priority(), QStringLiteral("medium"));
    QCOMPARE(form.status(), QStringLiteral("todo"));
    form.setTitle(QStringLiteral("Pour slab"));
    QSignalSpy created(&form, &TaskForm::created);
    QSignalSpy failed(&form, &TaskForm::failed);
    form.submit();
    QTRY_COMPARE(created.count(), 1);
    QCOMPARE(failed.count(), 0);
    const QList<FakeBackendRequest> posts = m_fake.requestsTo("POST", kTasks);
    QCOMPARE(posts.size(), 1);
    // The comparison is on the dumped text, so it pins the order of the keys too. Fields nobody
    // touched are sent as null and not left out, while priority and status carry the form's
    // defaults.
    QCOMPARE(posts[0].json().dump(),
             std::string(R"({"title":"Pour slab","description":null,"projectId":"p1","priority":"medium","status":"todo",)"
                         R"("dueDate":null,"estimatedHours":null,"assigneeId":null})"));
    // The form is empty again and the detail reloads.
    QCOMPARE(form.state(), TaskFormState{QStringLiteral("p1")});
    QTRY_VERIFY(int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size()) > loads);

    // Every value set, in the body's order.
    form.setTitle(QStringLiteral("Order steel"));
    // Setting an empty description counts as touching it: the body below carries "" where the
    // untouched form sent null.
    form.setDescription(QString());
    form.setPriority(QStringLiteral("high"));
    form.setStatus(QStringLiteral("blocked"));
    form.setEstimatedHoursText(QStringLiteral("6"));
    form.chooseAssignee(QStringLiteral("7"), QStringLiteral("107"));
    form.submit();
    // The spy keeps counting across both submits, so the second success is count 2, and last()
    // picks the second body.
    QTRY_COMPARE(created.count(), 2);
    QCOMPARE(m_fake.requestsTo("POST", kTasks).last().json().dump(),
             std::string(R"({"title":"Order steel","description":"","projectId":"p1","priority":"high","status":"blocked",)"
                         R"("dueDate":null,"estimatedHours":6,"assigneeId":"107"})"));
}

// The title "ab" is one character short of the minimum, which is enough to block the whole submit.
void TestProjectTabs::invalidFormSendsNothing()
{
    TaskForm form(*m_tasks);
    form.setProjectId(QStringLiteral("p1"));
    form.setTitle(QStringLiteral("ab"));
    QSignalSpy failed(&form, &TaskForm::failed);
    form.submit();
    // Checked without waiting, so the signal has to be emitted before submit() returns.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed[0][0].toString(), QStringLiteral("Please fix all validation errors"));
    QVERIFY(!form.creating());
    // Gives a request sent by mistake time to reach the backend. Without the pause the empty list
    // would prove nothing.
    QTest::qWait(50);
    QVERIFY(m_fake.requestsTo("POST", kTasks).isEmpty());
}

void TestProjectTabs::failedSubmitKeepsValuesAndRetrySucceeds()
{
    // Queued replies are used up first, in order, and the standing reply from on() answers after
    // that. The three submits therefore meet a 500, an empty 201 and a success.
    m_fake.enqueue("POST", kTasks, FakeBackendReply::error(500, QStringLiteral("Board is full")));
    m_fake.enqueue("POST", kTasks, FakeBackendReply::empty(201));  // no body: "Failed to create task"
    m_fake.on("POST", kTasks, FakeBackendReply::json(createdTask(), 201));
    TaskForm form(*m_tasks);
    form.setProjectId(QStringLiteral("p1"));
    form.setTitle(QStringLiteral("Pour slab"));
    form.setEstimatedHoursText(QStringLiteral("3"));
    QSignalSpy created(&form, &TaskForm::created);
    QSignalSpy failed(&form, &TaskForm::failed);

    form.submit();
    QTRY_COMPARE(failed.count(), 1);
    // Only the prefix and the server's own words are pinned, which leaves the text between them
    // free to change.
    QVERIFY2(failed[0][0].toString().startsWith(QStringLiteral("Error creating task: ")), qPrintable(failed[0][0].toString()));
    QVERIFY(failed[0][0].toString().contains(QStringLiteral("Board is full")));
    QCOMPARE(form.title(), QStringLiteral("Pour slab"));
    QCOMPARE(form.estimatedHoursText(), QStringLiteral("3"));
    // creating() must be false again after a failure, or the retry below would be ignored like a
    // double press.
    QVERIFY(!form.creating());

    form.submit();
    QTRY_COMPARE(failed.count(), 2);
    QCOMPARE(failed[1][0].toString(), QStringLiteral("Error creating task: Failed to create task"));

    form.submit();
    QTRY_COMPARE(created.count(), 1);
    // The failure count is still 2, so the successful retry reported no error of its own.
    QCOMPARE(failed.count(), 2);
    QCOMPARE(m_fake.requestsTo("POST", kTasks).size(), 3);
}

void TestProjectTabs::doublePressCreatesOneTask()
{
    // The delay of 300 ms keeps the first request under way while the other two presses arrive.
    m_fake.on("POST", kTasks, FakeBackendReply::json(createdTask(), 201).after(300));
    TaskForm form(*m_tasks);
    form.setProjectId(QStringLiteral("p1"));
    form.setTitle(QStringLiteral("Pour slab"));
    QSignalSpy created(&form, &TaskForm::created);
    form.submit();
    // The flag is already set when submit() returns. A second press in the same turn of the event
    // loop relies on that.
    QVERIFY(form.creating());
    form.submit();
    form.submit();
    QTRY_COMPARE(created.count(), 1);
    QVERIFY(!form.creating());
    // Leaves time for a late second request to show up before the count is taken.
    QTest::qWait(100);
    QCOMPARE(m_fake.requestsTo("POST", kTasks).size(), 1);
}

// A raw pointer lets the test delete the form in the middle of a submit. No signal can come from a
// deleted form, so the outcome is read from the requests the backend received.
void TestProjectTabs::formGoneDuringCreation()
{
    serveProjectDetail(m_fake);
    m_fake.on("POST", kTasks, FakeBackendReply::json(createdTask(), 201).after(200));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    const int loads = int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size());
    auto* form = new TaskForm(*m_tasks);
    form->setProjectId(QStringLiteral("p1"));
    form->setDetail(holder.data());
    form->setTitle(QStringLiteral("Pour slab"));
    form->submit();
    // The event loop hasn't run since submit(), so the form dies before any reply can be handled.
    // The rest of the creation must not touch the form and has to reach the holder, which is still
    // alive, some other way.
    delete form;  // the sheet was closed meanwhile
    // The task still lands and the project still reloads.
    QTRY_COMPARE(m_fake.requestsTo("POST", kTasks).size(), 1);
    QTRY_VERIFY(int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size()) > loads);
}

void TestProjectTabs::addMemberPostsEmployeeAndRole()
{
    serveProjectDetail(m_fake);
    const QString members = QStringLiteral("/api/v1/projects/projects/p1/members");
    m_fake.on("POST", members, FakeBackendReply::json(Json::parse(R"({"data":{"id":"m3","projectId":"p1","userId":"u7"}})"), 201));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    // The longer list is put in place only after the first load. Set earlier, it would give three
    // members from the start and the wait below would pass before anything was added.
    m_fake.on("GET", members, FakeBackendReply::json(listEnvelope(Json::parse(R"([
        {"id":"m1","projectId":"p1","userId":"u1","roleName":"Lead"},
        {"id":"m2","projectId":"p1","userId":"u2","roleName":"Engineer"},
        {"id":"m3","projectId":"p1","userId":"u7","roleName":"CONTRIBUTOR"}])"))));
    QSignalSpy failed(holder.data(), &ProjectDetailHolder::actionFailed);
    holder->addMember(QStringLiteral("7"), ProjectTeamView::defaultRole());
    QTRY_COMPARE(holder->memberCount(), 3);
    const QList<FakeBackendRequest> posts = m_fake.requestsTo("POST", members);
    QCOMPARE(posts.size(), 1);
    // The body names the employee and not a user, and it shows that defaultRole() is
    // "CONTRIBUTOR".
    QCOMPARE(posts[0].json().dump(), std::string(R"({"employeeId":"7","role":"CONTRIBUTOR"})"));
    QCOMPARE(failed.count(), 0);

    // A refused member is reported in words; the list stays.
    m_fake.on("POST", members, FakeBackendReply::error(409, QStringLiteral("Already a member")));
    holder->addMember(QStringLiteral("7"), QStringLiteral("OWNER"));
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(failed[0][0].toString().startsWith(QStringLiteral("Error adding member: ")));
    QVERIFY(failed[0][0].toString().contains(QStringLiteral("Already a member")));
    QCOMPARE(holder->memberCount(), 3);
}

// Holders for one project id share its loaded detail. The request counts are the evidence: two
// screens, one GET for the project and one for its tasks.
void TestProjectTabs::twoScreensShareOneLoad()
{
    serveProjectDetail(m_fake);
    const QString project = QStringLiteral("/api/v1/projects/p1");
    QScopedPointer<ProjectDetailHolder> first(detailHolder(nullptr));
    QScopedPointer<ProjectDetailHolder> second(detailHolder(nullptr));
    first->setProjectId(QStringLiteral("p1"));
    second->setProjectId(QStringLiteral("p1"));
    QCOMPARE(second->view(), ProjectLoad::Loading);
    QTRY_COMPARE(first->view(), ProjectLoad::Data);
    // No wait here: once the first holder has its data, the second must have it too.
    QCOMPARE(second->view(), ProjectLoad::Data);
    QCOMPARE(m_fake.requestsTo("GET", project).size(), 1);
    QCOMPARE(m_fake.requestsTo("GET", kTasks).size(), 1);

    // One screen's reload reaches the other.
    m_fake.on("GET", project, FakeBackendReply::json(Json::parse(R"({"data":{"id":"p1","title":"Alpha Tower II","projectTypeId":"t1"}})")));
    first->refresh();
    // Only the first holder was refreshed, so the new title can reach the second only through the
    // shared detail.
    QTRY_COMPARE(second->title(), QStringLiteral("Alpha Tower II"));
    QCOMPARE(m_fake.requestsTo("GET", project).size(), 2);

    // A third screen arriving later sees the loaded detail without loading.
    QScopedPointer<ProjectDetailHolder> third(detailHolder(nullptr));
    third->setProjectId(QStringLiteral("p1"));
    // Checked straight after setProjectId, so a late holder must show the data at once, without
    // passing through Loading.
    QCOMPARE(third->view(), ProjectLoad::Data);
    QCOMPARE(m_fake.requestsTo("GET", project).size(), 2);

    // Once every screen is gone, the next one loads afresh.
    first.reset();
    second.reset();
    third.reset();
    QScopedPointer<ProjectDetailHolder> later(detailHolder(nullptr));
    later->setProjectId(QStringLiteral("p1"));
    QCOMPARE(later->view(), ProjectLoad::Loading);
    QTRY_COMPARE(later->view(), ProjectLoad::Data);
    // The third request overall: the first load, the refresh and this fresh load.
    QCOMPARE(m_fake.requestsTo("GET", project).size(), 3);
}

// The pill is the priority in capitals, or "NORMAL" when there is none. The tone knows high,
// medium and low in any letter case and treats the rest as Other.
void TestProjectTabs::taskRows_data()
{
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<QString>>("priority");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<ProjectPriority::Tone>("tone");
    using S = std::optional<QString>;
    QTest::newRow("completed") << S(QStringLiteral("completed")) << S(QStringLiteral("high")) << true << "HIGH" << ProjectPriority::High;
    QTest::newRow("COMPLETED") << S(QStringLiteral("COMPLETED")) << S(QStringLiteral("Low")) << true << "LOW" << ProjectPriority::Low;
    QTest::newRow("CoMpLeTeD") << S(QStringLiteral("CoMpLeTeD")) << S(QStringLiteral("medium")) << true << "MEDIUM" << ProjectPriority::Medium;
    // Only the word "completed", in any letter case, marks a task as completed. "done" doesn't.
    QTest::newRow("done") << S(QStringLiteral("done")) << S() << false << "NORMAL" << ProjectPriority::Other;
    // An unknown priority keeps its own word in the pill and loses only the tone.
    QTest::newRow("in_progress") << S(QStringLiteral("in_progress")) << S(QStringLiteral("urgent")) << false << "URGENT"
                                 << ProjectPriority::Other;
    QTest::newRow("todo") << S(QStringLiteral("todo")) << S() << false << "NORMAL" << ProjectPriority::Other;
    QTest::newRow("none") << S() << S() << false << "NORMAL" << ProjectPriority::Other;
}

void TestProjectTabs::taskRows()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<QString>, priority);
    QFETCH(bool, completed);
    QFETCH(QString, pill);
    QFETCH(ProjectPriority::Tone, tone);
    const ProjectTaskRow row = ProjectTasksView::taskRow(task(status, priority));
    QCOMPARE(row.completed, completed);
    QCOMPARE(row.priority, pill);
    QCOMPARE(row.priorityTone, tone);
    QCOMPARE(row.due, QStringLiteral("No due date"));
    QCOMPARE(row.hasDescription, false);
}

void TestProjectTabs::memberRows()
{
    // With nothing set, the initial and the role fall back to placeholders while the name stays
    // empty. The date's placeholder still follows the "Joined " prefix, which gives "Joined Date
    // unknown".
    ProjectMemberDto bare;
    const ProjectMemberRow empty = ProjectTeamView::memberRow(bare);
    QCOMPARE(empty.initial, QStringLiteral("?"));
    QCOMPARE(empty.name, QString());
    QCOMPARE(empty.role, QStringLiteral("Member"));
    QCOMPARE(empty.joined, QStringLiteral("Joined Date unknown"));
    ProjectMemberDto lead;
    lead.userId = QStringLiteral("ursula");
    lead.roleName = QStringLiteral("Lead");
    lead.joinedAt = QStringLiteral("2025-01-02");
    const ProjectMemberRow row = ProjectTeamView::memberRow(lead);
    // Only the user id is set as a name source, so the initial is the first letter of "ursula" in
    // capitals.
    QCOMPARE(row.initial, QStringLiteral("U"));
    QCOMPARE(row.role, QStringLiteral("Lead"));
    QCOMPARE(row.joined, QStringLiteral("Joined 2025-01-02"));
}

void TestProjectTabs::overview()
{
    // A budget of zero is a real amount and shows as "$0.00". Only a missing one reads "Not set".
    QCOMPARE(ProjectOverviewView::budgetText(0.0), QStringLiteral("$0.00"));
    QCOMPARE(ProjectOverviewView::budgetText(1500.0), QStringLiteral("$1500.00"));
    QCOMPARE(ProjectOverviewView::budgetText(std::nullopt), QStringLiteral("Not set"));

    serveProjectDetail(m_fake);
    // Replaces the project reply that serveProjectDetail set up, so it must come after that call.
    // The values are edge cases: active and archived at once, an empty description and an empty
    // source.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":
        {"id":"p1","title":"beta works","description":"","projectTypeId":"t1","startsAt":"2025-03-14T22:30:00Z",
         "isActive":true,"isArchived":true,"externalSource":""}})")));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    ProjectOverviewView view;
    QSignalSpy changed(&view, &ProjectTabView::changed);
    // The view is attached while the project is still loading, so it has to follow the holder to
    // its data by itself.
    view.setDetail(holder.data());
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    QVERIFY(changed.count() >= 2);
    QCOMPARE(view.initial(), QStringLiteral("B"));
    QCOMPARE(view.statusWord(), QStringLiteral("Archived"));
    // Archived wins over active when both flags are set.
    QCOMPARE(view.status(), ProjectStatus::Archived);
    QCOMPARE(view.summary(), QStringLiteral("Add a concise narrative so everyone understands scope and success criteria."));
    QCOMPARE(view.about(), QStringLiteral("No description provided yet. Add a quick summary to align the team."));
    const QList<ProjectOverviewChip> chips = view.chips();
    QCOMPARE(chips.size(), 1);
    // An empty source still makes a chip, with only its label. An empty description, in contrast,
    // is treated as missing and gets the two prompts above.
    QCOMPARE(chips[0].text, QStringLiteral("Source: "));
    QVERIFY(chips[0].source);
    QStringList values;
    for (const ProjectOverviewTile& tile : view.tiles())
        values << tile.value;
    // The start tile keeps the day as written in the reply. 22:30 UTC is already the 15th in zones
    // two hours ahead, so converting to local time would make this depend on the machine.
    QCOMPARE(values, (QStringList{QStringLiteral("2025-03-14"), QStringLiteral("Not set"), QStringLiteral("Not set"),
                                  QStringLiteral("Not set"), QStringLiteral("Not set"), QStringLiteral("N/A")}));
}

// Each change is a piece of JSON, starting with its own comma, that is appended to the project
// object. A key such as "title" then appears twice and the later value counts. The expected names
// are in alphabetical order, and the list comparison depends on order.
void TestProjectTabs::overviewSignalsOnlyWhatChanged_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing") << QByteArray() << QStringList{};
    // The new title still starts with "A", so the initial must stay silent. The next row changes
    // it to "B" and expects both signals.
    QTest::newRow("title") << QByteArray(R"(,"title":"Alpha Tower II")") << QStringList{"titleChanged"};
    QTest::newRow("title and initial") << QByteArray(R"(,"title":"beta works")")
                                       << QStringList{"initialChanged", "titleChanged"};
    QTest::newRow("archived") << QByteArray(R"(,"isArchived":true)") << QStringList{"statusChanged", "statusWordChanged"};
    QTest::newRow("description") << QByteArray(R"(,"description":"Ten floors")") << QStringList{"aboutChanged", "summaryChanged"};
    QTest::newRow("budget") << QByteArray(R"(,"budget":2000)") << QStringList{"tilesChanged"};
    QTest::newRow("reference") << QByteArray(R"(,"externalId":"X-1")") << QStringList{"chipsChanged"};
}

void TestProjectTabs::overviewSignalsOnlyWhatChanged()
{
    QFETCH(QByteArray, change);
    QFETCH(QStringList, expected);
    serveProjectDetail(m_fake);
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    ProjectOverviewView view;
    view.setDetail(holder.data());
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);

    const QMetaObject* meta = view.metaObject();
    // Starts after the base class's properties to look only at those the overview adds. None may
    // use the general changed() as its notify signal, as that one fires even when the property's
    // value is the same.
    for (int i = ProjectTabView::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        QVERIFY2(meta->property(i).notifySignal().name() != "changed", meta->property(i).name());
    // Attached only after the first load, so the signals from filling the view don't count.
    const PropertySignals spies(view, nullptr, ProjectTabView::staticMetaObject.propertyCount());
    QSignalSpy changed(&view, &ProjectTabView::changed);
    // Apart from the appended change, this must give the same view as the serveProjectDetail
    // project. Any other difference would emit signals and break the "nothing" row.
    const QByteArray body = QByteArray(R"({"data":{"id":"p1","title":"Alpha Tower","description":"Office tower by the harbour",
        "projectTypeId":"t1","currentStageName":"Design","startsAt":"2025-03-05T09:00:00Z","budget":1500,"isActive":true)")
        + change + "}}";
    m_fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::raw(200, body, "application/json"));
    holder->refresh();
    // Waits for the reload to begin before waiting for its end. Otherwise the second wait could
    // pass before the reload had even started.
    QTRY_VERIFY(holder->reloading());
    QTRY_VERIFY(!holder->reloading());

    // A property may signal at most once per refresh, even when it does change.
    QVERIFY(spies.most() <= 1);
    const QStringList emitted = spies.emitted();
    QCOMPARE(emitted, expected);
    // The general signal still fires during a refresh, even in the "nothing" row where no property
    // signal is allowed.
    QVERIFY(changed.count() >= 2);
}

// Runs the tests with a core application and no GUI. The event loop is still needed for the
// network replies and the waits.
QTEST_GUILESS_MAIN(TestProjectTabs)
#include "test_project_tabs.moc"
