// The project forms and the attachments and credentials tabs against the fake backend: the edit
// form's validation, body and update (its loaded category kept), the creation wizard's steps and
// submission (a failure, a retry, a double press), uploads and validations with their failures, and
// the credential card's masked password and copy (never logged).
#include "features/projects/presentation/state/project_attachments_tab.h"
#include "features/projects/presentation/state/project_choice_list.h"
#include "features/projects/presentation/state/project_creation_wizard.h"
#include "features/projects/presentation/state/project_credentials_tab.h"
#include "features/projects/presentation/state/project_detail_holder.h"
#include "features/projects/presentation/state/project_edit_form.h"
#include "features/projects/presentation/state/project_files_logic.h"
#include "features/projects/presentation/state/projects_list_holder.h"
#include "features/projects/data/repositories/projects_repository_impl.h"
#include "await_task.h"
#include "core/services/service_locator.h"
#include "fake_clipboard.h"
#include "fake_file_picker.h"
#include "fake_projects.h"
#include "log_capture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "features/projects/presentation/state/project_list_changes.h"

using namespace zarn;
using namespace zarn::test;

// Runs the project forms, the wizard and the tabs through the real services and HTTP client
// against a backend in the same process, then reads the requests it recorded. Replies set with
// on() stay in force, while one given to enqueue() answers a single request first, which is how a
// failure is followed by a working retry. Backend, services, picker and clipboard are shared by
// all tests and cleared by init(). Forms and tabs work on a loaded detail holder, which reloads
// after a successful change. Replies need the event loop, so results are waited for.
class TestProjectForms : public QObject {
    Q_OBJECT

    FakeBackend m_fake;
    // Declared before the services built on it, so it is destroyed after them.
    HttpService m_http;
    // Created in initTestCase(), after m_http has been given the address on which the backend
    // listens.
    std::unique_ptr<ProjectsService> m_projects;
    std::unique_ptr<TasksService> m_tasks;
    // Plays the file dialog: `answer` is the file chosen, no answer is a cancelled dialog, and a
    // text in `failure` is a dialog that could not be shown.
    FakeFilePicker m_picker;
    // Keeps every text copied, not just the last, so a test can also tell that nothing was written
    // afterwards.
    FakeClipboard m_clipboard;

    ProjectDetailHolder* loadedDetail(QObject* parent);

private Q_SLOTS:
    void initTestCase();
    void init();

    void validation_data();
    void validation();
    void dateTexts();
    void budgetTexts_data();
    void budgetTexts();
    void requirementsAndFiles();

    void editFormKeepsTheLoadedCategory();
    void editFormFailureThenRetry();
    void editFormInvalidSendsNothing();
    void choiceListSearchAndToggle();

    void wizardStepsAndSubmission();
    void wizardFailureThenRetry();
    void wizardDoublePressCreatesOne();
    void successfulChangesReloadTheList_data();
    void successfulChangesReloadTheList();

    void uploadPostsMultipartAndReloads();
    void uploadFailureIsReported();
    void validateFailureIsReported();
    void passwordMaskedCopiedNeverLogged();
};

#ifndef Q_MOC_RUN

namespace {

// p1 as serveProjectDetail serves it, with a category and a credential that has a password.
void serveEditableProject(FakeBackend& fake)
{
    // Comes first because the replies below replace some of those it sets for the same addresses.
    serveProjectDetail(fake);
    // The category c9 is on purpose not one of categories(), so a form that sends it back must
    // have kept it from the project. The start is in UTC and the budget a whole number; both
    // change their written form on the way through the form.
    fake.on("GET", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":
        {"id":"p1","title":"Alpha Tower","description":"Office tower","projectTypeId":"t1","categoryId":"c9",
         "startsAt":"2025-03-05T09:00:00Z","budget":15000,"isActive":true,"avatarUrl":"https://example.org/a.png"}})")));
    // The type is in small letters and the id is a number; the credentials test expects the type
    // to be shown as "LOGIN".
    fake.on("GET", QStringLiteral("/api/v1/projects/p1/credentials"), FakeBackendReply::json(Json::parse(R"({"data":[
        {"id":7,"projectId":"p1","name":"Site portal","type":"login","username":"alpha","password":"abc","url":"https://portal.example"}]})")));
    fake.on("PUT", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::json(Json::parse(R"({"data":{"id":"p1","title":"Alpha Tower"}})")));
}

// Roads has no description, so an entry without one is read as well. The titles matter: the wizard
// asks for types by the title of the category, not by its id.
Json categories()
{
    return Json::parse(R"([{"id":"c1","title":"Buildings","description":"Houses and towers"},{"id":"c2","title":"Roads"}])");
}

// The order counts, since tests select by position: index 1 is Residential, whose id t2 is
// expected in the created project.
Json types()
{
    return Json::parse(R"([{"id":"t1","title":"Office"},{"id":"t2","title":"Residential","description":"Flats"}])");
}

}  // namespace

// Runs once for the class. The backend has to listen before its address can go to the HTTP client,
// and the client has to be set up before requests are made through the services.
void TestProjectForms::initTestCase()
{
    QVERIFY(m_fake.listen());
    HttpClient::Dependencies dependencies;
    // Answers that no secret is stored, so the client runs without a saved sign-in.
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // Five seconds for every kind of timeout, so a reply that never comes ends as an error instead
    // of holding up the run.
    m_http.init(std::move(dependencies), m_fake.baseUrl(), HttpTimeouts::all(std::chrono::seconds(5)));
    m_projects = std::make_unique<ProjectsService>(m_http);
    m_tasks = std::make_unique<TasksService>(m_http);
    // The locator is given this member itself, so the picker that a test prepares is the one the
    // forms find. The same goes for the clipboard.
    serviceLocator().registerInstance<FilePicker>(m_picker);
    serviceLocator().registerInstance<Clipboard>(m_clipboard);
    serviceLocator().registerLazy<ProjectListChanges>([] { return std::make_unique<ProjectListChanges>(); });
}

// Runs before each test and each data row. Tests count requests per address, so the record of an
// earlier one must be gone.
void TestProjectForms::init()
{
    m_fake.reset();
    // Leaves the picker as a dialog that gets cancelled; a test that wants a file has to set the
    // answer itself.
    m_picker.answer.reset();
    m_picker.failure.clear();
    m_clipboard.texts.clear();
}

// Returns a holder for project p1 that belongs to `parent`. Backend replies must be set before the
// call, because loading happens inside it.
ProjectDetailHolder* TestProjectForms::loadedDetail(QObject* parent)
{
    ProjectDetailHolder::Dependencies deps;
    deps.projects = m_projects.get();
    deps.tasks = m_tasks.get();
    auto* holder = new ProjectDetailHolder(deps, parent);
    holder->setProjectId(QStringLiteral("p1"));
    // Turns the event loop for up to five seconds. QVERIFY cannot be used here, as it returns
    // without a value; on a timeout a warning is printed, the holder is returned as it is, and the
    // caller's own checks fail.
    if (!QTest::qWaitFor([&] { return holder->view() == ProjectLoad::Data; }, 5000))
        qWarning("the detail did not load: %s", qPrintable(holder->errorMessage()));
    return holder;
}

// Each limit is tested on both sides, and a row breaks one rule at a time, so the other three
// messages must stay empty.
void TestProjectForms::validation_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("descriptionLength");
    QTest::addColumn<int>("endOffsetDays");  // from the start; 99 = no end date
    QTest::addColumn<double>("budget");
    QTest::addColumn<QStringList>("errors");  // title, description, date, budget

    // An empty message stands for a field without an error.
    const QString ok;
    QTest::newRow("valid") << "Tower" << 0 << 99 << 0.0 << QStringList{ok, ok, ok, ok};
    // Whether a title was given is judged without the surrounding spaces, so this reads as no
    // title, not as one of three characters.
    QTest::newRow("spaces only") << "   " << 0 << 99 << 0.0 << QStringList{"Title is required", ok, ok, ok};
    // The length, by contrast, counts the spaces: two spaces and a letter make three characters,
    // which is enough.
    QTest::newRow("two spaces and a letter") << "  a" << 0 << 99 << 0.0 << QStringList{ok, ok, ok, ok};
    QTest::newRow("two letters") << "ab" << 0 << 99 << 0.0 << QStringList{"Title must be at least 3 characters", ok, ok, ok};
    // One hundred is the last length accepted; the next row adds one letter and gets the message.
    QTest::newRow("100 letters") << QString(100, 'x') << 0 << 99 << 0.0 << QStringList{ok, ok, ok, ok};
    QTest::newRow("101 letters") << QString(101, 'x') << 0 << 99 << 0.0
                                 << QStringList{"Title must not exceed 100 characters", ok, ok, ok};
    QTest::newRow("description 500") << "Tower" << 500 << 99 << 0.0 << QStringList{ok, ok, ok, ok};
    QTest::newRow("description 501") << "Tower" << 501 << 99 << 0.0
                                     << QStringList{ok, "Description must not exceed 500 characters", ok, ok};
    // An end equal to the start is accepted, although the message for the next row says "after".
    QTest::newRow("same day") << "Tower" << 0 << 0 << 0.0 << QStringList{ok, ok, ok, ok};
    QTest::newRow("end before start") << "Tower" << 0 << -1 << 0.0
                                      << QStringList{ok, ok, "End date must be after start date", ok};
    QTest::newRow("negative budget") << "Tower" << 0 << 99 << -5.0
                                     << QStringList{ok, ok, ok, "Budget must be greater than or equal to 0"};
}

// Fills a form state from the row and compares all four messages together, so a rule that sets a
// message on the wrong field is noticed.
void TestProjectForms::validation()
{
    QFETCH(QString, title);
    QFETCH(int, descriptionLength);
    QFETCH(int, endOffsetDays);
    QFETCH(double, budget);
    QFETCH(QStringList, errors);
    ProjectEditFormState state;
    state.title = title;
    // For 0 the description is not set at all, which is how a form looks when nothing was typed.
    if (descriptionLength > 0)
        state.description = QString(descriptionLength, 'd');
    state.startDate = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    // For -1 the end becomes 4 March 2025, the day before the start. The value 99 leaves the end
    // unset instead of putting it 99 days later.
    if (endOffsetDays != 99)
        state.endDate = state.startDate->addDays(endOffsetDays);
    state.budget = budget;
    const ProjectEditFormValidation result = validateProjectEditForm(state);
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    QCOMPARE((QStringList{result.titleError, result.descriptionError, result.dateError, result.budgetError}), errors);
}

// The text for the backend always has three digits of milliseconds, and a "Z" marks UTC. A local
// time has no mark, so the two kinds stay distinguishable in the body.
void TestProjectForms::dateTexts()
{
    const QDateTime local(QDate(2025, 3, 5), QTime(0, 0));
    QCOMPARE(projectIsoText(local), QStringLiteral("2025-03-05T00:00:00.000"));
    QCOMPARE(projectIsoText(QDateTime(QDate(2025, 3, 5), QTime(9, 0, 0, 250), Qt::UTC)), QStringLiteral("2025-03-05T09:00:00.250Z"));
    QCOMPARE(formDateLabel(local), QStringLiteral("05 Mar 2025"));
    QCOMPARE(durationDays(local, local), qint64(0));
    // An end before the start gives a negative number rather than 0.
    QCOMPARE(durationDays(local, local.addDays(-1)), qint64(-1));
    // 36 hours are a day and a half; only full days count, hence 1.
    QCOMPARE(durationDays(local, local.addSecs(36 * 3600)), qint64(1));
}

// Text that is no number becomes 0. A negative number is passed on as typed, and it is the form's
// validation that turns it down.
void TestProjectForms::budgetTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("budget");
    QTest::newRow("decimal") << "12.5" << 12.5;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-5" << -5.0;
}

void TestProjectForms::budgetTexts()
{
    QFETCH(QString, typed);
    QFETCH(double, budget);
    QCOMPARE(budgetFromText(typed), budget);
    // These checks do not depend on the row and simply run with each. A whole number keeps one
    // decimal, and no budget gives an empty field, not "0.0".
    QCOMPARE(budgetFieldText(15000.0), QStringLiteral("15000.0"));
    QCOMPARE(budgetFieldText(12.5), QStringLiteral("12.5"));
    QCOMPARE(budgetFieldText(std::nullopt), QString());
}

// Covers how required attachment types turn into cards, then how a file's status and the type
// names turn into labels and icons.
void TestProjectForms::requirementsAndFiles()
{
    // Three cases: A is required three times, B is required with a count of 0, and C is not
    // required. C gets no card, which is why two are expected.
    const QList<AttachmentConfig> configs{{"A", "Site plan", true, 3, {"pdf"}},
                                          {"B", "Permit", true, 0, {}},
                                          {"C", "Photos", false, 1, {}}};
    Attachment plan;
    plan.id = QStringLiteral("f1");
    plan.attachmentTypeId = QStringLiteral("A");
    // Shares the type A with the first file and differs only in its failed validation.
    Attachment plan2 = plan;
    plan2.validationStatus = QStringLiteral("INVALID");
    const QList<RequirementCard> cards = requirementCards({plan, plan2}, configs);
    QCOMPARE(cards.size(), 2);
    // Both files count towards A, the invalid one included: 2 of 3.
    QCOMPARE(cards[0].subtitle, QStringLiteral("Missing (2/3 required)"));
    QVERIFY(!cards[0].met);
    // With a count of 0 the requirement is met without any file, so the card reads 0/0.
    QCOMPARE(cards[1].subtitle, QStringLiteral("Requirement met (0/0)"));

    // This file has neither a name nor a validation status, so the card falls back to a fixed
    // title and to Pending.
    QCOMPARE(fileCard(plan).title, QStringLiteral("Unknown File"));
    QCOMPARE(fileCard(plan).status, FileStatus::Pending);
    QCOMPARE(fileCard(plan2).statusTip, QStringLiteral("Validation failed"));
    Attachment lower = plan;
    lower.validationStatus = QStringLiteral("validated");
    // The status is matched by exact spelling; in small letters it is not recognised and falls
    // back to Pending.
    QCOMPARE(fileCard(lower).status, FileStatus::Pending);
    QCOMPARE(attachmentIcon(QStringLiteral("Word doc")), QStringLiteral("description"));
    QCOMPARE(attachmentIcon(QStringLiteral("PDF")), QStringLiteral("insert_drive_file"));  // case-sensitive
    QCOMPARE(credentialIcon(QStringLiteral("API_KEY")), QStringLiteral("api"));
}

// Submits the form untouched, so whatever differs from the loaded project in the body would be the
// form's own doing. No category list is served here, so c9 can come from the project alone.
void TestProjectForms::editFormKeepsTheLoadedCategory()
{
    serveEditableProject(m_fake);
    // Owns the holder and the form, which are deleted with it at the end of the test, including
    // when a check ends the test early.
    QObject scope;
    ProjectDetailHolder* detail = loadedDetail(&scope);
    auto* form = new ProjectEditForm(*m_projects, &scope);
    QVERIFY(form->initializeFrom(detail));
    QCOMPARE(form->categoryId(), QStringLiteral("c9"));
    // The backend sent 15000; the field shows it with a decimal, and the body below sends 15000.0.
    QCOMPARE(form->budgetText(), QStringLiteral("15000.0"));
    QSignalSpy updated(form, &ProjectEditForm::updated);
    // The detail has been loaded already, so the reload is recognised by the count rising above
    // this number.
    const int loadsBefore = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size();
    form->submit();
    QTRY_COMPARE(updated.size(), 1);
    QCOMPARE(updated.first().first().toString(), QStringLiteral("Project updated successfully"));
    const auto puts = m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1"));
    QCOMPARE(puts.size(), 1);
    // The type arrives as projectTypeId and leaves as typeId, the start gains its milliseconds,
    // and an end that is not set is sent as null rather than left out.
    QCOMPARE(puts.first().json(), Json::parse(R"({"title":"Alpha Tower","description":"Office tower","typeId":"t1",
        "categoryId":"c9","startsAt":"2025-03-05T09:00:00.000Z","endsAt":null,"budget":15000.0,"isActive":true,
        "avatarUrl":"https://example.org/a.png"})"));
    // Key order is part of the body.
    QStringList keys;
    // Kept in a variable because items() refers to the object it is called on; a temporary would
    // be gone before the loop body runs.
    const Json sent = puts.first().json();
    for (const auto& [key, value] : sent.items())
        keys << QString::fromStdString(key);
    QCOMPARE(keys, (QStringList{"title", "description", "typeId", "categoryId", "startsAt", "endsAt", "budget",
                                "isActive", "avatarUrl"}));
    // The detail reloads.
    QTRY_VERIFY(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size() > loadsBefore);
}

// The edits made before the first attempt must survive its failure, so the second submit() sends
// them without anything being set again.
void TestProjectForms::editFormFailureThenRetry()
{
    serveEditableProject(m_fake);
    QObject scope;
    ProjectDetailHolder* detail = loadedDetail(&scope);
    auto* form = new ProjectEditForm(*m_projects, &scope);
    QVERIFY(form->initializeFrom(detail));
    // An empty id means no category and is sent as null, in contrast to the untouched form, which
    // keeps c9.
    form->setCategoryId(QString());
    form->setBudgetText(QStringLiteral("abc"));
    // A date picked in the form is local time, so the body carries it without "Z", whereas the
    // loaded UTC start would have kept it.
    form->setStartDate(QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    // Answers the first PUT with 409. The standing reply from serveEditableProject() then answers
    // the second.
    m_fake.enqueue("PUT", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::error(409, QStringLiteral("Title taken")));
    QSignalSpy failed(form, &ProjectEditForm::failed);
    QSignalSpy updated(form, &ProjectEditForm::updated);
    form->submit();
    QTRY_COMPARE(failed.size(), 1);
    // The message joins a fixed beginning with the backend's own text; the two parts are checked
    // apart so that the wording between them is free to change.
    QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("Error updating project: ")));
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("Title taken")));
    QCOMPARE(form->title(), QStringLiteral("Alpha Tower"));  // the values stay
    form->submit();
    QTRY_COMPARE(updated.size(), 1);
    // The last PUT is the retry, whose body has to show all three edits.
    const Json body = m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1")).last().json();
    QCOMPARE(body["categoryId"], Json(nullptr));
    QCOMPARE(body["budget"], Json(0.0));
    QCOMPARE(body["startsAt"], Json("2025-03-05T00:00:00.000"));
}

// Validation happens inside submit(), so the signal is already there on the next line, with no
// waiting.
void TestProjectForms::editFormInvalidSendsNothing()
{
    serveEditableProject(m_fake);
    QObject scope;
    ProjectDetailHolder* detail = loadedDetail(&scope);
    auto* form = new ProjectEditForm(*m_projects, &scope);
    QVERIFY(form->initializeFrom(detail));
    form->setTitle(QStringLiteral("ab"));
    QSignalSpy invalid(form, &ProjectEditForm::invalid);
    form->submit();
    QCOMPARE(invalid.size(), 1);
    QCOMPARE(invalid.first().first().toString(), QStringLiteral("Please fix all validation errors"));
    // An absence cannot be waited for, so this gives a request sent by mistake 100 ms to arrive
    // before the record is checked.
    QTest::qWait(100);
    QVERIFY(m_fake.requestsTo("PUT", QStringLiteral("/api/v1/projects/p1")).isEmpty());
    // Before any project has loaded, the form does not start.
    ProjectEditForm fresh(*m_projects);
    // This holder was never given a project id, so it has no project to copy from, and
    // initializeFrom() reports that by returning false.
    ProjectDetailHolder empty(ProjectDetailHolder::Dependencies{nullptr, m_projects.get(), m_tasks.get()});
    QVERIFY(!fresh.initializeFrom(&empty));
}

// Covers loading, searching and selecting in one list, then the error text for both kinds, which
// begins differently for types and for categories.
void TestProjectForms::choiceListSearchAndToggle()
{
    m_fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(categories(), EnvelopeShape::Content, 100)));
    ProjectChoiceList list(*m_projects);
    // Choosing the kind is enough to start loading; load() is not called here.
    list.setKind(ProjectChoiceList::Categories);
    QTRY_COMPARE(list.view(), ProjectLoad::Data);
    // The list asks for 100 entries in one request, and the search below works on the rows already
    // loaded.
    QCOMPARE(m_fake.lastRequest().queryValue(QStringLiteral("size")), std::optional<QString>(QStringLiteral("100")));
    // Found without regard to case: "BUILD" matches the title Buildings and leaves Roads out.
    list.setSearch(QStringLiteral("BUILD"));
    QCOMPARE(list.rows().size(), 1);
    QSignalSpy selection(&list, &ProjectChoiceList::selectionChanged);
    list.toggle(QStringLiteral("c1"));
    // A second toggle of the same entry takes the selection back, which is reported as an empty
    // id.
    list.toggle(QStringLiteral("c1"));
    QCOMPARE(selection.size(), 2);
    QCOMPARE(selection.at(0).first().toString(), QStringLiteral("c1"));
    QCOMPARE(selection.at(1).first().toString(), QString());

    m_fake.on("GET", QStringLiteral("/api/v1/projects/types"), FakeBackendReply::error(500, QStringLiteral("Types down")));
    // No kind is set, so this list loads types, the kind it starts with.
    ProjectChoiceList typeList(*m_projects);
    typeList.load();
    QTRY_COMPARE(typeList.view(), ProjectLoad::Error);
    // The list's own error, shown after the picker's prefix, with the backend's message.
    QVERIFY2(typeList.errorText().startsWith(QStringLiteral("Error loading types: Failed to load project types: ")), qPrintable(typeList.errorText()));
    QVERIFY(typeList.errorText().contains(QStringLiteral("Types down")));
    m_fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::error(500, QStringLiteral("Categories down")));
    // A failed reload replaces the earlier success: the view goes from Data to Error although rows
    // had been loaded before.
    list.load();
    QTRY_COMPARE(list.view(), ProjectLoad::Error);
    QVERIFY2(list.errorText().startsWith(QStringLiteral("Error loading categories: Failed to load project categories: ")), qPrintable(list.errorText()));
    QVERIFY(list.errorText().contains(QStringLiteral("Categories down")));
}

// Walks the wizard forward, back and forward again. Step 0 needs a category, step 1 a type, and
// next() on step 2 submits; when something is lacking, next() leaves the step unchanged.
void TestProjectForms::wizardStepsAndSubmission()
{
    m_fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(categories())));
    m_fake.on("GET", QStringLiteral("/api/v1/projects/types"), FakeBackendReply::json(listEnvelope(types())));
    m_fake.on("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(Json::parse(R"({"data":{"id":"p9","title":"   "}})")));
    ProjectCreationWizard wizard(std::make_shared<ProjectsRepositoryImpl>(*m_projects));
    wizard.loadCategories();
    QTRY_COMPARE(wizard.categoriesView(), ProjectLoad::Data);
    QCOMPARE(wizard.categories().size(), 2);

    wizard.next();  // no category yet: nothing
    QCOMPARE(wizard.currentStep(), 0);
    // Selecting a category is what loads the types, so their view is waited for without a separate
    // call.
    wizard.selectCategory(1);
    QTRY_COMPARE(wizard.typesView(), ProjectLoad::Data);
    // The category's title goes into the request, not its id c2.
    QCOMPARE(m_fake.lastRequest().queryValue(QStringLiteral("categoryName")), std::optional<QString>(QStringLiteral("Roads")));
    wizard.selectType(1);
    wizard.next();
    QCOMPARE(wizard.currentStep(), 1);
    // Back, another category: the type is cleared and the types are those of the new title.
    wizard.back();
    wizard.selectCategory(0);
    // Checked straight after the selection: the old type must be gone before the new types have
    // arrived, or it could be submitted with the wrong category.
    QVERIFY(!wizard.hasType());
    QTRY_COMPARE(wizard.typesView(), ProjectLoad::Data);
    QCOMPARE(m_fake.lastRequest().queryValue(QStringLiteral("categoryName")), std::optional<QString>(QStringLiteral("Buildings")));
    wizard.next();
    wizard.next();  // no type: stays
    QCOMPARE(wizard.currentStep(), 1);
    wizard.selectType(1);
    wizard.next();
    QCOMPARE(wizard.currentStep(), 2);

    // Empty title: nothing is sent.
    QSignalSpy created(&wizard, &ProjectCreationWizard::created);
    // The wizard is on its last step, so this is a submission, turned down inside the wizard
    // before a request is made.
    wizard.next();
    QCOMPARE(wizard.error(), QStringLiteral("Please fill all required fields"));
    // The wizard accepts a title of spaces and sends it unchanged, while the edit form's
    // validation calls the same text missing. Align the two only together with this expectation.
    wizard.setTitle(QStringLiteral("   "));
    wizard.setBudgetText(QStringLiteral("12.5"));
    wizard.next();
    QTRY_COMPARE(created.size(), 1);
    const auto posts = m_fake.requestsTo("POST", QStringLiteral("/api/v1/projects"));
    // A single request also proves that the earlier press with the empty title sent nothing.
    QCOMPARE(posts.size(), 1);
    // The description was never typed and no start was chosen, so both are null. The type is t2,
    // the second entry, and the category is not part of the body.
    QCOMPARE(posts.first().json(), Json::parse(R"({"title":"   ","description":null,"projectTypeId":"t2","startsAt":null,"budget":12.5})"));
    QCOMPARE(wizard.error(), QString());
    QVERIFY(!wizard.isLoading());

    // Cancel on the first step asks to close.
    QSignalSpy close(&wizard, &ProjectCreationWizard::closeRequested);
    // The wizard stays on step 2 after creating, so two moves lead back to step 0 and only the
    // third asks to close.
    wizard.back();
    wizard.back();
    QCOMPARE(wizard.currentStep(), 0);
    QCOMPARE(close.size(), 0);
    wizard.back();
    QCOMPARE(close.size(), 1);
}

// A failed creation keeps the wizard on its last step with its entries, so pressing next() again
// is the whole retry.
void TestProjectForms::wizardFailureThenRetry()
{
    m_fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(categories())));
    m_fake.on("GET", QStringLiteral("/api/v1/projects/types"), FakeBackendReply::json(listEnvelope(types())));
    // Used up by the first submission; the reply set on the following line answers the second.
    m_fake.enqueue("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(400, QStringLiteral("Budget too large")));
    m_fake.on("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(Json::parse(R"({"data":{"id":"p9","title":"Depot"}})")));
    ProjectCreationWizard wizard(std::make_shared<ProjectsRepositoryImpl>(*m_projects));
    wizard.loadCategories();
    QTRY_COMPARE(wizard.categoriesView(), ProjectLoad::Data);
    wizard.selectCategory(0);
    QTRY_COMPARE(wizard.typesView(), ProjectLoad::Data);
    wizard.selectType(0);
    wizard.next();
    wizard.next();
    wizard.setTitle(QStringLiteral("Depot"));
    // Setting an empty text counts as having typed, which makes the body carry "" where an
    // untouched description is sent as null.
    wizard.setDescription(QString());
    QSignalSpy created(&wizard, &ProjectCreationWizard::created);
    wizard.next();
    QTRY_VERIFY(wizard.error().contains(QStringLiteral("Budget too large")));
    QVERIFY(!wizard.isLoading());
    QCOMPARE(created.size(), 0);
    wizard.next();
    QCOMPARE(wizard.error(), QString());  // cleared as the second submission starts
    QTRY_COMPARE(created.size(), 1);
    const Json body = m_fake.requestsTo("POST", QStringLiteral("/api/v1/projects")).last().json();
    QCOMPARE(body["description"], Json(""));  // typed and erased
    // The budget was never set here and is sent as 0.0, not as null.
    QCOMPARE(body["budget"], Json(0.0));
}

// The button can be pressed again before the backend has answered; the second press must not
// create a second project.
void TestProjectForms::wizardDoublePressCreatesOne()
{
    m_fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(categories())));
    m_fake.on("GET", QStringLiteral("/api/v1/projects/types"), FakeBackendReply::json(listEnvelope(types())));
    m_fake.on("POST", QStringLiteral("/api/v1/projects"),
              FakeBackendReply::json(Json::parse(R"({"data":{"id":"p9","title":"Depot"}})")).after(300));
    ProjectCreationWizard wizard(std::make_shared<ProjectsRepositoryImpl>(*m_projects));
    wizard.loadCategories();
    QTRY_COMPARE(wizard.categoriesView(), ProjectLoad::Data);
    wizard.selectCategory(0);
    QTRY_COMPARE(wizard.typesView(), ProjectLoad::Data);
    wizard.selectType(0);
    wizard.next();
    wizard.next();
    wizard.setTitle(QStringLiteral("Depot"));
    QSignalSpy created(&wizard, &ProjectCreationWizard::created);
    wizard.next();
    // Loading is set inside next() itself, before any reply. That leaves no gap in which another
    // press could get through.
    QVERIFY(wizard.isLoading());
    wizard.next();
    QTRY_COMPARE(created.size(), 1);
    // Longer than the reply's delay of 300 ms, so a second creation would have finished by now and
    // been counted.
    QTest::qWait(400);
    QCOMPARE(created.size(), 1);
    QCOMPARE(m_fake.requestsTo("POST", QStringLiteral("/api/v1/projects")).size(), 1);
}

// Both ways of changing a project run through one test body, since the list must react to them
// alike.
void TestProjectForms::successfulChangesReloadTheList_data()
{
    QTest::addColumn<bool>("create");  // else edit
    QTest::newRow("created in the wizard") << true;
    QTest::newRow("edited in the dialog") << false;
}

// The project list stays open below the wizard and the detail page: a change that succeeded there
// reloads it, one that failed does not.
void TestProjectForms::successfulChangesReloadTheList()
{
    QFETCH(bool, create);
    // The edit row needs the detail of p1; for the creation row these replies are set but not
    // used.
    serveEditableProject(m_fake);
    m_fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(categories())));
    m_fake.on("GET", QStringLiteral("/api/v1/projects/types"), FakeBackendReply::json(listEnvelope(types())));
    m_fake.on("GET", QStringLiteral("/api/v1/projects"),
              FakeBackendReply::json(listEnvelope(Json::parse(R"([{"id":"p1","title":"Alpha Tower","projectTypeId":"t1"}])"))));
    QObject scope;
    // The list loads on being created and stays alive for the whole test, as it does below an open
    // dialog. Neither the wizard nor the form is given a pointer to it.
    auto* list = new ProjectsListHolder(*m_projects, &scope);
    QTRY_COMPARE(list->view(), ProjectLoad::Data);
    QCOMPARE(list->total(), 1);
    // What the backend lists once the change has been made.
    m_fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(Json::parse(
        R"([{"id":"p1","title":"Alpha Tower North","projectTypeId":"t1"},{"id":"p9","title":"Depot","projectTypeId":"t2"}])"))));
    if (create) {
        // The first attempt fails in both branches, to show that the list leaves a failed change
        // alone.
        m_fake.enqueue("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::error(400, QStringLiteral("Budget too large")));
        m_fake.on("POST", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(Json::parse(R"({"data":{"id":"p9","title":"Depot"}})")));
        auto* wizard = new ProjectCreationWizard(std::make_shared<ProjectsRepositoryImpl>(*m_projects), &scope);
        wizard->loadCategories();
        QTRY_COMPARE(wizard->categoriesView(), ProjectLoad::Data);
        wizard->selectCategory(0);
        QTRY_COMPARE(wizard->typesView(), ProjectLoad::Data);
        wizard->selectType(1);
        wizard->next();
        wizard->next();
        wizard->setTitle(QStringLiteral("Depot"));
        QSignalSpy created(wizard, &ProjectCreationWizard::created);
        wizard->next();
        QTRY_VERIFY(wizard->error().contains(QStringLiteral("Budget too large")));
        // Checked as soon as the error shows. Reloading at this point would also bring in the new
        // reply and make the count below right for the wrong reason.
        QVERIFY(!list->reloading());
        wizard->next();
        QTRY_COMPARE(created.size(), 1);
    } else {
        ProjectDetailHolder* detail = loadedDetail(&scope);
        auto* form = new ProjectEditForm(*m_projects, &scope);
        QVERIFY(form->initializeFrom(detail));
        form->setTitle(QStringLiteral("Alpha Tower North"));
        m_fake.enqueue("PUT", QStringLiteral("/api/v1/projects/p1"), FakeBackendReply::error(409, QStringLiteral("Title taken")));
        QSignalSpy failed(form, &ProjectEditForm::failed);
        QSignalSpy updated(form, &ProjectEditForm::updated);
        form->submit();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!list->reloading());
        form->submit();
        QTRY_COMPARE(updated.size(), 1);
    }
    // The first load gave 1. The number 2 can come only from a request made after the reply was
    // changed, so it proves the reload itself.
    QTRY_COMPARE(list->total(), 2);
    QVERIFY(!list->reloading());
    const QList<ProjectCardRow> cards = list->projects();
    // The changed reply holds both the renamed and the new project, so these checks fit either
    // branch.
    QCOMPARE(cards.constFirst().title, QStringLiteral("Alpha Tower North"));
    QCOMPARE(cards.constLast().title, QStringLiteral("Depot"));
}

// Follows a file from the dialog to the parts of the upload request, and checks on the way when
// the form allows an upload.
void TestProjectForms::uploadPostsMultipartAndReloads()
{
    serveEditableProject(m_fake);
    m_fake.on("POST", QStringLiteral("/api/v1/projects/projects/p1/attachments"),
              FakeBackendReply::json(Json::parse(R"({"data":{"id":"f2","projectId":"p1","fileName":"permit.pdf"}})")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("permit.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 permit");
    // Closed before the form gets the path, so that the content is written out when the upload
    // reads it.
    file.close();

    QObject scope;
    ProjectDetailHolder* detail = loadedDetail(&scope);
    AttachmentUploadForm form;
    form.setDetail(detail);
    // Starts with the type B already selected, which is the second of the two names.
    form.start(QStringLiteral("B"));
    QCOMPARE(form.typeNames(), (QStringList{"Site plan", "Building permit"}));
    QCOMPARE(form.selectedIndex(), 1);
    // A selected type is not enough; a file is needed as well.
    QVERIFY(!form.canUpload());
    // Cancelling the file dialog keeps the selection as it was.
    form.pickFile();
    // The dialog answers later, not within pickFile(), so a short wait is needed before checking
    // that cancelling changed nothing.
    QTest::qWait(20);
    QVERIFY(!form.hasFile());
    m_picker.answer = path;
    form.pickFile();
    QTRY_VERIFY(form.hasFile());
    QCOMPARE(form.fileName(), QStringLiteral("permit.pdf"));
    // Another type forgets the file.
    form.selectType(0);
    // The picked file is dropped with the change of type. Going back to the first choice does not
    // restore it, which is why the file is picked again below.
    QVERIFY(!form.canUpload());
    form.selectType(1);
    form.pickFile();
    QTRY_VERIFY(form.canUpload());
    form.setDescription(QStringLiteral("Signed"));
    const int loadsBefore = m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size();
    // True means that the upload was started; whether it succeeded is known later.
    QVERIFY(form.upload());
    QTRY_COMPARE(m_fake.requestsTo("POST", QStringLiteral("/api/v1/projects/projects/p1/attachments")).size(), 1);
    const auto parts = m_fake.requestsTo("POST", QStringLiteral("/api/v1/projects/projects/p1/attachments")).first().multipartParts();
    QStringList names;
    for (const auto& part : parts)
        names << part.name;
    // The order of the parts is checked too, with the file in front.
    QCOMPARE(names, (QStringList{"file", "attachmentTypeId", "description", "fileName"}));
    QCOMPARE(parts[0].fileName, std::optional<QString>(QStringLiteral("permit.pdf")));
    QCOMPARE(parts[0].data, QByteArray("%PDF-1.4 permit"));
    // The id of the type is sent, not the name shown in the list.
    QCOMPARE(parts[1].data, QByteArray("B"));
    QCOMPARE(parts[2].data, QByteArray("Signed"));
    // A finished upload reloads the detail, seen as one more request for the project.
    QTRY_VERIFY(m_fake.requestsTo("GET", QStringLiteral("/api/v1/projects/p1")).size() > loadsBefore);
}

// The two failures come out in different places: a refused upload through the detail holder, a
// dialog that could not be shown through the form.
void TestProjectForms::uploadFailureIsReported()
{
    serveEditableProject(m_fake);
    m_fake.on("POST", QStringLiteral("/api/v1/projects/projects/p1/attachments"),
              FakeBackendReply::error(413, QStringLiteral("File too large")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QObject scope;
    ProjectDetailHolder* detail = loadedDetail(&scope);
    // Listens to the holder, since the form merely hands the upload over and upload() has long
    // returned true when the backend refuses.
    QSignalSpy failed(detail, &ProjectDetailHolder::actionFailed);
    AttachmentUploadForm form;
    form.setDetail(detail);
    // No type is asked for by id, yet picking a file is enough to allow the upload, so the form
    // has a type selected by itself.
    form.start(QString());
    m_picker.answer = path;
    form.pickFile();
    QTRY_VERIFY(form.canUpload());
    QVERIFY(form.upload());
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("Error uploading attachment: ")));
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("File too large")));

    // A file dialog that cannot be shown says so.
    m_picker.failure = QStringLiteral("No portal");
    // The picker still holds the earlier answer at this point, so the failure has to win over it
    // for the signal to come.
    QSignalSpy pickFailed(&form, &AttachmentUploadForm::pickFailed);
    form.pickFile();
    QTRY_COMPARE(pickFailed.size(), 1);
    QVERIFY(pickFailed.first().first().toString().contains(QStringLiteral("No portal")));
}

// The tab has no failure signal of its own in this test: validate() goes through the holder, which
// reports the error with its own beginning and the backend's text.
void TestProjectForms::validateFailureIsReported()
{
    serveEditableProject(m_fake);
    m_fake.on("POST", QStringLiteral("/api/v1/projects/p1/attachments/f1/validate"),
              FakeBackendReply::error(500, QStringLiteral("Validator offline")));
    QObject scope;
    ProjectDetailHolder* detail = loadedDetail(&scope);
    ProjectAttachmentsTabModel tab;
    tab.setDetail(detail);
    QVERIFY(tab.canUpload());
    QCOMPARE(tab.requirements().size(), 2);
    // The file f1 starts out as pending.
    QCOMPARE(tab.files().first().status, ProjectFileStatus::Pending);
    QSignalSpy failed(detail, &ProjectDetailHolder::actionFailed);
    tab.validate(QStringLiteral("f1"));
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("Error validating attachment: ")));
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("Validator offline")));
}

// The password may leave the tab by two ways, shown on request or copied, and must not turn up
// anywhere else.
void TestProjectForms::passwordMaskedCopiedNeverLogged()
{
    // Created before the detail is loaded, so that log lines about the credentials reply are
    // caught as well as those about copying.
    LogCapture log;
    serveEditableProject(m_fake);
    QObject scope;
    ProjectDetailHolder* detail = loadedDetail(&scope);
    ProjectCredentialsTabModel tab;
    tab.setDetail(detail);
    QCOMPARE(tab.credentials().size(), 1);
    const ProjectCredentialRow card = tab.credentials().first();
    QVERIFY(card.hasPassword);
    // The row tells that a password exists but offers no property for it, so a view bound to the
    // row cannot read it and has to go through passwordText().
    QCOMPARE(ProjectCredentialRow::staticMetaObject.indexOfProperty("password"), -1);
    QCOMPARE(card.type, QStringLiteral("LOGIN"));
    // Twelve bullets for a password of three characters: the mask has a fixed length and does not
    // give away the real one.
    QCOMPARE(tab.passwordText(0, false), QString(12, QChar(0x2022)));
    QCOMPARE(tab.passwordText(0, true), QStringLiteral("abc"));
    QSignalSpy copied(&tab, &ProjectCredentialsTabModel::copied);
    // The row index and the field's label choose what is copied; the same label opens the message
    // to the person.
    tab.copy(0, QStringLiteral("Password"));
    QCOMPARE(m_clipboard.text(), QStringLiteral("abc"));
    QCOMPARE(copied.first().first().toString(), QStringLiteral("Password copied to clipboard"));
    tab.copy(0, QStringLiteral("Username"));
    QCOMPARE(m_clipboard.text(), QStringLiteral("alpha"));
    QCOMPARE(copied.last().first().toString(), QStringLiteral("Username copied to clipboard"));
    // Leaves time for a delayed clearing of the clipboard, which would appear as a third text.
    QTest::qWait(50);
    QCOMPARE(m_clipboard.texts.size(), 2);  // nothing takes it back on its own
    QVERIFY(!log.anyContains(QStringLiteral("\"password\":\"abc\"")));
    // Looks for the bare password in every line, whatever its format. Other texts served in this
    // test must therefore not contain "abc", or the check fails without a leak.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(QStringLiteral("abc")), qPrintable(line));
}

#endif

// Unlike the guiless variant, this creates a GUI application when the test is linked with Qt's GUI
// module, so a machine without a display needs a platform plugin that does without one.
QTEST_MAIN(TestProjectForms)
#include "test_project_forms.moc"
