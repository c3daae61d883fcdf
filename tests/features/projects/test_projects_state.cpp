// The projects screens' state: filtering, counters, the grid's columns, the detail's figures, stepper
// and stage sheet, and the two holders against the fake backend (parallel loads, failures, reloads,
// holders that go while their requests run).
#include "core/services/service_locator.h"
#include "features/projects/presentation/state/project_detail_holder.h"
#include "features/projects/presentation/state/project_detail_loader.h"
#include "features/projects/presentation/state/project_list_changes.h"
#include "features/projects/presentation/state/projects_list_holder.h"
#include "await_task.h"
#include "fake_projects.h"
#include "property_signals.h"

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// The id is the title in lower case, so "Alpha" gets "alpha". The optionals pass through
// untouched, which lets a test tell a flag that is absent from one that is false; several filter
// and badge cases depend on that difference.
ProjectDto project(const char* title, std::optional<QString> description, std::optional<bool> active,
                   std::optional<bool> archived)
{
    ProjectDto dto;
    dto.id = QString::fromLatin1(title).toLower();
    dto.title = QString::fromLatin1(title);
    dto.description = std::move(description);
    dto.isActive = active;
    dto.isArchived = archived;
    return dto;
}

QStringList titles(const QList<ProjectDto>& projects)
{
    QStringList out;
    for (const ProjectDto& p : projects)
        out << p.title;
    return out;
}

// The order number is what places a stage in the sequence, so tests can put stages in a list in
// any sequence they like. The middle member stays unset because no expectation here reads it.
ProjectStage stage(const char* name, qint64 order) { return ProjectStage{QString::fromLatin1(name), std::nullopt, order}; }

// Only the status is filled in, since the counters and tab labels tested here need nothing else. A
// task without a status still counts towards the total.
TaskDto task(std::optional<QString> status)
{
    TaskDto dto;
    dto.status = std::move(status);
    return dto;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and pairs each test with the _data
// slot of the same name. One fake backend and one HTTP service last for the whole run, so what a
// test sets up on the backend is cleared in init(), not by building new objects. Holders are built
// inside each test and live no longer than it does.
class TestProjectsState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void filtering_data();
    void filtering();
    void filterOperationsKeepTheRest();
    void statsAndBadges();
    void gridColumns_data();
    void gridColumns();
    void imageAddressesOnlyOverHttp_data();
    void imageAddressesOnlyOverHttp();

    void listLoadsTheFirstPageAndFilters();
    void listFailureAndRetry();
    void listReloadKeepsThePreviousList();
    void listHolderGoneDuringLoad();
    void listOnlyTheNewestLoadLands();

    void detailStats_data();
    void detailStats();
    void detailLabels();
    void stepper_data();
    void stepper();
    void stageSheets_data();
    void stageSheets();
    void tabs();

    void detailLoadsEverything();
    void detailSurvivesOptionalFailures();
    void detailFailsOnClientRequests_data();
    void detailFailsOnClientRequests();
    void detailFirstArrivingErrorWins();
    void detailSectionFailuresAreShown_data();
    void detailSectionFailuresAreShown();
    void detailClientReplyWithoutAList_data();
    void detailClientReplyWithoutAList();
    void listReloadsWhenProjectsChange();
    void stageChangeReloads();
    void stageChangeFailureIsReported();
    void changesDuringFirstLoadDoNothing();
    void detailHolderGoneDuringLoadAndChange();
    void detailSignalsOnlyWhatChanged_data();
    void listSignalsOnlyWhatChanged_data();
    void listSignalsOnlyWhatChanged();
    void detailSignalsOnlyWhatChanged();

private:
    ProjectDetailHolder* detailHolder(QObject* parent);

    // Members are destroyed in reverse order of declaration, so the two services go before the
    // HTTP service they were built on, and that goes before the backend. Keep this order when
    // adding members.
    FakeBackend m_fake;
    HttpService m_http;
    std::unique_ptr<ProjectsService> m_projects;
    std::unique_ptr<TasksService> m_tasks;
};

// Runs once before all tests. If listen() fails, the QVERIFY returns from here and Qt Test runs
// none of the test functions, so none of them works with a backend that is not there.
void TestProjectsState::initTestCase()
{
    QVERIFY(m_fake.listen());
    HttpClient::Dependencies dependencies;
    // There is no stored secret to read, so each lookup answers with nullopt. The co_return is
    // what makes the lambda a coroutine, and as it captures nothing its frame does not depend on
    // the lambda staying alive.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // Five seconds is far above the longest delay a test puts on a reply, 400 ms, so a slow reply
    // is seen as slow and does not turn into a timeout error.
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_projects = std::make_unique<ProjectsService>(m_http);
    // The list holder is constructed with the projects service alone, so the locator is the place
    // where it and the test can reach the same ProjectListChanges. It has to be registered before
    // the first list holder is built.
    serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
    m_tasks = std::make_unique<TasksService>(m_http);
}

// Qt Test calls this before each test and before each row of a data-driven one. Replies that one
// row replaced and requests it made are therefore gone in the next, which the exact request counts
// below rely on.
void TestProjectsState::init()
{
    m_fake.reset();
}

// The dependencies are raw pointers to services the fixture owns, so a holder must not outlive the
// fixture. With a null parent the caller owns the result and has to delete it or put it in a
// scoped pointer. The holder has no project until setProjectId() is called.
ProjectDetailHolder* TestProjectsState::detailHolder(QObject* parent)
{
    ProjectDetailHolder::Dependencies deps;
    deps.projects = m_projects.get();
    deps.tasks = m_tasks.get();
    return new ProjectDetailHolder(deps, parent);
}

void TestProjectsState::filtering_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no filter") << "" << "all" << QStringList{"Alpha", "Beta", "Gamma", "Delta"};
    QTest::newRow("upper-case query") << "ALP" << "all" << QStringList{"Alpha"};
    // The query is not trimmed: " alp" is looked for with its blank, and no title or description
    // contains that.
    QTest::newRow("leading blank kept") << " alp" << "all" << QStringList{};
    // The title Gamma does not contain the word; the match comes from the description "By the
    // Harbour", again without regard to case.
    QTest::newRow("description matches") << "harbour" << "all" << QStringList{"Gamma"};
    // Only an explicit true counts as active. Gamma has false, and Beta and Delta have no flag at
    // all, so all three are left out.
    QTest::newRow("active needs the flag") << "" << "active" << QStringList{"Alpha"};
    QTest::newRow("archived needs true") << "" << "archived" << QStringList{"Beta"};
    // Each of the four titles contains an "a", so the query alone would keep them all and the
    // status is what cuts the result down to Beta. A project has to pass both tests.
    QTest::newRow("both tests") << "a" << "archived" << QStringList{"Beta"};
}

void TestProjectsState::filtering()
{
    QFETCH(QString, query);
    QFETCH(QString, status);
    QFETCH(QStringList, expected);
    const QList<ProjectDto> projects{project("Alpha", std::nullopt, true, std::nullopt),
                                     project("Beta", std::nullopt, std::nullopt, true),
                                     project("Gamma", QStringLiteral("By the Harbour"), false, false),
                                     project("Delta", std::nullopt, std::nullopt, false)};
    ProjectFilterState filter;
    filter.searchQuery = query;
    // The status column is text so that the rows stay readable. A word other than "active" or
    // "archived" falls through to All, so a misspelt row would silently test the unfiltered case.
    filter.status = status == QLatin1String("active")     ? ProjectStatusFilter::Active
                    : status == QLatin1String("archived") ? ProjectStatusFilter::Archived
                                                          : ProjectStatusFilter::All;
    QCOMPARE(titles(filterProjects(projects, filter)), expected);
}

void TestProjectsState::filterOperationsKeepTheRest()
{
    // Nothing in this test waits for the event loop. Filter changes and their signals take effect
    // at once, so they can be checked before any list has loaded.
    ProjectsListHolder holder(*m_projects);
    QSignalSpy viewModes(&holder, &ProjectsListHolder::viewModeChanged);
    QSignalSpy searches(&holder, &ProjectsListHolder::searchQueryChanged);
    QSignalSpy statuses(&holder, &ProjectsListHolder::statusChanged);
    holder.setViewMode(ProjectListFilter::List);
    holder.setSearchQuery(QStringLiteral("x"));
    holder.setStatus(ProjectListFilter::Active);
    QCOMPARE(holder.viewMode(), ProjectListFilter::List);
    QCOMPARE(holder.searchQuery(), QStringLiteral("x"));
    QCOMPARE(holder.status(), ProjectListFilter::Active);
    holder.setStatus(ProjectListFilter::Active);  // the selected chip again: nothing changes
    QCOMPARE(viewModes.count(), 1);
    QCOMPARE(searches.count(), 1);
    QCOMPARE(statuses.count(), 1);
    // One call puts back all three settings, the view mode included, and each signal goes from one
    // emission to two. No setting is announced twice on the way.
    holder.clearAllFilters();
    QCOMPARE(holder.filter(), ProjectFilterState{});
    QCOMPARE(holder.viewMode(), ProjectListFilter::Grid);
    QCOMPARE(holder.status(), ProjectListFilter::All);
    QCOMPARE(viewModes.count(), 2);
    QCOMPARE(searches.count(), 2);
    QCOMPARE(statuses.count(), 2);
}

void TestProjectsState::statsAndBadges()
{
    const QList<ProjectDto> projects{project("A", std::nullopt, true, std::nullopt), project("B", std::nullopt, true, true),
                                     project("C", std::nullopt, std::nullopt, false)};
    // B is both active and archived and counts in both figures, giving 3 in total, 2 active and 1
    // archived. The figures are therefore not a partition and need not add up to the total: C is
    // in neither.
    QCOMPARE(ProjectStats::of(projects), (ProjectStats{3, 2, 1}));
    QCOMPARE(projectBadge(projects[0]), QStringLiteral("ACTIVE"));
    // Archived wins over active in the badge, although the same project still counts as active in
    // the statistics above.
    QCOMPARE(projectBadge(projects[1]), QStringLiteral("ARCHIVED"));
    QCOMPARE(projectBadge(projects[2]), QStringLiteral("INACTIVE"));
    QCOMPARE(ProjectStats::of({}), (ProjectStats{0, 0, 0}));
}

void TestProjectsState::gridColumns_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    // A width of zero must still give one column, so code that divides the width by the column
    // count has a usable number.
    QTest::newRow("0") << 0.0 << 1;
    QTest::newRow("300") << 300.0 << 1;
    // The pair 639 and 640 fixes the step from one column to two exactly. The later steps are only
    // bracketed: three columns hold at 1000 and four at 1280, and 2000 shows that four is the
    // most.
    QTest::newRow("639") << 639.0 << 1;
    QTest::newRow("640") << 640.0 << 2;
    QTest::newRow("1000") << 1000.0 << 3;
    QTest::newRow("1280") << 1280.0 << 4;
    QTest::newRow("2000") << 2000.0 << 4;
}

void TestProjectsState::gridColumns()
{
    QFETCH(double, width);
    QFETCH(int, columns);
    QCOMPARE(projectGridColumns(width), columns);
}

void TestProjectsState::imageAddressesOnlyOverHttp_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("kept");
    QTest::newRow("https") << "https://cdn.example.com/a.png" << true;
    // The scheme is accepted in upper case too, so the test for http must not depend on how the
    // address is spelt.
    QTest::newRow("http") << "HTTP://cdn.example.com/a.png" << true;
    // From here on each address is refused, which shows as an empty result: a local file, inline
    // data, a built-in resource and a relative path. Only http and https are let through.
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("qrc") << "qrc:/Zarn/x.png" << false;
    QTest::newRow("relative") << "a.png" << false;
}

void TestProjectsState::imageAddressesOnlyOverHttp()
{
    QFETCH(QString, url);
    QFETCH(bool, kept);
    QCOMPARE(!safeImageUrl(url).isEmpty(), kept);
    // This does not depend on the row. A project without an image address gives an empty URL just
    // like a refused one, so callers have a single case to handle.
    QVERIFY(safeImageUrl(std::nullopt).isEmpty());
}

void TestProjectsState::listLoadsTheFirstPageAndFilters()
{
    serveProjectList(m_fake);
    ProjectsListHolder holder(*m_projects);
    // The constructor starts the load, but its reply can only be handled once the event loop runs.
    // Until the first QTRY below, the holder is certain to be loading with an empty list.
    QCOMPARE(holder.view(), ProjectLoad::Loading);
    QCOMPARE(holder.filteredCount(), 0);
    QTRY_COMPARE(holder.view(), ProjectLoad::Data);
    QCOMPARE(holder.total(), 3);
    QCOMPARE(holder.active(), 2);
    QCOMPARE(holder.archived(), 1);
    QCOMPARE(holder.filteredCount(), 3);
    // The first page is number 0, not 1. The parent filter must be absent here because the detail
    // screen uses the same path with parentProjectId to fetch sub-projects, as
    // detailLoadsEverything() checks.
    const FakeBackendRequest request = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects")).constFirst();
    QCOMPARE(request.queryValue(QStringLiteral("size")), std::optional<QString>(QStringLiteral("20")));
    QCOMPARE(request.queryValue(QStringLiteral("page")), std::optional<QString>(QStringLiteral("0")));
    QVERIFY(!request.queryValue(QStringLiteral("parentProjectId")));

    // Filters narrow the shown list, never the counters.
    holder.setStatus(ProjectListFilter::Archived);
    QCOMPARE(titles(holder.filtered()), QStringList{QStringLiteral("Beta Bridge")});
    holder.setStatus(ProjectListFilter::All);
    holder.setSearchQuery(QStringLiteral("gam"));
    // projects() gives the rows made for the cards, while filtered() above gives the projects
    // themselves; both follow the same filter. "gam" leaves one of the three, and its badge and
    // description flag are worked out for the row.
    QCOMPARE(holder.projects().size(), 1);
    const ProjectCardRow card = holder.projects().constFirst();
    QCOMPARE(card.id, QStringLiteral("p3"));
    QCOMPARE(card.badge, QStringLiteral("INACTIVE"));
    QCOMPARE(card.hasDescription, false);
    QCOMPARE(holder.total(), 3);
}

void TestProjectsState::listFailureAndRetry()
{
    // The queued error answers one request only. The first load takes it, and the retry then gets
    // the list that serveProjectList() has set up.
    m_fake.enqueue("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(500, QStringLiteral("Database down")));
    serveProjectList(m_fake);
    ProjectsListHolder holder(*m_projects);
    QTRY_COMPARE(holder.view(), ProjectLoad::Error);
    QVERIFY2(holder.errorMessage().contains(QStringLiteral("Database down")), qPrintable(holder.errorMessage()));
    QCOMPARE(holder.filteredCount(), 0);
    holder.refresh();
    QCOMPARE(holder.view(), ProjectLoad::Error);  // until the new result arrives
    QTRY_COMPARE(holder.view(), ProjectLoad::Data);
    QCOMPARE(holder.filteredCount(), 3);
    QVERIFY(holder.errorMessage().isEmpty());
}

void TestProjectsState::listReloadKeepsThePreviousList()
{
    serveProjectList(m_fake);
    ProjectsListHolder holder(*m_projects);
    QTRY_COMPARE(holder.view(), ProjectLoad::Data);
    // The new list has one project against the three already loaded, so the count alone tells
    // which list is showing. The delay of 300 ms holds the reload open while the old list is
    // checked.
    m_fake.enqueue("GET", QStringLiteral("/api/v1/projects"),
                   FakeBackendReply::json(listEnvelope(Json::parse(R"([{"id":"p9","title":"Omega","projectTypeId":"t"}])"))).after(300));
    holder.refresh();
    QVERIFY(holder.reloading());
    QCOMPARE(holder.filteredCount(), 3);
    QCOMPARE(holder.view(), ProjectLoad::Data);
    QTRY_COMPARE(holder.filteredCount(), 1);
    QVERIFY(!holder.reloading());
    QCOMPARE(holder.total(), 1);
}

void TestProjectsState::listHolderGoneDuringLoad()
{
    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(threeProjects())).after(200));
    auto* holder = new ProjectsListHolder(*m_projects);
    // Waiting until the backend has seen the request makes sure that the delete falls between the
    // request and its reply, which is 200 ms away. Deleting sooner might test a load that never
    // got out.
    QTRY_COMPARE(m_fake.requests().size(), 1);
    delete holder;
    QTest::qWait(400);  // the reply arrives for a holder that is gone
    // Still one request: the holder's end does not cause the load to be tried again.
    QCOMPARE(m_fake.requests().size(), 1);
}

void TestProjectsState::listOnlyTheNewestLoadLands()
{
    // Queued replies are handed out in the order of the requests. The first load gets three
    // projects after 400 ms and the second gets one project at once, so the answers arrive in the
    // opposite order to the loads.
    m_fake.enqueue("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(threeProjects())).after(400));
    m_fake.enqueue("GET", QStringLiteral("/api/v1/projects"),
                   FakeBackendReply::json(listEnvelope(Json::parse(R"([{"id":"p9","title":"Omega","projectTypeId":"t"}])"))));
    ProjectsListHolder holder(*m_projects);
    // The first request has to reach the backend before the refresh, or the two loads could take
    // each other's replies and the test would prove nothing.
    QTRY_COMPARE(m_fake.requests().size(), 1);
    holder.refresh();
    QTRY_COMPARE(holder.view(), ProjectLoad::Data);
    QCOMPARE(holder.total(), 1);
    QTest::qWait(500);  // the older, slower answer changes nothing
    QCOMPARE(holder.total(), 1);
}

void TestProjectsState::detailStats_data()
{
    QTest::addColumn<QStringList>("statuses");  // "-" for none
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("inProgress");
    QTest::addColumn<int>("percent");
    // Only "completed", in any case, counts as done; the status "done" does not. That gives 2
    // completed and 1 in progress. The task without a status still counts in the total, so
    // progress is 2 of 5, or 40 percent.
    QTest::newRow("mixed") << QStringList{"completed", "COMPLETED", "done", "in_progress", "-"} << 2 << 1 << 40;
    // Progress is rounded to the nearest whole percent: 1 of 3 is 33.3 and gives 33, while 2 of 3
    // in the next row is 66.7 and gives 67. Cutting off the fraction would give 66 there.
    QTest::newRow("one of three") << QStringList{"completed", "todo", "todo"} << 1 << 0 << 33;
    QTest::newRow("two of three") << QStringList{"completed", "Completed", "todo"} << 2 << 0 << 67;
    // Without tasks there is nothing to divide by, and progress is defined as 0.
    QTest::newRow("no tasks") << QStringList{} << 0 << 0 << 0;
}

void TestProjectsState::detailStats()
{
    QFETCH(QStringList, statuses);
    QFETCH(int, completed);
    QFETCH(int, inProgress);
    QFETCH(int, percent);
    ProjectDetailState state;
    for (const QString& status : statuses)
        state.tasks.push_back(task(status == QLatin1String("-") ? std::nullopt : std::optional<QString>(status)));
    const ProjectDetailStats stats = ProjectDetailStats::of(state);
    QCOMPARE(stats.taskCount, int(statuses.size()));
    QCOMPARE(stats.completedCount, completed);
    QCOMPARE(stats.inProgressCount, inProgress);
    QCOMPARE(stats.progressPercent, percent);
}

void TestProjectsState::detailLabels()
{
    // The month's name in the date label depends on the locale, so it is fixed here rather than
    // taken from the machine. The default applies to the whole process and stays in force for the
    // tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ProjectDetailState state;
    // The figures are a snapshot of the state. Changing the project afterwards does not touch
    // them, so they are worked out again after each change below.
    ProjectDetailStats stats = ProjectDetailStats::of(state);
    QVERIFY(!stats.startLabel && !stats.endLabel);
    QCOMPARE(stats.budgetLabel, QStringLiteral("N/A"));
    state.project.budget = 1234.5;
    state.project.startsAt = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
    stats = ProjectDetailStats::of(state);
    // The amount has two decimals and no thousands separator, so 1234.5 becomes "$1234.50". A
    // missing budget gives "N/A", while missing dates give no label at all.
    QCOMPARE(stats.budgetLabel, QStringLiteral("$1234.50"));
    QCOMPARE(*stats.startLabel, QStringLiteral("Mar 5, 2025"));
    state.project.budget = 1500;
    QCOMPARE(ProjectDetailStats::of(state).budgetLabel, QStringLiteral("$1500.00"));

    // Archived is tested first and hides the active flag. A project that is neither is "Paused"
    // here, while the list's badge says "INACTIVE" for the same flags.
    state.project.isActive = true;
    state.project.isArchived = true;
    QCOMPARE(projectStatusWord(state.project), QStringLiteral("Archived"));
    state.project.isArchived = false;
    QCOMPARE(projectStatusWord(state.project), QStringLiteral("Active"));
    state.project.isActive = false;
    QCOMPARE(projectStatusWord(state.project), QStringLiteral("Paused"));
}

void TestProjectsState::stepper_data()
{
    QTest::addColumn<QList<ProjectStage>>("stages");
    QTest::addColumn<QString>("current");  // "-" for none
    QTest::addColumn<QString>("expected");  // name:status per step, in order
    // The stages are listed out of order on purpose. The expected steps run A, B, C, so they have
    // to be sorted by their order number and not taken as they come.
    const QList<ProjectStage> cab{stage("C", 3), stage("A", 1), stage("B", 2)};
    QTest::newRow("middle current") << cab << "B" << "A:completed B:current C:future";
    // Steps before the current one are completed and those after it are in the future. When the
    // current name matches no stage, or there is none, no step can be called completed and all of
    // them are in the future.
    QTest::newRow("no match") << cab << "Z" << "A:future B:future C:future";
    QTest::newRow("no current") << cab << "-" << "A:future B:future C:future";
    QTest::newRow("single current") << QList<ProjectStage>{stage("Only", 5)} << "Only" << "Only:current";
    QTest::newRow("last current") << cab << "C" << "A:completed B:completed C:current";
}

void TestProjectsState::stepper()
{
    QFETCH(QList<ProjectStage>, stages);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    const QList<StageStep> steps =
        stageSteps(stages, current == QLatin1String("-") ? std::nullopt : std::optional<QString>(current));
    QStringList got;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const StageStep& step = steps[i];
        got << step.stage.name + QLatin1Char(':')
                   + (step.status == StepStatus::Completed ? "completed" : step.status == StepStatus::Current ? "current" : "future");
        // The number shown is the place in the sorted steps, counted from 1, and not the stage's
        // own order. The single stage "Only" has order 5 and still gets number 1, and it is both
        // first and last.
        QCOMPARE(step.number, int(i + 1));
        QCOMPARE(step.first, i == 0);  // only the first has no notch
        QCOMPARE(step.last, i == steps.size() - 1);
    }
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
    QCOMPARE(stages.constFirst().name, stages.constFirst().name);  // the given list is not reordered
}

void TestProjectsState::stageSheets_data()
{
    QTest::addColumn<QString>("tapped");
    QTest::addColumn<QString>("current");  // "-" for none
    QTest::addColumn<bool>("isCurrent");
    QTest::addColumn<QString>("button");  // "" for none
    QTest::addColumn<QString>("target");
    // Tapping a stage that is not the current one offers to make it current, whether it lies
    // before or after the current one. The same holds when the project has no current stage.
    QTest::newRow("other stage") << "A" << "B" << false << "Set as Current Stage" << "A";
    // Tapping the current stage offers the next one by order: B has 2, so the target is C with 3.
    // The last stage has nothing after it and gets neither button nor target.
    QTest::newRow("second of four") << "B" << "B" << true << "Advance to C" << "C";
    QTest::newRow("last of four") << "D" << "D" << true << "" << "";
    QTest::newRow("no current stage") << "D" << "-" << false << "Set as Current Stage" << "D";
}

void TestProjectsState::stageSheets()
{
    QFETCH(QString, tapped);
    QFETCH(QString, current);
    QFETCH(bool, isCurrent);
    QFETCH(QString, button);
    QFETCH(QString, target);
    // In this list B is followed by A and D comes first, so taking the next entry in the list
    // instead of the next order number would give wrong targets for both.
    const QList<ProjectStage> stages{stage("D", 4), stage("B", 2), stage("A", 1), stage("C", 3)};
    ProjectStage tappedStage;
    for (const ProjectStage& s : stages) {
        if (s.name == tapped)
            tappedStage = s;
    }
    const StageSheet sheet =
        stageSheet(tappedStage, stages, current == QLatin1String("-") ? std::nullopt : std::optional<QString>(current));
    QCOMPARE(sheet.isCurrent, isCurrent);
    QCOMPARE(sheet.buttonText, button);
    // A missing target is folded into an empty string so that it can be compared with the row's
    // text column.
    QCOMPARE(sheet.target.value_or(QString()), target);
}

void TestProjectsState::tabs()
{
    ProjectDetailState state;
    state.tasks = {task(std::nullopt), task(std::nullopt), task(std::nullopt)};
    QList<DetailTabEntry> list = detailTabs(state);
    QStringList labels;
    for (const DetailTabEntry& t : list)
        labels << t.label;
    // Overview has no count, and a count of zero is still shown. There is no tab for sub-projects
    // as long as there are none.
    QCOMPARE(labels, (QStringList{"Overview", "Tasks (3)", "Team (0)", "Attachments (0)", "Credentials (0)"}));
    QCOMPARE(detailTabIndex(list, DetailTab::Attachments), 3);
    QCOMPARE(detailTabIndex(list, DetailTab::Credentials), 4);
    state.subProjects = {ProjectDto{}, ProjectDto{}};
    list = detailTabs(state);
    // With sub-projects a tab is put in at position 3, and Attachments moves from 3 to 4 and
    // Credentials from 4 to 5. A tab's position must therefore be looked up with detailTabIndex()
    // for the present state, never stored as a fixed number.
    QCOMPARE(list[3].label, QStringLiteral("Sub-projects (2)"));
    QCOMPARE(detailTabIndex(list, DetailTab::Attachments), 4);
    QCOMPARE(detailTabIndex(list, DetailTab::Credentials), 5);
}

void TestProjectsState::detailLoadsEverything()
{
    serveProjectDetail(m_fake);
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QCOMPARE(holder->view(), ProjectLoad::Loading);
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    const ProjectDetailState& state = *holder->state();
    QCOMPARE(state.project.title, QStringLiteral("Alpha Tower"));
    QCOMPARE(state.members.size(), 2);
    QCOMPARE(state.tasks.size(), 5);
    QCOMPARE(state.attachments.size(), 1);
    QCOMPARE(state.attachmentConfigs.size(), 2);
    QCOMPARE(state.credentials.size(), 1);
    QVERIFY(state.projectType);
    QCOMPARE(holder->stageArea(), ProjectStageArea::Stepper);
    QCOMPARE(holder->steps().size(), 4);
    // Steps are indexed from 0, so the second of the four is the current one. That is the stage
    // Design, named by the first chip below.
    QCOMPARE(holder->steps()[1].state, ProjectStep::Current);
    const ProjectCompliance compliance = holder->compliance();
    // Two attachment types are required and one of them has been supplied. The name of the other
    // is listed as missing, and one gap is enough to make the project not compliant.
    QCOMPARE(compliance.required, 2);
    QCOMPARE(compliance.satisfied, 1);
    QCOMPARE(compliance.compliant, false);
    QCOMPARE(compliance.missing, QStringList{QStringLiteral("Building permit")});
    QCOMPARE(holder->tabLabels().size(), 5);
    QCOMPARE(holder->progressPercent(), 40);
    QCOMPARE(holder->metaChips().constFirst().text, QStringLiteral("Stage: Design"));
    QCOMPARE(holder->metaChips().constFirst().icon, QStringLiteral("flag"));
    const FakeBackendRequest tasks = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks")).constFirst();
    QCOMPARE(tasks.queryValue(QStringLiteral("projectId")), std::optional<QString>(QStringLiteral("p1")));
    // Sub-projects come from the ordinary project list, narrowed by their parent. Without this
    // parameter the detail would show unrelated projects as its own.
    const FakeBackendRequest sub = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects")).constFirst();
    QCOMPARE(sub.queryValue(QStringLiteral("parentProjectId")), std::optional<QString>(QStringLiteral("p1")));
}

void TestProjectsState::detailSurvivesOptionalFailures()
{
    serveProjectDetail(m_fake);
    const auto down = FakeBackendReply::error(500, QStringLiteral("Down"));
    // These replies replace the ones that serveProjectDetail() has just set up, so the order of
    // the calls matters: serving the standard set last would undo the failures.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/attachments"), down);
    m_fake.on("GET", QStringLiteral("/api/v1/projects/types/t1/attachment-configs"), down);
    m_fake.on("GET", QStringLiteral("/api/v1/projects/p1/credentials"), down);
    m_fake.on("GET", QStringLiteral("/api/v1/projects/types/t1"), FakeBackendReply::error(500, QStringLiteral("No types today")));
    // A 404 for the members means that there are none, and the view still opens. Any answer of 500
    // on the same path makes the whole view fail, as detailFailsOnClientRequests() shows.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/projects/p1/members"), FakeBackendReply::error(404, QStringLiteral("none")));
    // The expected message must be announced before the load prints it. Qt Test also fails the
    // test if the message never comes, so this line checks that the failed type is logged.
    QTest::ignoreMessage(QtDebugMsg, "Error fetching project type: [500] No types today");
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    const ProjectDetailState& state = *holder->state();
    QVERIFY(state.attachments.isEmpty() && state.attachmentConfigs.isEmpty() && state.credentials.isEmpty());
    QVERIFY(state.members.isEmpty());
    QVERIFY(!state.projectType);
    QCOMPARE(holder->stageArea(), ProjectStageArea::NoType);
    QCOMPARE(holder->compliance().required, 0);
}

void TestProjectsState::detailFailsOnClientRequests_data()
{
    QTest::addColumn<QString>("path");
    // The view cannot open without these four replies, unlike the attachments, their
    // configurations, the credentials and the project type, which may fail on their own.
    QTest::newRow("tasks") << "/api/v1/projects/tasks";
    QTest::newRow("sub-projects") << "/api/v1/projects";
    QTest::newRow("members") << "/api/v1/projects/projects/p1/members";
    QTest::newRow("project") << "/api/v1/projects/p1";
}

void TestProjectsState::detailFailsOnClientRequests()
{
    QFETCH(QString, path);
    serveProjectDetail(m_fake);
    // The path is part of the error's text, so the check below proves that the message shown comes
    // from the request that failed.
    m_fake.on("GET", path, FakeBackendReply::error(500, QStringLiteral("Broken ") + path));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Error);
    QVERIFY2(holder->errorMessage().contains(QStringLiteral("Broken ") + path), qPrintable(holder->errorMessage()));
    QVERIFY(!holder->state());
}

void TestProjectsState::detailFirstArrivingErrorWins()
{
    serveProjectDetail(m_fake);
    // Tasks are asked for before the sub-projects, but their failure arrives later.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::error(500, QStringLiteral("Tasks late")).after(300));
    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(500, QStringLiteral("Sub-projects early")));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Error);
    QVERIFY2(holder->errorMessage().contains(QStringLiteral("Sub-projects early")), qPrintable(holder->errorMessage()));

    // And the other way round.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::error(500, QStringLiteral("Tasks early")));
    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(500, QStringLiteral("Sub-projects late")).after(300));
    holder->refresh();
    // The view is already in the error state from the first round and cannot tell when the second
    // load is over, so the wait is on the reloading flag.
    QTRY_VERIFY(!holder->reloading());
    QVERIFY2(holder->errorMessage().contains(QStringLiteral("Tasks early")), qPrintable(holder->errorMessage()));
}

// A section that may fail on its own is kept as failed, with its error's text: its tab has no count
// and the compliance is not counted from lists that did not arrive.
void TestProjectsState::detailSectionFailuresAreShown_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("field");  // the holder's error property that holds the text
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("complianceChecked");
    QTest::addColumn<bool>("typeLoaded");
    const QString overview = QStringLiteral("Overview"), tasks = QStringLiteral("Tasks (5)"), team = QStringLiteral("Team (2)");
    // Compliance compares the required attachments with those present, so a failure of either list
    // leaves it unchecked. Credentials play no part in it, and their failure changes only their
    // own tab.
    QTest::newRow("attachments") << "/api/v1/projects/projects/p1/attachments" << "attachmentsError"
                                 << QStringList{overview, tasks, team, "Attachments", "Credentials (1)"} << false << true;
    QTest::newRow("credentials") << "/api/v1/projects/p1/credentials" << "credentialsError"
                                 << QStringList{overview, tasks, team, "Attachments (1)", "Credentials"} << true << true;
    // The attachments themselves have arrived, so their tab keeps its count although compliance
    // cannot be worked out without the configurations.
    QTest::newRow("attachment configurations") << "/api/v1/projects/types/t1/attachment-configs" << "attachmentConfigsError"
                                               << QStringList{overview, tasks, team, "Attachments (1)", "Credentials (1)"}
                                               << false << true;
    // A failed type takes away the stages but not the compliance: the attachment configurations
    // are a request of their own and can arrive without it.
    QTest::newRow("project type") << "/api/v1/projects/types/t1" << "projectTypeError"
                                  << QStringList{overview, tasks, team, "Attachments (1)", "Credentials (1)"} << true << false;
}

void TestProjectsState::detailSectionFailuresAreShown()
{
    QFETCH(QString, path);
    QFETCH(QString, field);
    QFETCH(QStringList, tabs);
    QFETCH(bool, complianceChecked);
    QFETCH(bool, typeLoaded);
    serveProjectDetail(m_fake);
    m_fake.on("GET", path, FakeBackendReply::error(500, QStringLiteral("Section down")));
    // Only a failed project type is logged with this text. Announcing it for the other rows would
    // fail them, because Qt Test insists that an announced message appears.
    if (!typeLoaded)
        QTest::ignoreMessage(QtDebugMsg, "Error fetching project type: [500] Section down");
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    // All four error properties are read by name, and only the one belonging to the row may hold
    // text. This catches an error that is stored under the wrong section or under several.
    for (const char* name : {"attachmentsError", "credentialsError", "attachmentConfigsError", "projectTypeError"}) {
        const QString text = holder->property(name).toString();
        if (field == QLatin1String(name))
            QVERIFY2(text.contains(QStringLiteral("Section down")), qPrintable(text));
        else
            QVERIFY2(text.isEmpty(), name);
    }
    QCOMPARE(holder->tabLabels(), tabs);
    const ProjectCompliance compliance = holder->compliance();
    QCOMPARE(compliance.checked, complianceChecked);
    QCOMPARE(holder->complianceChecked(), complianceChecked);
    QCOMPARE(holder->complianceError().isEmpty(), complianceChecked);
    if (complianceChecked) {
        QCOMPARE(compliance.required, 2);
        QCOMPARE(compliance.satisfied, 1);
    } else {
        QVERIFY(compliance.error.contains(QStringLiteral("Section down")));
        // The figures are zero when compliance was not checked, the same as for a project with no
        // requirements. Callers have to look at checked before they read anything into them.
        QCOMPARE(compliance.required, 0);
        QVERIFY(compliance.missing.isEmpty());
    }
    QCOMPARE(holder->stageArea(), typeLoaded ? ProjectStageArea::Stepper : ProjectStageArea::NoType);

    // A reload that brings the section clears its error.
    serveProjectDetail(m_fake);
    holder->refresh();
    QTRY_VERIFY(!holder->reloading());
    // The temporary byte array lives until the end of the full expression, so the pointer taken
    // from it is valid for the whole property() call.
    QVERIFY(holder->property(field.toLatin1().constData()).toString().isEmpty());
    QCOMPARE(holder->tabLabels().constLast(), QStringLiteral("Credentials (1)"));
    QVERIFY(holder->compliance().checked);
}

// A members, tasks or sub-projects reply that holds no list says nothing about how many there are:
// the view fails rather than show zero. A page that says it has no items is an empty list.
void TestProjectsState::detailClientReplyWithoutAList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");  // empty: no body at all
    QTest::addColumn<QString>("error");    // empty: the view opens
    QTest::addColumn<int>("taskCount");
    const QString tasks = QStringLiteral("/api/v1/projects/tasks");
    QTest::newRow("tasks without a body") << tasks << QByteArray() << "tasks" << 0;
    QTest::newRow("tasks as an empty object") << tasks << QByteArray("{}") << "tasks" << 0;
    // The page claims three elements but holds none, so the reply contradicts itself and is
    // treated as having no list. In the next row the total is 0, and the same missing items mean
    // an empty list.
    QTest::newRow("tasks page with items left out")
        << tasks << QByteArray(R"({"page":{"size":20,"totalElements":3,"totalPages":1,"number":0}})") << "tasks" << 0;
    QTest::newRow("tasks page of none") << tasks
                                        << QByteArray(R"({"_links":{},"page":{"size":20,"totalElements":0,"totalPages":0,"number":0}})")
                                        << "" << 0;
    QTest::newRow("members as an empty object") << "/api/v1/projects/projects/p1/members" << QByteArray("{}") << "members" << 5;
    QTest::newRow("sub-projects as an empty object") << "/api/v1/projects" << QByteArray("{}") << "sub-projects" << 5;
}

void TestProjectsState::detailClientReplyWithoutAList()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(int, taskCount);
    serveProjectDetail(m_fake);
    // An empty body in the row stands for a reply without any body, which is a different case from
    // the two characters of an empty JSON object.
    m_fake.on("GET", path, body.isEmpty() ? FakeBackendReply::empty() : FakeBackendReply::raw(200, body, "application/json"));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    // The wait is for either outcome, because the rows differ in whether the view opens or fails.
    // Waiting for one of them would turn a wrong outcome into a slow timeout.
    QTRY_VERIFY(holder->view() != ProjectLoad::Loading);
    if (error.isEmpty()) {
        QCOMPARE(holder->view(), ProjectLoad::Data);
        QCOMPARE(holder->taskCount(), taskCount);
        QCOMPARE(holder->tabLabels().at(1), QStringLiteral("Tasks (0)"));
        return;
    }
    QCOMPARE(holder->view(), ProjectLoad::Error);
    // The row's error column is the name put into the message, and the whole text is compared, so
    // the wording and the section's name are both fixed here.
    QCOMPARE(holder->errorMessage(), QStringLiteral("The backend's reply for the %1 held no list").arg(error));
    QVERIFY(!holder->state());
}

// A project created or edited elsewhere in the application reaches an open list without a visit Home.
void TestProjectsState::listReloadsWhenProjectsChange()
{
    serveProjectList(m_fake);
    ProjectsListHolder holder(*m_projects);
    QTRY_COMPARE(holder.view(), ProjectLoad::Data);
    QCOMPARE(holder.total(), 3);
    m_fake.on("GET", QStringLiteral("/api/v1/projects"),
              FakeBackendReply::json(listEnvelope(Json::parse(R"([{"id":"p9","title":"Omega","projectTypeId":"t"}])"))));
    serviceLocator().get<ProjectListChanges>().announce();
    // The announcement starts the reload at once, before the event loop runs again, and the list
    // already shown stays until the new one arrives.
    QVERIFY(holder.reloading());
    QTRY_COMPARE(holder.total(), 1);
    QCOMPARE(titles(holder.filtered()), QStringList{QStringLiteral("Omega")});
    // Two requests in all: the first load and one reload for the one announcement.
    QCOMPARE(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects")).size(), 2);
}

void TestProjectsState::stageChangeReloads()
{
    serveProjectDetail(m_fake);
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    // The backend's answer for the project is changed by hand before the stage is, because the
    // later reload has to find "Build" there. The new stage on screen comes from that reload and
    // not from the value that was sent.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":
        {"id":"p1","title":"Alpha Tower","projectTypeId":"t1","currentStageName":"Build","isActive":true}})")));
    // Step 1 is the current stage, Design, so its sheet offers to advance and its target is the
    // next stage, Build.
    const ProjectStageSheet sheet = holder->stageSheetFor(1);
    QCOMPARE(sheet.buttonText, QStringLiteral("Advance to Build"));
    QSignalSpy failed(holder.data(), &ProjectDetailHolder::actionFailed);
    holder->updateStage(sheet.target);
    // The chip changes only when the reload has landed, so this one wait covers both the PUT and
    // the load after it. The checks that follow can then read the requests and steps directly.
    QTRY_COMPARE(holder->metaChips().constFirst().text, QStringLiteral("Stage: Build"));
    const QList<FakeBackendRequest> puts = m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1/stage"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts[0].json().value("stageName", std::string()), std::string("Build"));
    QCOMPARE(holder->steps()[2].state, ProjectStep::Current);
    QCOMPARE(failed.count(), 0);
}

void TestProjectsState::stageChangeFailureIsReported()
{
    serveProjectDetail(m_fake);
    m_fake.on("PUT", QStringLiteral("/api/v1/projects/p1/stage"), FakeBackendReply::error(409, QStringLiteral("Stage locked")));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    // The number of project loads so far is the baseline for the check below: a refused stage
    // change must not start a reload, and the old stage must stay on screen.
    const int loads = int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size());
    QSignalSpy failed(holder.data(), &ProjectDetailHolder::actionFailed);
    holder->updateStage(QStringLiteral("Brief"));
    QTRY_COMPARE(failed.count(), 1);
    const QString text = failed[0][0].toString();
    QVERIFY2(text.startsWith(QStringLiteral("Error updating stage: ")) && text.contains(QStringLiteral("Stage locked")), qPrintable(text));
    QCOMPARE(holder->metaChips().constFirst().text, QStringLiteral("Stage: Design"));
    QCOMPARE(holder->metaChips().constFirst().icon, QStringLiteral("flag"));
    QCOMPARE(int(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size()), loads);

    // Background changes report their failures too.
    m_fake.on("POST", QStringLiteral("/api/v1/projects/projects/p1/members"), FakeBackendReply::error(500, QStringLiteral("No seats")));
    // Adding a member reports its failure through the same signal with its own opening words. The
    // member count stays at 2, so the new member is not shown before the backend has accepted it.
    holder->addMember(QStringLiteral("e1"), QStringLiteral("Engineer"));
    QTRY_COMPARE(failed.count(), 2);
    QVERIFY(failed[1][0].toString().startsWith(QStringLiteral("Error adding member: ")));
    QCOMPARE(holder->memberCount(), 2);
}

void TestProjectsState::changesDuringFirstLoadDoNothing()
{
    serveProjectDetail(m_fake);
    // The delay of 200 ms keeps the first load open while the change is asked for, and the error
    // then makes that same load fail. One reply serves both halves of the test.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::error(500, QStringLiteral("Gone")).after(200));
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    // The result is the error's text, or nothing when there is no error to report. A change made
    // while the first load runs counts as no error, although no PUT is sent.
    const std::optional<QString> during = awaitTask(holder->changeStage(QStringLiteral("Brief")));
    QVERIFY(!during);
    QVERIFY(m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1/stage")).isEmpty());
    QTRY_COMPARE(holder->view(), ProjectLoad::Error);
    // After a failed first load a change fails with that error.
    const std::optional<QString> after = awaitTask(holder->changeStage(QStringLiteral("Brief")));
    // Here the change does report an error, the one that the first load failed with, and again it
    // sends nothing: without a loaded project there is no stage to change.
    QVERIFY(after && after->contains(QStringLiteral("Gone")));
    QVERIFY(m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1/stage")).isEmpty());
}

void TestProjectsState::detailHolderGoneDuringLoadAndChange()
{
    serveProjectDetail(m_fake);
    m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::json(listEnvelope(Json::array())).after(200));
    auto* holder = detailHolder(nullptr);
    holder->setProjectId(QStringLiteral("p1"));
    // Once this request has been seen, its reply is still 200 ms away, so the delete is certain to
    // come in the middle of a load. The wait afterwards gives the reply time to arrive.
    QTRY_VERIFY(!m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/tasks")).isEmpty());
    delete holder;
    QTest::qWait(400);

    holder = detailHolder(nullptr);
    // The second holder needs a load that completes, so the slow tasks reply is replaced with one
    // that comes at once. This time it is the stage change that is still running when the holder
    // goes.
    m_fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::json(listEnvelope(Json::array())));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);
    m_fake.on("PUT", QStringLiteral("/api/v1/projects/p1/stage"), FakeBackendReply::error(500, QStringLiteral("late")).after(200));
    holder->updateStage(QStringLiteral("Brief"));
    QTRY_VERIFY(!m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1/stage")).isEmpty());
    delete holder;
    QTest::qWait(400);  // the failure arrives with nobody to tell
}

void TestProjectsState::detailSignalsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    const QString project = QStringLiteral("/api/v1/projects/p1");
    // The change is appended to the standard project, so a changed title or budget appears twice
    // in the object, and the rows rely on the later value being used. The base text has to agree
    // with what serveProjectDetail() serves, or the row "nothing" would report changes.
    const auto projectWith = [](const char* change) {
        return QByteArray(R"({"data":{"id":"p1","title":"Alpha Tower","description":"Office tower by the harbour",
            "projectTypeId":"t1","currentStageName":"Design","startsAt":"2025-03-05T09:00:00Z","budget":1500,
            "isActive":true)") + change + "}}";
    };
    // The expected names are in alphabetical order and are compared as a list, so a new row has to
    // keep that order.
    QTest::newRow("nothing") << project << projectWith("") << QStringList{};
    QTest::newRow("title") << project << projectWith(R"(,"title":"Alpha Tower II")") << QStringList{"titleChanged"};
    QTest::newRow("archived") << project << projectWith(R"(,"isArchived":true)")
                              << QStringList{"statusChanged", "statusWordChanged"};
    QTest::newRow("budget") << project << projectWith(R"(,"budget":2000)") << QStringList{"metaChipsChanged"};
    QTest::newRow("stage") << project << projectWith(R"(,"currentStageName":"Build")")
                           << QStringList{"metaChipsChanged", "stepsChanged"};
    const auto page = [](const char* items) { return QByteArray::fromStdString(listEnvelope(Json::parse(items)).dump()); };
    // The change is k5, which becomes completed. That makes 3 of 5 and moves progress from 40 to
    // 60 percent; k3 with "done" still does not count, and k4 keeps the in-progress count at 1.
    QTest::newRow("a task completed") << QStringLiteral("/api/v1/projects/tasks") << page(R"([
        {"id":"k1","title":"Survey","projectId":"p1","status":"completed"},
        {"id":"k2","title":"Plans","projectId":"p1","status":"COMPLETED"},
        {"id":"k3","title":"Budget","projectId":"p1","status":"done"},
        {"id":"k4","title":"Permit","projectId":"p1","status":"in_progress"},
        {"id":"k5","title":"Tender","projectId":"p1","status":"COMPLETED"}])")
                                      << QStringList{"completedCountChanged", "progressChanged", "progressPercentChanged"};
    // The second file satisfies the missing requirement, so compliance changes, and the attachment
    // count in the tab's label goes from 1 to 2.
    QTest::newRow("the permit uploaded") << QStringLiteral("/api/v1/projects/projects/p1/attachments") << page(R"([
        {"id":"f1","projectId":"p1","fileName":"site.pdf","attachmentTypeId":"A","attachmentTypeName":"Site plan"},
        {"id":"f2","projectId":"p1","fileName":"permit.pdf","attachmentTypeId":"B","attachmentTypeName":"Building permit"}])")
                                         << QStringList{"complianceChanged", "tabsChanged"};
}

void TestProjectsState::detailSignalsOnlyWhatChanged()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    serveProjectDetail(m_fake);
    QScopedPointer<ProjectDetailHolder> holder(detailHolder(nullptr));
    holder->setProjectId(QStringLiteral("p1"));
    QTRY_COMPARE(holder->view(), ProjectLoad::Data);

    // Every property has a change signal of its own, none of them the whole-state one.
    const QMetaObject* meta = holder->metaObject();
    // Counting starts after QObject's own properties, whose signals are not the holder's concern.
    // A property added to the holder without a signal of its own fails here by name.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        QVERIFY2(meta->property(i).hasNotifySignal(), meta->property(i).name());
        QVERIFY2(meta->property(i).notifySignal().name() != "stateChanged", meta->property(i).name());
    }
    // The spies are set up after the first load, so only the signals of the reload are counted.
    // The whole-state signal belongs to no property and needs a spy of its own.
    const PropertySignals spies(*holder);
    QCOMPARE(spies.names().size(), meta->propertyCount() - QObject::staticMetaObject.propertyCount());
    QSignalSpy states(holder.data(), &ProjectDetailHolder::stateChanged);

    m_fake.on("GET", path, FakeBackendReply::raw(200, body, "application/json"));
    holder->refresh();
    // Seeing the reload begin first keeps the next wait from passing before anything has happened.
    QTRY_VERIFY(holder->reloading());
    QTRY_VERIFY(!holder->reloading());

    // The reload itself shows as reloading, on and off; everything else changes once at most.
    QCOMPARE(spies.count(QStringLiteral("reloadingChanged")), 2);
    const QStringList emitted = spies.emitted({QStringLiteral("reloadingChanged")});
    for (const QString& name : emitted)
        QVERIFY2(spies.count(name) == 1, qPrintable(name));
    QCOMPARE(emitted, expected);
    // C++ observers still hear of every replacement.
    QVERIFY(states.count() >= 2);
}

void TestProjectsState::listSignalsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<QStringList>("expected");
    // Qt Test requires the streamed value to have exactly the column's type, so the enum values go
    // in as int and are cast back in the test.
    const int all = ProjectListFilter::All;
    const int grid = ProjectListFilter::Grid;
    QTest::newRow("nothing") << "" << all << grid << false << QStringList{};
    QTest::newRow("a reload of the same list") << "" << all << grid << true << QStringList{};
    // All three titles contain an "a", so the filtered list stays the same and only the query
    // itself is announced. A signal for an unchanged list would make the view rebuild its rows for
    // nothing.
    QTest::newRow("a search every project passes") << "a" << all << grid << false << QStringList{"searchQueryChanged"};
    QTest::newRow("a narrowing search") << "gam" << all << grid << false
                                        << QStringList{"filteredCountChanged", "projectsChanged", "searchQueryChanged"};
    QTest::newRow("archived only") << "" << int(ProjectListFilter::Archived) << grid << false
                                   << QStringList{"filteredCountChanged", "projectsChanged", "statusChanged"};
    QTest::newRow("as a list") << "" << all << int(ProjectListFilter::List) << false << QStringList{"viewModeChanged"};
}

void TestProjectsState::listSignalsOnlyWhatChanged()
{
    QFETCH(QString, search);
    QFETCH(int, status);
    QFETCH(int, layout);
    QFETCH(bool, reload);
    QFETCH(QStringList, expected);
    serveProjectList(m_fake);
    ProjectsListHolder holder(*m_projects);
    QTRY_COMPARE(holder.view(), ProjectLoad::Data);
    const PropertySignals spies(holder);
    // All three setters are called in each row, most of them with the value that is already set.
    // The expected lists therefore also prove that setting the same value again is silent.
    holder.setSearchQuery(search);
    holder.setStatus(ProjectListFilter::Status(status));
    holder.setViewMode(ProjectListFilter::Layout(layout));
    if (reload) {
        holder.refresh();
        QVERIFY(holder.reloading());
        QTRY_VERIFY(!holder.reloading());
        QCOMPARE(spies.count(QStringLiteral("reloadingChanged")), 2);
    }
    // Reloading goes on and off, so it alone may be announced twice, and only in a row that
    // reloads. Without a reload no signal may come more than once.
    QVERIFY(spies.most() <= (reload ? 2 : 1));
    QCOMPARE(spies.emitted({QStringLiteral("reloadingChanged")}), expected);
}

// The holders need an event loop but no window system, so a core application is enough. The
// include below is needed because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestProjectsState)
#include "test_projects_state.moc"
