/*
 * Checks how the wire kit reads records from JSON and writes them back as JSON and text, using one
 * small record that lists its own fields. The record's base supplies fromJson(), toJson() and
 * toString() from that list, so the tests exercise the kit through it. Table-driven tests cover
 * number conversion, the text form of JSON values and date parsing; the others cover all member
 * kinds, nested errors and JSON equality. Wrong input is expected to surface as a WireFormatError
 * that names the record and the key.
 */
#include "core/models/wire_record.h"

#include <QTest>

using namespace zarn;

// The date tests use these optionals as column types, and test data is stored by meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QString>)

// A small record of every member kind, to check the kit apart from any feature's records.
struct Sample : wire::Record<Sample> {
    QString name;
    // Not an optional, so the key is required, and null counts as missing.
    qint64 count = 0;
    // A key absent from the input leaves an optional member empty, and toJson() then writes it as
    // null.
    std::optional<double> ratio;
    std::optional<bool> flag;
    std::optional<QStringList> tags;
    std::optional<Json> extra;
    std::optional<Json> meta;
    // A record may nest its own type, since QList keeps its items outside the object and the size
    // stays finite.
    std::optional<QList<Sample>> children;

    // Opens both the toString() text and the error messages.
    static constexpr const char* kTypeName = "Sample";
    // The order here is the order of the keys in toJson() and toString(). A member left out would
    // be neither read nor written. The extra member accepts any JSON kind, while meta is
    // restricted to objects by its rule.
    static constexpr auto fields()
    {
        return std::tuple{wire::field("name", &Sample::name),   wire::field("count", &Sample::count),
                          wire::field("ratio", &Sample::ratio), wire::field("flag", &Sample::flag),
                          wire::field("tags", &Sample::tags),   wire::field("extra", &Sample::extra),
                          wire::field("meta", &Sample::meta, wire::Rule::Object),
                          wire::field("children", &Sample::children)};
    }
};

class TestWireRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integers_data();
    void integers();
    void kinds();
    void texts_data();
    void texts();
    void jsonEquality();
    void dates_data();
    void dates();
};

#ifndef Q_MOC_RUN

// In the failing rows the expected 0 is a filler that is not compared.
void TestWireRecord::integers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("fails");
    QTest::newRow("whole") << "7" << qint64(7) << false;
    QTest::newRow("real") << "2.9" << qint64(2) << false;
    // Reals are cut toward zero: -2.9 gives -2, where rounding down would give -3.
    QTest::newRow("negative real") << "-2.9" << qint64(-2) << false;
    QTest::newRow("whole real") << "5.0" << qint64(5) << false;
    QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max() << false;
    // One above the largest qint64. It must be refused and not wrap round to a negative number.
    QTest::newRow("beyond, unsigned") << "9223372036854775808" << qint64(0) << true;
    QTest::newRow("beyond, real") << "1e19" << qint64(0) << true;
    QTest::newRow("text") << "\"7\"" << qint64(0) << true;
    QTest::newRow("boolean") << "true" << qint64(0) << true;
    QTest::newRow("null is missing") << "null" << qint64(0) << true;
}

void TestWireRecord::kinds()
{
    // Here ratio is a whole number going into a double, and "ignored" is a key the record does not
    // know, which must be skipped without an error.
    const Json json = Json::parse(R"({"name":"a","count":1,"ratio":2,"flag":false,"tags":["x"],"extra":"any",
        "meta":{"k":1},"children":[{"name":"b","count":2}],"ignored":true})");
    const Sample sample = Sample::fromJson(json);
    QCOMPARE(*sample.ratio, 2.0);
    QCOMPARE(*sample.tags, QStringList{QStringLiteral("x")});
    QCOMPARE(sample.children->at(0).name, QStringLiteral("b"));
    // The number 2 comes back as 2.0 because it is held as a double. The unknown key is gone, and
    // the child shows its absent members as null.
    QCOMPARE(QString::fromStdString(sample.toJson().dump()),
             QStringLiteral(R"({"name":"a","count":1,"ratio":2.0,"flag":false,"tags":["x"],"extra":"any","meta":{"k":1},)"
                            R"("children":[{"name":"b","count":2,"ratio":null,"flag":null,"tags":null,"extra":null,"meta":null,"children":null}]})"));
    QCOMPARE(sample.toString(),
             QStringLiteral("Sample(name: a, count: 1, ratio: 2.0, flag: false, tags: [x], extra: any, meta: {k: 1}, "
                            "children: [Sample(name: b, count: 2, ratio: null, flag: null, tags: null, extra: null, meta: null, children: null)])"));
    // The array breaks the object rule of meta, although extra would take it. The next two lines
    // show that text is not converted to a number, nor 0 to a boolean.
    QVERIFY_THROWS_EXCEPTION(wire::WireFormatError, Sample::fromJson(Json::parse(R"({"name":"a","count":1,"meta":[1]})")));
    QVERIFY_THROWS_EXCEPTION(wire::WireFormatError, Sample::fromJson(Json::parse(R"({"name":"a","count":1,"ratio":"2"})")));
    QVERIFY_THROWS_EXCEPTION(wire::WireFormatError, Sample::fromJson(Json::parse(R"({"name":"a","count":1,"flag":0})")));
    // A nested failure names the list, the item and the inner key.
    try {
        Sample::fromJson(Json::parse(R"({"name":"a","count":1,"children":[{"name":"b","count":1},{"name":"c"}]})"));
        // Reached if nothing was thrown; without it a missing error would pass unnoticed.
        QFAIL("read a child without count");
    } catch (const wire::WireFormatError& e) {
        // Items are counted from 0, so the second child is item 1. The inner message is appended
        // whole after the outer type, key and item.
        QCOMPARE(e.message(), QStringLiteral("Sample: \"children\" item 1: Sample: \"count\" is required"));
    }
}

void TestWireRecord::texts_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << "\"a b\"" << "a b";
    QTest::newRow("integer") << "42" << "42";
    QTest::newRow("negative") << "-3" << "-3";
    // A real keeps its ".0", so 42 and 42.0 have different text forms.
    QTest::newRow("whole real") << "42.0" << "42.0";
    QTest::newRow("real") << "2.5" << "2.5";
    QTest::newRow("tenth") << "0.1" << "0.1";
    QTest::newRow("large real") << "1e21" << "1e+21";
    QTest::newRow("boolean") << "true" << "true";
    QTest::newRow("null") << "null" << "null";
    // Text inside a container keeps its quotes, while text on its own, as in the first row, loses
    // them.
    QTest::newRow("array") << "[1,\"x\"]" << R"([1,"x"])";
    QTest::newRow("object") << R"({"b":1,"a":2})" << R"({"b":1,"a":2})";
}

void TestWireRecord::jsonEquality()
{
    const Json a = Json::parse(R"({"a":1,"b":{"c":[1,2],"d":null}})");
    // Differs from the first value in key order and in 1.0 for 1, and neither may matter.
    const Json b = Json::parse(R"({"b":{"d":null,"c":[1.0,2]},"a":1})");
    const Json c = Json::parse(R"({"a":1,"b":{"c":[2,1],"d":null}})");
    QVERIFY(wire::jsonEqual(a, b));
    // Equal values need equal hashes, or a hashed container would miss one of them.
    QCOMPARE(wire::jsonHash(a), wire::jsonHash(b));
    // Items of a list are compared in order, so [1,2] and [2,1] differ.
    QVERIFY(!wire::jsonEqual(a, c));
    QVERIFY(!wire::jsonEqual(Json("1"), Json(1)));
    QVERIFY(!wire::jsonEqual(Json::parse(R"({"a":1})"), Json::parse(R"({"a":1,"b":2})")));
}

void TestWireRecord::dates_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<QDateTime>>("expected");
    const QDateTime utc(QDate(2024, 1, 15), QTime(10, 30), Qt::UTC);
    QTest::newRow("absent") << std::optional<QString>() << std::optional<QDateTime>();
    QTest::newRow("a word") << std::optional<QString>(QStringLiteral("soon")) << std::optional<QDateTime>();
    QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QDateTime>();
    QTest::newRow("utc") << std::optional<QString>(QStringLiteral("2024-01-15T10:30:00Z")) << std::optional<QDateTime>(utc);
    QTest::newRow("offset") << std::optional<QString>(QStringLiteral("2024-01-15T12:30:00+02:00"))
                            << std::optional<QDateTime>(utc);
    // An offset gives the UTC value, whose day is the one shown.
    QTest::newRow("offset across midnight") << std::optional<QString>(QStringLiteral("2025-03-15T01:00:00+02:00"))
                                            << std::optional<QDateTime>(QDateTime(QDate(2025, 3, 14), QTime(23, 0), Qt::UTC));
    // QDateTime holds milliseconds, so .123456 is cut to 123.
    QTest::newRow("microseconds") << std::optional<QString>(QStringLiteral("2024-01-15T10:30:00.123456Z"))
                                  << std::optional<QDateTime>(utc.addMSecs(123));
    // Without a zone the time is taken as local, so this expected value has no UTC marker.
    QTest::newRow("local") << std::optional<QString>(QStringLiteral("2024-01-15T10:30:00"))
                           << std::optional<QDateTime>(QDateTime(QDate(2024, 1, 15), QTime(10, 30)));
    QTest::newRow("date only") << std::optional<QString>(QStringLiteral("2024-01-15"))
                               << std::optional<QDateTime>(QDate(2024, 1, 15).startOfDay());
}

void TestWireRecord::integers()
{
    QFETCH(QString, json);
    QFETCH(qint64, expected);
    QFETCH(bool, fails);
    Json object = Json::object();
    object["name"] = "n";
    object["count"] = Json::parse(json.toStdString());
    try {
        const Sample sample = Sample::fromJson(object);
        // Fails the rows that should have thrown but were read.
        QVERIFY(!fails);
        QCOMPARE(sample.count, expected);
    } catch (const wire::WireFormatError& e) {
        QVERIFY2(fails, qPrintable(e.message()));
        QVERIFY(e.message().startsWith(QLatin1String("Sample: \"count\"")));
    }
}

void TestWireRecord::texts()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    QCOMPARE(wire::textForm(Json::parse(json.toStdString())), text);
}

void TestWireRecord::dates()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<QDateTime>, expected);
    const std::optional<QDateTime> parsed = wire::parseDateTime(text);
    // Returns from the test on a mismatch, so both values exist when they are dereferenced below.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(*parsed, *expected);
        // Two QDateTime values are equal when they name the same instant, whatever their zone. The
        // time spec and the day are therefore compared separately: 01:00+02:00 on 15 March must
        // show as 14 March.
        QCOMPARE(parsed->timeSpec(), expected->timeSpec());
        QCOMPARE(parsed->date(), expected->date());
    }
}

#endif

QTEST_GUILESS_MAIN(TestWireRecord)
#include "test_wire_record.moc"
