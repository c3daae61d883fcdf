/*
 * Checks how project and task records are read from JSON, written back, compared, hashed and shown
 * as text. Most tests are table driven: a row gives a record type's name and JSON text, and the
 * type's name leads to a set of callables that run the typed reader and writer and hand back plain
 * JSON, text or a yes/no answer. The remaining tests call the record types directly. Two kinds of
 * read are covered, a strict one that refuses incomplete input and a tolerant one that fills in or
 * converts certain fields first. The lookup table is the only state the tests share, and it
 * doesn't change once built.
 */
#include "features/projects/data/models/project_records.h"
#include "features/projects/data/models/task_records.h"
#include "record_samples.h"

#include <QSet>
#include <QTest>
#include <functional>
#include <map>

using namespace zarn;
using namespace zarn::test::samples;

#ifndef Q_MOC_RUN
namespace {

// Malformed text makes this throw, so a broken literal in a test stops that test instead of giving
// an empty value.
Json parse(const char* text) { return Json::parse(text); }

// What a test does with one record type, chosen by name from a table row.
struct Kind {
    std::function<QString(const Json&)> strictText;    // strict read, text form
    std::function<QString(const Json&)> tolerantText;  // tolerant read (strict where there is none), text form
    std::function<Json(const Json&)> strictWrite;      // strict read, then the writer
    std::function<bool(const Json&)> survivesText;     // write, encode, strict read: equal record
    // Both inputs are read strictly before the records are compared, so differences that reading
    // removes, such as 1 against 1.0 in a numeric field, don't count.
    std::function<bool(const Json&, const Json&)> equal;
    // Meaningful for inputs that give equal records: unequal records may share a hash too.
    std::function<bool(const Json&, const Json&)> sameHash;
};

// Builds the callables for one record type, hiding R behind plain JSON and text so that different
// types fit in one map. R needs a static fromJson, plus toJson, toString, == and qHash;
// fromBackendJson is optional. A type that lacks a required one fails to compile here, not at run
// time.
template <typename R>
Kind kindOf()
{
    Kind kind;
    kind.strictText = [](const Json& json) { return R::fromJson(json).toString(); };
    // The choice is made at compile time. Because R is a template parameter, the branch not taken
    // is never instantiated, so a type without fromBackendJson still compiles and a tolerant row
    // for it quietly runs the strict reader.
    kind.tolerantText = [](const Json& json) {
        if constexpr (requires { R::fromBackendJson(json); })
            return R::fromBackendJson(json).toString();
        else
            return R::fromJson(json).toString();
    };
    kind.strictWrite = [](const Json& json) { return R::fromJson(json).toJson(); };
    // Goes through real text rather than comparing JSON values in memory, so the way numbers and
    // nulls are printed has to be readable again by the strict reader. The first record is kept as
    // the reference for the second.
    kind.survivesText = [](const Json& json) {
        const R record = R::fromJson(json);
        const std::string text = record.toJson().dump();
        return R::fromJson(Json::parse(text)) == record;
    };
    kind.equal = [](const Json& a, const Json& b) { return R::fromJson(a) == R::fromJson(b); };
    kind.sameHash = [](const Json& a, const Json& b) { return qHash(R::fromJson(a)) == qHash(R::fromJson(b)); };
    return kind;
}

// Looks up the callables by the exact type name used in the rows. A name that isn't in the map
// makes at() throw std::out_of_range, so a new record type needs an entry here before a row can
// use it.
const Kind& kind(const QString& name)
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference for the whole test.
    static const std::map<QString, Kind> kinds{
        {QStringLiteral("ProjectDto"), kindOf<ProjectDto>()},
        {QStringLiteral("ProjectTypeDto"), kindOf<ProjectTypeDto>()},
        {QStringLiteral("ProjectStageDto"), kindOf<ProjectStageDto>()},
        {QStringLiteral("ProjectCategoryDto"), kindOf<ProjectCategoryDto>()},
        {QStringLiteral("ProjectRoleDto"), kindOf<ProjectRoleDto>()},
        {QStringLiteral("ProjectMemberDto"), kindOf<ProjectMemberDto>()},
        {QStringLiteral("TaskDto"), kindOf<TaskDto>()},
        {QStringLiteral("TaskActivityDto"), kindOf<TaskActivityDto>()},
        {QStringLiteral("TaskCommentDto"), kindOf<TaskCommentDto>()},
        {QStringLiteral("AttachmentDto"), kindOf<AttachmentDto>()},
        {QStringLiteral("AttachmentConfigDto"), kindOf<AttachmentConfigDto>()},
        {QStringLiteral("ProjectCredentialDto"), kindOf<ProjectCredentialDto>()},
    };
    return kinds.at(name);
}

// Lists key names in the order the JSON value iterates them, so comparing two lists checks both
// names and order, but not values. It expects an object: calling key() on an array element throws.
// An empty object gives an empty list.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

}  // namespace
#endif

// Qt Test runs the private slots in the order they are declared and calls a slot's "_data" partner
// first to fill its table, matching the two by name; renaming one means renaming the other. The
// class stays outside the Q_MOC_RUN guards because moc has to see it, while moc skips the code
// inside them.
class TestWireRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullRecordsRoundTrip_data();
    void fullRecordsRoundTrip();
    void minimalRecordsWriteNulls_data();
    void minimalRecordsWriteNulls();
    void strictReadsFail_data();
    void strictReadsFail();
    void readsGiveFields_data();
    void readsGiveFields();
    // This slot and those after it have no "_data" partner, so each runs once.
    void writerConvertsNumbers();
    void equalityIsDeepAndOrdered();
    void textForms();
    void readersLeaveInputAlone();
};

#ifndef Q_MOC_RUN

void TestWireRecords::fullRecordsRoundTrip_data()
{
    // Column names and types must match the QFETCH calls in the test, and each row streams its
    // values in column order. Plain character literals are stored as QString, which is why they
    // fit these columns.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("json");
    QTest::newRow("project") << "ProjectDto" << kFullProject;
    QTest::newRow("stage") << "ProjectStageDto" << kFullStage;
    QTest::newRow("type") << "ProjectTypeDto" << kFullType;
    QTest::newRow("category") << "ProjectCategoryDto" << kFullCategory;
    QTest::newRow("role") << "ProjectRoleDto" << kFullRole;
    QTest::newRow("member") << "ProjectMemberDto" << kFullMember;
    QTest::newRow("task") << "TaskDto" << kFullTask;
    QTest::newRow("activity") << "TaskActivityDto" << kFullActivity;
    QTest::newRow("comment") << "TaskCommentDto" << kFullComment;
    QTest::newRow("attachment") << "AttachmentDto" << kFullAttachment;
    QTest::newRow("config") << "AttachmentConfigDto" << kFullConfig;
    QTest::newRow("credential") << "ProjectCredentialDto" << kFullCredential;
}

// Each full sample lists its keys in table order, so the writer must give back exactly those keys in
// that order; write, encode and read strictly again gives an equal record.
void TestWireRecords::fullRecordsRoundTrip()
{
    QFETCH(QString, type);
    QFETCH(QString, json);
    const Json input = Json::parse(json.toStdString());
    const Kind& k = kind(type);
    const Json written = k.strictWrite(input);
    // The lists are compared as sequences, so a missing, extra or moved key fails here before any
    // value is looked at.
    QCOMPARE(keysOf(written), keysOf(input));
    QVERIFY(k.survivesText(input));
    // Here the written JSON is itself read strictly, so the writer's output must be valid input
    // for the strict reader. The hash check after it uses the same pair, since equal records have
    // to hash alike.
    QVERIFY(k.equal(input, written));
    QVERIFY(k.sameHash(input, written));
}

void TestWireRecords::minimalRecordsWriteNulls_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("written");
    // An empty projectTypeId counts as present: it passes the strict read and is written as ""
    // rather than null.
    QTest::newRow("project") << "ProjectDto" << R"({"id":"p","title":"T","projectTypeId":""})"
                             << R"({"id":"p","title":"T","description":null,"projectTypeId":"","projectTypeName":null,"currentStageId":null,"currentStageName":null,"startsAt":null,"endsAt":null,"budget":null,"organizationId":null,"createdAt":null,"createdByUsername":null,"isActive":null,"isArchived":null,"avatarUrl":null,"externalSource":null,"externalId":null,"parentProjectId":null,"level":null,"subProjectsCount":null,"hasSubProjects":null,"isOrganizational":null,"createdById":null,"updatedById":null,"updatedAt":null,"typeId":null,"categoryId":null})";
    // An explicit null for stages reads like an absent key, and both are written as null.
    QTest::newRow("type without stages") << "ProjectTypeDto" << R"({"id":"t","title":"T","stages":null})"
                                         << R"({"id":"t","createdBy":null,"createdAt":null,"updatedBy":null,"updatedAt":null,"title":"T","description":null,"isActive":null,"isArchived":null,"parentId":null,"isCategory":null,"level":null,"sortOrder":null,"categoryId":null,"categoryTitle":null,"stages":null,"links":null})";
    QTest::newRow("category without title") << "ProjectCategoryDto" << R"({"id":"c"})"
                                            << R"({"id":"c","createdBy":null,"createdAt":null,"updatedBy":null,"updatedAt":null,"title":null,"description":null,"isActive":null,"isArchived":null,"sortOrder":null,"links":null})";
    QTest::newRow("role") << "ProjectRoleDto" << R"({"id":"r","title":"Lead"})"
                          << R"({"id":"r","createdBy":null,"createdAt":null,"title":"Lead","description":null,"isActive":null,"links":null})";
    QTest::newRow("member") << "ProjectMemberDto" << R"({"id":"m","projectId":"p","userId":"u"})"
                            << R"({"id":"m","projectId":"p","userId":"u","roleId":null,"roleName":null,"joinedAt":null})";
    // This row and the next pin down the difference between no list and an empty one: absent
    // subTasks are written as null, while [] comes back as []. Merging the two cases in the reader
    // or writer breaks one of the rows.
    QTest::newRow("task without sub-tasks") << "TaskDto" << R"({"id":"k","title":"T","projectId":"p"})"
                                            << R"({"id":"k","title":"T","description":null,"projectId":"p","status":null,"priority":null,"dueDate":null,"assigneeId":null,"reporterId":null,"estimatedHours":null,"actualHours":null,"createdBy":null,"createdAt":null,"updatedAt":null,"parentTaskId":null,"subTasks":null})";
    QTest::newRow("task with empty sub-tasks") << "TaskDto" << R"({"id":"k","title":"T","projectId":"p","subTasks":[]})"
                                               << R"({"id":"k","title":"T","description":null,"projectId":"p","status":null,"priority":null,"dueDate":null,"assigneeId":null,"reporterId":null,"estimatedHours":null,"actualHours":null,"createdBy":null,"createdAt":null,"updatedAt":null,"parentTaskId":null,"subTasks":[]})";
    QTest::newRow("activity") << "TaskActivityDto" << R"({"id":"a","taskId":"k","type":"X","description":"D"})"
                              << R"({"id":"a","taskId":"k","type":"X","description":"D","metadata":null,"createdById":null,"createdByName":null,"createdAt":null})";
    QTest::newRow("comment") << "TaskCommentDto" << R"({"id":"n","taskId":"k","content":"C"})"
                             << R"({"id":"n","taskId":"k","content":"C","createdById":null,"createdByName":null,"createdByAvatar":null,"createdAt":null,"updatedAt":null})";
    QTest::newRow("attachment") << "AttachmentDto" << R"({"id":"f","projectId":"p"})"
                                << R"({"id":"f","projectId":"p","fileName":null,"fileUrl":null,"fileType":null,"fileSize":null,"description":null,"attachmentTypeId":null,"attachmentTypeName":null,"uploadedByUsername":null,"extractedData":null,"validationStatus":null,"validationMessage":null})";
    // The three flags and both counts are required here, so they appear in the input even though
    // false and 0 look like defaults. Just the last two keys may be absent.
    QTest::newRow("config without file types") << "AttachmentConfigDto"
                                               << R"({"id":"g","projectTypeId":"t","attachmentTypeId":"A","attachmentTypeName":"N","isRequired":false,"isOptional":true,"isAutoGenerated":false,"minCount":0,"maxCount":1})"
                                               << R"({"id":"g","projectTypeId":"t","attachmentTypeId":"A","attachmentTypeName":"N","isRequired":false,"isOptional":true,"isAutoGenerated":false,"minCount":0,"maxCount":1,"allowedFileTypes":null,"maxFileSizeMb":null})";
    // The id of this record is a number, so it is written as 42 without quotes.
    QTest::newRow("credential") << "ProjectCredentialDto" << R"({"id":42,"projectId":"p","name":"N","type":"T"})"
                                << R"({"id":42,"projectId":"p","name":"N","type":"T","username":null,"password":null,"url":null,"notes":null,"createdAt":null,"updatedAt":null})";
}

// Absent fields are written as null, no key left out.
void TestWireRecords::minimalRecordsWriteNulls()
{
    QFETCH(QString, type);
    QFETCH(QString, json);
    QFETCH(QString, written);
    const Json input = Json::parse(json.toStdString());
    // Compares the compact text, so key order, number format and null spelling all count. The
    // expected texts aren't in alphabetical order, so they can match only while Json keeps keys in
    // the order they were inserted.
    QCOMPARE(QString::fromStdString(kind(type).strictWrite(input).dump()), written);
    QVERIFY(kind(type).survivesText(input));
}

void TestWireRecords::strictReadsFail_data()
{
    QTest::addColumn<QString>("type");
    // Chooses the reader for the row. False stands for the strict read even where the type also
    // has a tolerant one.
    QTest::addColumn<bool>("tolerant");
    QTest::addColumn<QString>("json");
    // Keys are given with their quotes, so the message has to contain the quoted key and not just
    // a word that happens to include it. A row about the whole value gives the bare type name
    // instead.
    QTest::addColumn<QString>("named");  // what the error must name

    QTest::newRow("project: empty object, strict") << "ProjectDto" << false << "{}" << "\"id\"";
    QTest::newRow("project: not an object") << "ProjectDto" << true << "[1]" << "ProjectDto";
    // The tolerant read repairs a missing or blank title but doesn't turn a number into one,
    // although it does that for id.
    QTest::newRow("project: numeric title, tolerant") << "ProjectDto" << true << R"({"title":5})" << "\"title\"";
    QTest::newRow("project: isActive as text") << "ProjectDto" << true << R"({"isActive":"true"})" << "\"isActive\"";
    QTest::newRow("project: budget as text") << "ProjectDto" << true << R"({"budget":"1500"})" << "\"budget\"";
    QTest::newRow("project: level as boolean") << "ProjectDto" << true << R"({"level":true})" << "\"level\"";
    // 1e300 is a valid double but far above the largest 64-bit integer, about 9.2e18. Converting
    // such a value to an integer is undefined in C++, so the reader has to refuse it rather than
    // cast it.
    QTest::newRow("project: level beyond any integer") << "ProjectDto" << true << R"({"level":1e300})" << "\"level\"";
    // The 9 is copied unchanged into the absent projectTypeId and then fails the text check there,
    // so the error names projectTypeId and not typeId, the key that was sent.
    QTest::newRow("project: numeric typeId fills projectTypeId as is") << "ProjectDto" << true << R"({"typeId":9})"
                                                                        << "\"projectTypeId\"";
    QTest::newRow("type: no title") << "ProjectTypeDto" << false << R"({"id":"t"})" << "\"title\"";
    // The stage lacks a required field, and that fails the whole type record; the message must
    // name the inner key.
    QTest::newRow("type: stage without isActive")
        << "ProjectTypeDto" << false
        << R"({"id":"t","title":"T","stages":[{"id":"s","name":"S","sortOrder":1,"projectTypeId":"t"}]})" << "\"isActive\"";
    QTest::newRow("type: stage that is no object") << "ProjectTypeDto" << false << R"({"id":"t","title":"T","stages":["s"]})"
                                                  << "\"stages\"";
    QTest::newRow("type: stages not a list") << "ProjectTypeDto" << false << R"({"id":"t","title":"T","stages":{}})" << "\"stages\"";
    QTest::newRow("stage: sortOrder as text") << "ProjectStageDto" << false
                                             << R"({"id":"s","name":"S","sortOrder":"1","isActive":true,"projectTypeId":"t"})"
                                             << "\"sortOrder\"";
    QTest::newRow("role: no title") << "ProjectRoleDto" << false << R"({"id":"r"})" << "\"title\"";
    // For a required field null is as bad as absent.
    QTest::newRow("category: id null") << "ProjectCategoryDto" << false << R"({"id":null})" << "\"id\"";
    // Tolerance is per field: a numeric userId is accepted for this type, but a numeric roleId is
    // refused.
    QTest::newRow("member: roleId as number") << "ProjectMemberDto" << true << R"({"roleId":3})" << "\"roleId\"";
    QTest::newRow("task: empty object, strict") << "TaskDto" << false << "{}" << "\"id\"";
    // The outer numeric ids and missing title are all repaired, so the failure can come only from
    // the sub-task, which has no projectId of its own and doesn't inherit the parent's.
    QTest::newRow("task: sub-task without projectId")
        << "TaskDto" << true << R"({"id":1,"projectId":2,"subTasks":[{"id":"s","title":"S"}]})" << "\"projectId\"";
    // Sub-tasks are read strictly even inside a tolerant read. The id 3 would become text on the
    // outer task, but here it is an error, and the message must mention the list it came from.
    QTest::newRow("task: sub-task gets no repairs")
        << "TaskDto" << true << R"({"subTasks":[{"id":3,"title":"S","projectId":"p"}]})" << "\"subTasks\"";
    QTest::newRow("task: numeric title, tolerant") << "TaskDto" << true << R"({"title":7})" << "\"title\"";
    QTest::newRow("task: hours as text") << "TaskDto" << true << R"({"estimatedHours":"2"})" << "\"estimatedHours\"";
    // Metadata may be absent but, when present, has to be an object; even an empty array is
    // refused.
    QTest::newRow("activity: metadata is an array")
        << "TaskActivityDto" << false << R"({"id":"a","taskId":"k","type":"X","description":"D","metadata":[]})" << "\"metadata\"";
    QTest::newRow("comment: no content") << "TaskCommentDto" << false << R"({"id":"n","taskId":"k"})" << "\"content\"";
    QTest::newRow("attachment: fileSize as text") << "AttachmentDto" << false << R"({"id":"f","projectId":"p","fileSize":"2"})"
                                                 << "\"fileSize\"";
    QTest::newRow("config: no minCount")
        << "AttachmentConfigDto" << false
        << R"({"id":"g","projectTypeId":"t","attachmentTypeId":"A","attachmentTypeName":"N","isRequired":true,"isOptional":false,"isAutoGenerated":false,"maxCount":1})"
        << "\"minCount\"";
    QTest::newRow("config: isRequired as text")
        << "AttachmentConfigDto" << false
        << R"({"id":"g","projectTypeId":"t","attachmentTypeId":"A","attachmentTypeName":"N","isRequired":"yes","isOptional":false,"isAutoGenerated":false,"minCount":1,"maxCount":1})"
        << "\"isRequired\"";
    // One bad entry fails the whole list: "pdf" is fine, the 3 after it isn't, and the reader must
    // not skip it.
    QTest::newRow("config: a file type that is no text")
        << "AttachmentConfigDto" << false
        << R"({"id":"g","projectTypeId":"t","attachmentTypeId":"A","attachmentTypeName":"N","isRequired":true,"isOptional":false,"isAutoGenerated":false,"minCount":1,"maxCount":1,"allowedFileTypes":["pdf",3]})"
        << "\"allowedFileTypes\"";
    // This id has to be a JSON number. Text that looks like a number and, in the next row, a
    // boolean are both refused.
    QTest::newRow("credential: id as text") << "ProjectCredentialDto" << false << R"({"id":"5","projectId":"p","name":"N","type":"T"})"
                                           << "\"id\"";
    QTest::newRow("credential: id as boolean") << "ProjectCredentialDto" << false
                                              << R"({"id":true,"projectId":"p","name":"N","type":"T"})" << "\"id\"";
}

void TestWireRecords::strictReadsFail()
{
    QFETCH(QString, type);
    QFETCH(bool, tolerant);
    QFETCH(QString, json);
    QFETCH(QString, named);
    const Json input = Json::parse(json.toStdString());
    const Kind& k = kind(type);
    // Only WireFormatError counts as the expected failure. Any other exception, such as one from
    // the JSON library, leaves this function instead of passing the row.
    try {
        const QString text = tolerant ? k.tolerantText(input) : k.strictText(input);
        // Reached only when the read didn't throw. QFAIL records the failure and returns, and the
        // text form shows what the reader accepted.
        QFAIL(qPrintable(QStringLiteral("read succeeded: ") + text));
    } catch (const wire::WireFormatError& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
}

void TestWireRecords::readsGiveFields_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("tolerant");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("written");  // the record's writer, for the fields of interest

    QTest::newRow("project: empty object, tolerant")
        << "ProjectDto" << true << "{}"
        << R"({"id":"unknown","title":"Untitled","description":null,"projectTypeId":"","projectTypeName":null,"currentStageId":null,"currentStageName":null,"startsAt":null,"endsAt":null,"budget":null,"organizationId":null,"createdAt":null,"createdByUsername":null,"isActive":null,"isArchived":null,"avatarUrl":null,"externalSource":null,"externalId":null,"parentProjectId":null,"level":null,"subProjectsCount":null,"hasSubProjects":null,"isOrganizational":null,"createdById":null,"updatedById":null,"updatedAt":null,"typeId":null,"categoryId":null})";
    QTest::newRow("project: numeric id") << "ProjectDto" << true << R"({"id":42})" << "id=42";
    // Only an absent id becomes "unknown"; an empty one is kept, unlike a title, where blank text
    // is replaced as well.
    QTest::newRow("project: empty id stays") << "ProjectDto" << true << R"({"id":""})" << "id=";
    QTest::newRow("project: real id") << "ProjectDto" << true << R"({"id":4.5})" << "id=4.5";
    // The \t reaches the JSON parser as an escape and becomes a real tab, so this title is nothing
    // but white space and counts as blank.
    QTest::newRow("project: blank title") << "ProjectDto" << true << R"({"title":" \t "})" << "title=Untitled";
    // Trimming serves only to decide whether the title is blank; the stored title keeps its outer
    // spaces.
    QTest::newRow("project: title kept untrimmed") << "ProjectDto" << true << R"({"title":"  Bridge "})" << "title=  Bridge ";
    // When both keys are present, orgId replaces organizationId, so the result is 7 and not o9.
    QTest::newRow("project: orgId wins") << "ProjectDto" << true << R"({"orgId":7,"organizationId":"o9"})" << "organizationId=7";
    // typeId is copied, not moved: both fields hold t3 afterwards. The next row shows that a
    // projectTypeId already present isn't overwritten.
    QTest::newRow("project: typeId fills projectTypeId") << "ProjectDto" << true << R"({"typeId":"t3"})"
                                                        << "projectTypeId=t3 | typeId=t3";
    QTest::newRow("project: projectTypeId kept") << "ProjectDto" << true << R"({"typeId":"t3","projectTypeId":"t1"})"
                                                << "projectTypeId=t1 | typeId=t3";
    // An integer budget becomes a floating-point value and is written as 1500.0, while a
    // fractional level loses its fraction and becomes 2.
    QTest::newRow("project: budget and level") << "ProjectDto" << true << R"({"budget":1500,"level":2.9})"
                                              << "budget=1500.0 | level=2";
    // Rounding down would give -3, so this row tells truncation from floor, which the positive 2.9
    // can't do.
    QTest::newRow("project: negative level truncates toward zero") << "ProjectDto" << true << R"({"level":-2.9})" << "level=-2";
    QTest::newRow("member: only userId") << "ProjectMemberDto" << true << R"({"userId":15})"
                                        << "id=unknown | projectId= | userId=15";
    QTest::newRow("task: empty object, tolerant") << "TaskDto" << true << "{}"
                                                 << "id=unknown | projectId= | title=Untitled Task | assigneeId=null | subTasks=null";
    QTest::newRow("task: numeric ids") << "TaskDto" << true << R"({"id":7,"projectId":3})" << "id=7 | projectId=3";
    // The first entry, 12, replaces the assigneeId that was sent and the 13 is dropped. The two
    // rows after this one keep u9, because an empty list or a value that isn't an array offers no
    // first entry.
    QTest::newRow("task: first assigned user wins") << "TaskDto" << true << R"({"assignedUserIds":[12,13],"assigneeId":"u9"})"
                                                   << "assigneeId=12";
    QTest::newRow("task: empty assigned list keeps assignee") << "TaskDto" << true
                                                              << R"({"assignedUserIds":[],"assigneeId":"u9"})" << "assigneeId=u9";
    QTest::newRow("task: assigned list not an array") << "TaskDto" << true << R"({"assignedUserIds":"12","assigneeId":"u9"})"
                                                     << "assigneeId=u9";
    QTest::newRow("task: blank title") << "TaskDto" << true << R"({"title":"   "})" << "title=Untitled Task";
    QTest::newRow("task: title untrimmed") << "TaskDto" << true << R"({"title":" Fix "})" << "title= Fix ";
    QTest::newRow("task: hours truncated") << "TaskDto" << true << R"({"estimatedHours":2.5,"actualHours":2.9})"
                                          << "estimatedHours=2 | actualHours=2";
    // The strict read of sub-tasks doesn't look at assignedUserIds, so assigneeId stays null
    // instead of becoming 5, and the unknown key causes no error.
    QTest::newRow("task: sub-task assignedUserIds ignored")
        << "TaskDto" << true << R"({"subTasks":[{"id":"s","title":"S","projectId":"p","assignedUserIds":[5]}]})"
        << R"(subTasks=[{"id":"s","title":"S","description":null,"projectId":"p","status":null,"priority":null,"dueDate":null,"assigneeId":null,"reporterId":null,"estimatedHours":null,"actualHours":null,"createdBy":null,"createdAt":null,"updatedAt":null,"parentTaskId":null,"subTasks":null}])";
    // A whole number written with a fraction part is accepted even by the strict read, and comes
    // out as the integer 5.
    QTest::newRow("credential: id 5.0") << "ProjectCredentialDto" << false << R"({"id":5.0,"projectId":"p","name":"N","type":"T"})"
                                       << "id=5";
    // Truncation isn't limited to the tolerant read: a minCount of 1.7 becomes 1 in a strict one.
    // The empty list also stays a list.
    QTest::newRow("config: empty file types") << "AttachmentConfigDto" << false
                                             << R"({"id":"g","projectTypeId":"t","attachmentTypeId":"A","attachmentTypeName":"N","isRequired":true,"isOptional":false,"isAutoGenerated":false,"minCount":1.7,"maxCount":2,"allowedFileTypes":[]})"
                                             << "allowedFileTypes=[] | minCount=1";
    QTest::newRow("activity: no metadata") << "TaskActivityDto" << false << R"({"id":"a","taskId":"k","type":"X","description":"D"})"
                                          << "metadata=null";
    QTest::newRow("type: empty stages") << "ProjectTypeDto" << false << R"({"id":"t","title":"T","stages":[]})" << "stages=[]";
    QTest::newRow("category: no title") << "ProjectCategoryDto" << false << R"({"id":"c"})" << "title=null";
}

// `written` is either the whole written object, or "key=value" pairs separated by " | " (values as
// compact JSON, texts bare) to look at.
void TestWireRecords::readsGiveFields()
{
    QFETCH(QString, type);
    QFETCH(bool, tolerant);
    QFETCH(QString, json);
    QFETCH(QString, written);
    const Json input = Json::parse(json.toStdString());
    const Kind& k = kind(type);
    Json record;
    // Kind has no callable for a tolerant read followed by the writer, so the type is chosen by
    // name here. Every name other than the first two is read as a TaskDto, so a tolerant row for
    // another type needs its own branch.
    if (tolerant) {
        // The tolerant reader's result, written: its text form is checked elsewhere.
        if (type == QLatin1String("ProjectDto"))
            record = ProjectDto::fromBackendJson(input).toJson();
        else if (type == QLatin1String("ProjectMemberDto"))
            record = ProjectMemberDto::fromBackendJson(input).toJson();
        else
            record = TaskDto::fromBackendJson(input).toJson();
    } else {
        record = k.strictWrite(input);
    }
    // A leading brace marks a whole-object row. Such a row must match the complete compact text,
    // including key order.
    if (written.startsWith(QLatin1Char('{'))) {
        QCOMPARE(QString::fromStdString(record.dump()), written);
        return;
    }
    // Rebuilds each expected pair from the actual record, so that a failed comparison shows the
    // two values side by side.
    QStringList seen;
    // A row starting with "subTasks=" is taken as a single pair and not split, so anything added
    // after it with " | " would become part of the expected value.
    const QStringList pairs = written.startsWith(QLatin1String("subTasks=")) ? QStringList{written}
                                                                              : written.split(QStringLiteral(" | "));
    for (const QString& pair : pairs) {
        // Cuts at the first equals sign, so a value may contain more of them but a key may not.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const std::string key = pair.left(eq).toStdString();
        // Tested before at(), which would throw for a missing key; this way the failure names the
        // key.
        QVERIFY2(record.contains(key), key.c_str());
        const Json& value = record.at(key);
        // dump() would put quotes around text, so strings are taken out bare: a title shows as
        // title=Untitled, a list as stages=[] and an absent field as title=null. A text 42 and a
        // number 42 therefore look the same in these rows.
        seen << pair.left(eq) + QLatin1Char('=')
                    + (value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump()));
    }
    // The pairs were looked up in the row's own order, so a row may list keys in an order other
    // than the writer's, as the one with allowedFileTypes before minCount does.
    QCOMPARE(seen, pairs);
}

void TestWireRecords::writerConvertsNumbers()
{
    // Both numbers arrive in the other form from the one that is written: budget as an integer,
    // level with a fraction. The field decides the written number type, not the input.
    const Json project = ProjectDto::fromJson(parse(R"({"id":"p","title":"T","projectTypeId":"t","budget":1500,"level":2.9})")).toJson();
    QCOMPARE(project.at("budget").dump(), std::string("1500.0"));
    QVERIFY(project.at("budget").is_number_float());
    QVERIFY(project.at("level").is_number_integer());
    const Json credential = ProjectCredentialDto::fromJson(parse(R"({"id":5.0,"projectId":"p","name":"N","type":"T"})")).toJson();
    QCOMPARE(credential.at("id").dump(), std::string("5"));
}

void TestWireRecords::equalityIsDeepAndOrdered()
{
    const Json stageA = parse(R"({"id":"a","name":"A","sortOrder":1,"isActive":true,"projectTypeId":"t"})");
    const Json stageB = parse(R"({"id":"b","name":"B","sortOrder":2,"isActive":true,"projectTypeId":"t"})");
    Json one = parse(R"({"id":"t","title":"T"})");
    Json other = one;
    // Both values were equal copies until here, so the order of the two stages is their only
    // difference.
    one["stages"] = Json::array({stageA, stageB});
    other["stages"] = Json::array({stageB, stageA});
    QVERIFY(!(ProjectTypeDto::fromJson(one) == ProjectTypeDto::fromJson(other)));
    QVERIFY(ProjectTypeDto::fromJson(one) == ProjectTypeDto::fromJson(one));

    // A value of any type compares deeply, object keys in any order; 1 equals 1.0.
    const Json a = parse(R"({"id":"p","title":"T","projectTypeId":"t","createdById":{"x":1,"y":[true,{"z":null}]}})");
    // The same content as the value above with the keys swapped and x as 1.0, so neither key order
    // nor number form may matter.
    const Json b = parse(R"({"id":"p","title":"T","projectTypeId":"t","createdById":{"y":[true,{"z":null}],"x":1.0}})");
    // Here the two items of the array y are swapped. Order does count inside arrays, so this one
    // must differ.
    const Json c = parse(R"({"id":"p","title":"T","projectTypeId":"t","createdById":{"y":[{"z":null},true],"x":1}})");
    QVERIFY(ProjectDto::fromJson(a) == ProjectDto::fromJson(b));
    // Equal records need equal hashes, so the hash must not depend on key order or on 1 being
    // stored as 1.0. If it did, the set further down could keep both records.
    QCOMPARE(qHash(ProjectDto::fromJson(a)), qHash(ProjectDto::fromJson(b)));
    QVERIFY(!(ProjectDto::fromJson(a) == ProjectDto::fromJson(c)));

    // Absent differs from present, and the record's type takes part.
    const Json withDescription = parse(R"({"id":"p","title":"T","projectTypeId":"t","description":""})");
    QVERIFY(!(ProjectDto::fromJson(withDescription) == ProjectDto::fromJson(parse(R"({"id":"p","title":"T","projectTypeId":"t"})"))));
    // The second record is found to be a duplicate of the first, which exercises hash and equality
    // together.
    QSet<ProjectDto> set{ProjectDto::fromJson(a), ProjectDto::fromJson(b)};
    QCOMPARE(set.size(), 1);
}

void TestWireRecords::textForms()
{
    const auto activity = TaskActivityDto::fromJson(
        parse(R"({"id":"a1","taskId":"k1","type":"STATUS","description":"moved","metadata":{"from":"TODO","n":[1,2.5]},"createdById":4})"));
    // Nested JSON is shown without quotes and with a space after each colon and comma, so this
    // form differs from dump() and can't be parsed back. Absent fields still appear, as null.
    QCOMPARE(activity.toString(),
             QStringLiteral("TaskActivityDto(id: a1, taskId: k1, type: STATUS, description: moved, metadata: {from: TODO, n: [1, 2.5]}, "
                            "createdById: 4, createdByName: null, createdAt: null)"));

    const auto credential = ProjectCredentialDto::fromJson(parse(kFullCredential));
    // A password that is present is shown as three asterisks, whatever its value, while the other
    // fields are printed as they are.
    QCOMPARE(credential.toString(),
             QStringLiteral("ProjectCredentialDto(id: 5, projectId: p1, name: DB, type: database, username: root, password: ***, "
                            "url: db://x, notes: n, createdAt: a, updatedAt: b)"));
    QVERIFY(!credential.toString().contains(QLatin1String("hunter2")));
    // An absent password is shown as null and not masked, so the text still tells whether one was
    // set.
    const auto withoutPassword = ProjectCredentialDto::fromJson(parse(R"({"id":1,"projectId":"p","name":"N","type":"T"})"));
    QVERIFY(withoutPassword.toString().contains(QLatin1String("password: null")));

    const auto type = ProjectTypeDto::fromJson(parse(
        R"({"id":"t","title":"T","stages":[{"id":"s","name":"S","sortOrder":1,"isActive":true,"projectTypeId":"t"}]})"));
    // Each stage is printed in its own full text form inside the list. The expected piece runs to
    // the closing parenthesis, so it also fixes links as the last field.
    QVERIFY(type.toString().contains(QLatin1String(
        "stages: [ProjectStageDto(id: s, name: S, description: null, sortOrder: 1, isActive: true, projectTypeId: t)], links: null)")));
    // The comma and space after the number make sure that 1500.0 is the whole value and not the
    // start of a longer one.
    QVERIFY(ProjectDto::fromJson(parse(kFullProject)).toString().contains(QLatin1String("budget: 1500.0, ")));
    const auto config = AttachmentConfigDto::fromJson(parse(kFullConfig));
    QVERIFY(config.toString().contains(QLatin1String("allowedFileTypes: [pdf, png]")));
}

void TestWireRecords::readersLeaveInputAlone()
{
    // Chosen to set off three repairs in one read: orgId fills organizationId, typeId fills
    // projectTypeId, and the blank title is replaced. A reader that made them in the caller's
    // value would change this object.
    const Json input = parse(R"({"orgId":7,"typeId":"t","title":" "})");
    // A separate copy, so a change to input can't change what it is compared with.
    const Json before = input;
    ProjectDto::fromBackendJson(input);
    TaskDto::fromBackendJson(parse(R"({"assignedUserIds":[1]})"));
    QCOMPARE(input, before);
}

#endif

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in a source file; without it the class's meta-object code
// would be missing at link time.
QTEST_GUILESS_MAIN(TestWireRecords)
#include "test_wire_records.moc"
