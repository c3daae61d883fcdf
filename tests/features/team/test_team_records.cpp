/*
 * Checks how team and organization records travel between JSON and C++ values, and the date-time
 * value they rely on. A test typically parses a JSON literal, reads it with a record's fromJson(),
 * then inspects the fields, the JSON written back by toJson(), the text form, equality or the
 * hash. Rejected input shows up as a WireFormatError, which a helper turns into text so that data
 * rows can state the expected outcome. No state is shared between tests.
 */
#include "features/team/data/models/employee_records.h"
#include "features/team/data/models/organization_records.h"

#include <QTest>
#include <QTimeZone>

using namespace zarn;
using namespace zarn::wire;

// Needed for the data tables that hold whole JSON documents in a column.
Q_DECLARE_METATYPE(Json)

#ifndef Q_MOC_RUN
namespace {

Json parse(const char* text) { return Json::parse(text); }

// Gives the message of the WireFormatError, or an empty string when the record reads, so callers
// treat empty as success. Other exception types are not caught here and would escape into the
// test.
template <typename R>
QString readFailure(const Json& json)
{
    try {
        R::fromJson(json);
    } catch (const WireFormatError& e) {
        return e.message();
    }
    return {};
}

// Write, encode, decode, read: the same record.
template <typename R>
R roundTrip(const R& record)
{
    return R::fromJson(Json::parse(record.toJson().dump()));
}

}  // namespace
#endif

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. There are no members, so the tests can be reordered freely.
class TestTeamRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dateTimeTexts_data();
    void dateTimeTexts();
    void dateTimesThatDoNotParse_data();
    void dateTimesThatDoNotParse();
    void dateTimeEquality();
    void employeeReads_data();
    void employeeReads();
    void employeeRoundTrip();
    void namedUnitsStayDistinct();
    void anyValuesAreHeldAsRead();
    void passwordIsMaskedInTextForm();
    void organizationReads_data();
    void organizationReads();
    void organizationDateTimesRoundTrip_data();
    void organizationDateTimesRoundTrip();
    void organizationWriterKeepsEveryKey();
    void valueTextFormNamesEveryField();
    void pinnedDocumentLists();
};

#ifndef Q_MOC_RUN

// Each row gives the input, the ISO text written back, the text for display, and whether the value
// is UTC. Both outputs have at least three fraction digits and differ in the separator, "T" or a
// blank. A "Z" or an offset makes the value UTC; with neither it stays local and is written
// without a suffix.
void TestTeamRecords::dateTimeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("utc");

    QTest::newRow("Z, milliseconds") << "2024-03-05T10:20:30.123Z" << "2024-03-05T10:20:30.123Z"
                                     << "2024-03-05 10:20:30.123Z" << true;
    QTest::newRow("local, no fraction") << "2024-03-05T10:20:30" << "2024-03-05T10:20:30.000"
                                        << "2024-03-05 10:20:30.000" << false;
    QTest::newRow("microseconds kept") << "2024-03-05T10:20:30.123456Z" << "2024-03-05T10:20:30.123456Z"
                                       << "2024-03-05 10:20:30.123456Z" << true;
    // The millisecond part is zero here, so the seven microseconds must neither vanish nor lose
    // their leading zeros.
    QTest::newRow("microseconds below a whole millisecond") << "2024-03-05T10:20:30.000007Z"
                                                            << "2024-03-05T10:20:30.000007Z"
                                                            << "2024-03-05 10:20:30.000007Z" << true;
    // The seventh digit is cut off, not rounded: .1234569 becomes .123456 and not .123457.
    QTest::newRow("past microseconds dropped") << "2024-03-05T10:20:30.1234569Z" << "2024-03-05T10:20:30.123456Z"
                                               << "2024-03-05 10:20:30.123456Z" << true;
    // A fraction is read from the left, so ".5" is 500 milliseconds and not 5.
    QTest::newRow("short fraction") << "2024-03-05T10:20:30.5" << "2024-03-05T10:20:30.500"
                                    << "2024-03-05 10:20:30.500" << false;
    // A missing time means midnight, and local, since no zone is given.
    QTest::newRow("date alone") << "2024-03-05" << "2024-03-05T00:00:00.000" << "2024-03-05 00:00:00.000" << false;
    QTest::newRow("blank separator") << "2024-03-05 10:20:30Z" << "2024-03-05T10:20:30.000Z"
                                     << "2024-03-05 10:20:30.000Z" << true;
    QTest::newRow("hour only") << "2024-03-05T10" << "2024-03-05T10:00:00.000" << "2024-03-05 10:00:00.000" << false;
    QTest::newRow("hour and minutes") << "2024-03-05T10:20Z" << "2024-03-05T10:20:00.000Z"
                                      << "2024-03-05 10:20:00.000Z" << true;
    // The offset is subtracted and then forgotten: 10:20:30 at +02:00 is kept as 08:20:30 UTC.
    QTest::newRow("offset applied") << "2024-03-05T10:20:30+02:00" << "2024-03-05T08:20:30.000Z"
                                    << "2024-03-05 08:20:30.000Z" << true;
    // Subtracting a negative offset adds: 23:30 plus 1:30 is 01:00 on the next day, so the date
    // has to move as well. The offset is also written without a colon.
    QTest::newRow("negative offset across midnight") << "2024-03-05T23:30:00-0130" << "2024-03-06T01:00:00.000Z"
                                                     << "2024-03-06 01:00:00.000Z" << true;
    QTest::newRow("hour-only offset") << "2024-03-05T10:00:00+05" << "2024-03-05T05:00:00.000Z"
                                      << "2024-03-05 05:00:00.000Z" << true;
    // A comma is accepted as the decimal mark but written back as a point, and ",25" is filled up
    // to .250.
    QTest::newRow("comma fraction") << "2024-03-05T10:20:30,25Z" << "2024-03-05T10:20:30.250Z"
                                    << "2024-03-05 10:20:30.250Z" << true;
}

void TestTeamRecords::dateTimeTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(QString, shown);
    QFETCH(bool, utc);
    const auto parsed = WireDateTime::parse(text);
    // QVERIFY leaves the function on failure, which protects the dereferences that follow.
    QVERIFY(parsed);
    QCOMPARE(parsed->isUtc(), utc);
    QCOMPARE(parsed->toIsoString(), written);
    QCOMPARE(parsed->toString(), shown);
    // What is written reads back as the same value.
    QCOMPARE(WireDateTime::parse(written), parsed);
}

// Out-of-range parts are refused and not carried over into the next unit.
void TestTeamRecords::dateTimesThatDoNotParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("words") << "yesterday";
    QTest::newRow("no month") << "2024-13-01";
    // 2023 is not a leap year, so the date has a valid shape but no such day exists.
    QTest::newRow("no such day") << "2023-02-29";
    QTest::newRow("hour 25") << "2024-03-05T25:00";
    QTest::newRow("other separator") << "2024-03-05X10:00";
    // The text is valid up to and including "Z"; a parser that stopped there would wrongly accept
    // it.
    QTest::newRow("trailing text") << "2024-03-05T10:00Zz";
    QTest::newRow("bad offset minutes") << "2024-03-05T10:00+01:75";
}

void TestTeamRecords::dateTimesThatDoNotParse()
{
    QFETCH(QString, text);
    // The same text is tried twice: directly, where the parser returns nothing, and inside a
    // record, where that must become an error naming the key. An empty createdAt is therefore an
    // error too, unlike a missing one.
    QVERIFY(!WireDateTime::parse(text));
    // Complete apart from the date, so createdAt is the only thing that can fail.
    Json json = parse(R"({"id":1,"organizationId":2,"title":"T"})");
    json["createdAt"] = text.toStdString();
    QVERIFY(readFailure<OrganizationValueDto>(json).contains(QLatin1String("createdAt")));
}

// Equality is about the moment for UTC values: 12:20:30 at +02:00 is 10:20:30Z. Equal values must
// also hash alike, or hashed containers would miss them. A local value differs from a UTC one even
// with the same clock reading.
void TestTeamRecords::dateTimeEquality()
{
    const auto utc = WireDateTime::parse(QStringLiteral("2024-03-05T10:20:30Z"));
    const auto offset = WireDateTime::parse(QStringLiteral("2024-03-05T12:20:30+02:00"));
    QCOMPARE(utc, offset);
    QCOMPARE(qHash(*utc), qHash(*offset));
    // The same wall-clock time, local: another value.
    QVERIFY(utc != WireDateTime::parse(QStringLiteral("2024-03-05T10:20:30")));
    // One microsecond apart.
    QVERIFY(WireDateTime::parse(QStringLiteral("2024-03-05T10:20:30.000001Z")) != utc);
    // A local value is the local moment.
    const auto local = WireDateTime::parse(QStringLiteral("2024-03-05T10:20:30"));
    // The expected value is built as local time too, so the check holds whatever zone the machine
    // is set to.
    QCOMPARE(local->dateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::LocalTime));
}

// The id is the one key an employee cannot do without. Other keys may be absent, and a null team
// counts as absent, but a present value of the wrong kind fails the read.
void TestTeamRecords::employeeReads_data()
{
    QTest::addColumn<Json>("json");
    QTest::addColumn<QString>("failingKey");  // empty: the read succeeds

    QTest::newRow("only id") << parse(R"({"id":7})") << "";
    QTest::newRow("empty object") << parse("{}") << "id";
    QTest::newRow("id as text") << parse(R"({"id":"7"})") << "id";
    QTest::newRow("enabled as text") << parse(R"({"id":7,"enabled":"true"})") << "enabled";
    // A fault inside a nested record is reported under the outer key, here "team" and not "name".
    QTest::newRow("team without name") << parse(R"({"id":7,"team":{"id":1}})") << "team";
    QTest::newRow("team null") << parse(R"({"id":7,"team":null})") << "";
    QTest::newRow("team not an object") << parse(R"({"id":7,"team":[1]})") << "team";
    QTest::newRow("user without id") << parse(R"({"id":7,"user":{"username":"a"}})") << "user";
    QTest::newRow("user type without name") << parse(R"({"id":7,"userType":{"id":2}})") << "userType";
    QTest::newRow("city without name") << parse(R"({"id":7,"city":{"id":2}})") << "city";
    // lastLogin is held as text, so a number is refused.
    QTest::newRow("lastLogin as number") << parse(R"({"id":7,"lastLogin":12})") << "lastLogin";
    QTest::newRow("lastLogin as text") << parse(R"({"id":7,"lastLogin":"2024-01-02T03:04:05Z"})") << "";
    QTest::newRow("unknown keys ignored") << parse(R"({"id":7,"salary":100})") << "";
}

void TestTeamRecords::employeeReads()
{
    QFETCH(Json, json);
    QFETCH(QString, failingKey);
    const QString failure = readFailure<EmployeeDto>(json);
    if (failingKey.isEmpty()) {
        QCOMPARE(failure, QString());
        // Every row expected to succeed uses id 7; a new one must do so as well.
        QCOMPARE(EmployeeDto::fromJson(json).id, 7);
    } else {
        // Searching with the quotes included keeps a short key such as "id" from matching inside
        // another word of the message.
        QVERIFY2(failure.contains(QLatin1Char('"') + failingKey + QLatin1Char('"')), qPrintable(failure));
    }
}

void TestTeamRecords::employeeRoundTrip()
{
    // The id of 7.9 is deliberate: a fractional number is cut to 7, not rounded to 8. Nested
    // records, raw lists and objects, and an explicit null are all included, so the round trip
    // covers each kind of field.
    const Json json = parse(R"({"id":7.9,"user":{"id":3,"roles":["a","b"],"createdBy":{"x":[1,2]},"password":"pw"},
        "firstName":"Ann","title":"Lead","team":{"id":1,"name":"Core","organizationId":4},
        "userType":{"id":2,"name":"Staff"},"city":{"id":5,"name":"Oslo","countryId":1},
        "enabled":true,"lastLogin":"2024-01-02T03:04:05.123456Z","createdBy":null})");
    const EmployeeDto employee = EmployeeDto::fromJson(json);
    QCOMPARE(employee.id, 7);
    QCOMPARE(employee.user->id, 3);
    QCOMPARE(employee.team->name, QStringLiteral("Core"));
    // The text comes back character for character, with its microseconds and "Z", because this
    // field is not turned into a date-time.
    QCOMPARE(employee.lastLogin, QStringLiteral("2024-01-02T03:04:05.123456Z"));
    QCOMPARE(roundTrip(employee), employee);
    QCOMPARE(qHash(roundTrip(employee)), qHash(employee));

    const Json written = employee.toJson();
    // The input has ten keys but 23 are written: fields without a value appear as null instead of
    // being left out. The key order counts too; "country" and "department" sort before "id", so an
    // alphabetical object would not begin with "id" as expected below. Adding a field to the
    // record means raising its count here.
    QCOMPARE(written.size(), size_t(23));
    QVERIFY(written.at("country").is_null());
    QVERIFY(written.at("department").is_null());
    QCOMPARE(written.at("user").size(), size_t(28));
    QCOMPARE(written.at("team").size(), size_t(5));
    // Keys in table order.
    QCOMPARE(QString::fromStdString(written.begin().key()), QStringLiteral("id"));
}

void TestTeamRecords::namedUnitsStayDistinct()
{
    // One document is read as several record types. Each takes the keys it knows and ignores the
    // rest, so the city drops organizationId when written.
    const Json json = parse(R"({"id":1,"name":"North","organizationId":9})");
    QCOMPARE(DepartmentDto::fromJson(json).organizationId, 9);
    QCOMPARE(TeamDto::fromJson(json).name, QStringLiteral("North"));
    QCOMPARE(CountryDto::fromJson(json).id, 1);
    QVERIFY(TeamDto::fromJson(json).toString().startsWith(QLatin1String("TeamDto(")));
    QVERIFY(DepartmentDto::fromJson(json).toString().startsWith(QLatin1String("DepartmentDto(")));
    // A city has no organization.
    QCOMPARE(CityDto::fromJson(json).toJson().contains("organizationId"), false);
    // Checked at compile time: records of similar shape must not become comparable with each
    // other, for example through a shared base or an implicit conversion.
    static_assert(!std::equality_comparable_with<TeamDto, DepartmentDto>);
}

// Roles and createdBy have no fixed shape and are kept as the JSON they came as. The order inside
// a list is therefore part of the value, and swapping two roles makes the profiles unequal.
void TestTeamRecords::anyValuesAreHeldAsRead()
{
    const auto a = UserProfileDto::fromJson(parse(R"({"id":1,"roles":["admin","user"],"createdBy":{"id":2}})"));
    const auto b = UserProfileDto::fromJson(parse(R"({"id":1,"roles":["user","admin"],"createdBy":{"id":2}})"));
    QCOMPARE(a.roles->dump(), std::string(R"(["admin","user"])"));
    QCOMPARE(a.createdBy->dump(), std::string(R"({"id":2})"));
    QVERIFY(!(a == b));
}

// Masking belongs to toString(); the field itself still holds the password as read, so code that
// prints or logs the field directly gets the real text.
void TestTeamRecords::passwordIsMaskedInTextForm()
{
    const auto profile = UserProfileDto::fromJson(parse(R"({"id":1,"username":"ann","password":"hunter2-secret"})"));
    QCOMPARE(profile.password, QStringLiteral("hunter2-secret"));
    const QString text = profile.toString();
    QVERIFY(!text.contains(QLatin1String("hunter2")));
    QVERIFY(text.contains(QLatin1String("password: ***")));
    // Also inside an employee's text form.
    Json employee = parse(R"({"id":7})");
    employee["user"] = profile.toJson();
    // An employee's text form includes its user, so the mask has to hold at that depth as well.
    QVERIFY(!EmployeeDto::fromJson(employee).toString().contains(QLatin1String("hunter2")));
    // An absent password shows as null.
    QVERIFY(UserProfileDto::fromJson(parse(R"({"id":1})")).toString().contains(QLatin1String("password: null")));
}

// The three types differ in strictness: an organization reads from an empty object, a value needs
// a title, and a pinned document needs a fileId. Being optional does not excuse a wrong type, so
// an organization with a text id or a numeric createdAt still fails.
void TestTeamRecords::organizationReads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<Json>("json");
    QTest::addColumn<bool>("reads");

    QTest::newRow("empty organization") << "organization" << parse("{}") << true;
    QTest::newRow("empty value") << "value" << parse("{}") << false;
    QTest::newRow("empty pinned document") << "pinned" << parse("{}") << false;
    QTest::newRow("value without title") << "value" << parse(R"({"id":1,"organizationId":2})") << false;
    QTest::newRow("pinned without fileId") << "pinned" << parse(R"({"id":1,"organizationId":2})") << false;
    QTest::newRow("pinned with numeric fileId") << "pinned" << parse(R"({"id":1,"organizationId":2,"fileId":3})")
                                                << false;
    // One wrong element spoils the whole list; it is not skipped to leave just "a".
    QTest::newRow("teamIds holding a number") << "pinned"
                                              << parse(R"({"id":1,"organizationId":2,"fileId":"f","teamIds":["a",3]})")
                                              << false;
    QTest::newRow("organization createdAt not a date") << "organization" << parse(R"({"createdAt":"soon"})") << false;
    QTest::newRow("organization createdAt a number") << "organization" << parse(R"({"createdAt":5})") << false;
    QTest::newRow("organization id as text") << "organization" << parse(R"({"id":"5"})") << false;
}

void TestTeamRecords::organizationReads()
{
    QFETCH(QString, type);
    QFETCH(Json, json);
    QFETCH(bool, reads);
    QString failure;
    // A record type cannot be stored in a data column, so its name is mapped here. Any name other
    // than the first two is read as a pinned document, so a new type needs its own branch.
    if (type == QLatin1String("organization"))
        failure = readFailure<OrganizationDto>(json);
    else if (type == QLatin1String("value"))
        failure = readFailure<OrganizationValueDto>(json);
    else
        failure = readFailure<OrganizationPinnedDocumentDto>(json);
    QCOMPARE(failure.isEmpty(), reads);
}

// Whether a time is UTC or local must survive writing, since the suffix is the only trace of it in
// the text.
void TestTeamRecords::organizationDateTimesRoundTrip_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("utc");
    QTest::newRow("Z stays UTC") << "2024-06-01T08:00:00Z" << "2024-06-01T08:00:00.000Z" << true;
    QTest::newRow("local stays local") << "2024-06-01T08:00:00" << "2024-06-01T08:00:00.000" << false;
    QTest::newRow("microseconds") << "2024-06-01T08:00:00.654321Z" << "2024-06-01T08:00:00.654321Z" << true;
}

void TestTeamRecords::organizationDateTimesRoundTrip()
{
    QFETCH(QString, createdAt);
    QFETCH(QString, written);
    QFETCH(bool, utc);
    Json json = parse(R"({"id":1,"organizationId":2,"title":"Care","enabled":false})");
    json["createdAt"] = createdAt.toStdString();
    const auto value = OrganizationValueDto::fromJson(json);
    QCOMPARE(value.createdAt->isUtc(), utc);
    QCOMPARE(QString::fromStdString(value.toJson().at("createdAt").get<std::string>()), written);
    QCOMPARE(roundTrip(value), value);
    // The field isActive is stored under the key "enabled". False is a value of its own here and
    // must not turn into null on the way out.
    QCOMPARE(value.isActive, false);
    QCOMPARE(value.toJson().at("enabled"), Json(false));

    // Reuses the document for an organization with the dates swapped: createdAt is now null and
    // updatedAt carries the text, so a missing and a present date pass through the same round
    // trip.
    json["createdAt"] = nullptr;
    json["updatedAt"] = createdAt.toStdString();
    OrganizationDto organization = OrganizationDto::fromJson(json);
    QCOMPARE(roundTrip(organization), organization);
}

// Keys without a value are still written, as null. The value is read from three keys and written
// with nine, and even an empty organization yields 14. These counts have to be changed along with
// the fields of a record.
void TestTeamRecords::organizationWriterKeepsEveryKey()
{
    const auto value = OrganizationValueDto::fromJson(parse(R"({"id":1,"organizationId":2,"title":"Care"})"));
    const Json written = value.toJson();
    QCOMPARE(written.size(), size_t(9));
    QVERIFY(written.at("enabled").is_null());
    // Tests that no value is held, which is not the same as holding false.
    QVERIFY(!value.isActive);
    QCOMPARE(OrganizationDto::fromJson(parse("{}")).toJson().size(), size_t(14));
    const auto document = OrganizationPinnedDocumentDto::fromJson(parse(R"({"id":1,"organizationId":2,"fileId":"f"})"));
    QCOMPARE(document.toJson().size(), size_t(26));
    QCOMPARE(roundTrip(document), document);
}

void TestTeamRecords::valueTextFormNamesEveryField()
{
    const auto value = OrganizationValueDto::fromJson(
        parse(R"({"id":1,"organizationId":2,"title":"Care","createdAt":"2024-06-01T08:00:00.5Z"})"));
    // The whole string is compared, so field order and spelling are fixed. It uses field names and
    // not JSON keys, hence isActive for "enabled", and the display form of dates: ".5Z" becomes
    // ".500Z" with a blank before the time.
    QCOMPARE(value.toString(),
             QStringLiteral("OrganizationValueDto(id: 1, organizationId: 2, title: Care, description: null, "
                            "isActive: null, createdAt: 2024-06-01 08:00:00.500Z, updatedAt: null, "
                            "createdById: null, updatedById: null)"));
    const auto document = OrganizationPinnedDocumentDto::fromJson(
        parse(R"({"id":1,"organizationId":2,"fileId":"f","tags":["x","y"],"enabled":true})"));
    QVERIFY(document.toString().startsWith(QLatin1String("OrganizationPinnedDocumentDto(id: 1, ")));
    // List items appear without quotes, unlike in JSON.
    QVERIFY(document.toString().contains(QLatin1String("tags: [x, y]")));
    QVERIFY(document.toString().contains(QLatin1String("isActive: true")));
}

// An empty list is not the same as an absent one: teamIds holds a value, and that value has no
// items. Tags compare in order, so [x, y] and [y, x] make two different documents.
void TestTeamRecords::pinnedDocumentLists()
{
    const auto empty = OrganizationPinnedDocumentDto::fromJson(
        parse(R"({"id":1,"organizationId":2,"fileId":"f","teamIds":[]})"));
    QVERIFY(empty.teamIds);
    QVERIFY(empty.teamIds->isEmpty());
    const auto a = OrganizationPinnedDocumentDto::fromJson(
        parse(R"({"id":1,"organizationId":2,"fileId":"f","tags":["x","y"]})"));
    const auto b = OrganizationPinnedDocumentDto::fromJson(
        parse(R"({"id":1,"organizationId":2,"fileId":"f","tags":["y","x"]})"));
    QVERIFY(!(a == b));
    QCOMPARE(a, roundTrip(a));
}

#endif

// The records need no window system, so a QCoreApplication is enough. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTeamRecords)
#include "test_team_records.moc"
