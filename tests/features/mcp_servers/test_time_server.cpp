// The time server over its worker with a fixed clock, and its date reader and pattern formatter.
#include "composition/built_in_servers.h"
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/mcp/mcp_server_registry.h"
#include "core/services/service_locator.h"
#include "features/mcp_servers/time/time_server.h"
#include "mcp_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace zarn;
using namespace zarn::mcp;
using namespace zarn::test;

namespace {

// 2025-01-10 20:00:00 UTC, on a machine in Berlin (21:00 there).
TimeSource fixedSource(QByteArray systemZoneId = "Europe/Berlin")
{
    // The fields are set one at a time, so a test can take this source and change just one of
    // them, as systemZone() does with localZone.
    TimeSource source;
    // A constant lambda stands in for the clock, so repeated calls see one instant. Expected texts
    // such as 1736539200000 ms or "45 seconds ago" hold only for this moment.
    source.now = [] { return QDateTime(QDate(2025, 1, 10), QTime(20, 0), QTimeZone::utc()); };
    source.localZone = QTimeZone("Europe/Berlin");
    // The zone name is kept apart from localZone. A test can therefore empty the name while local
    // times are still read in Berlin.
    source.systemZoneId = std::move(systemZoneId);
    return source;
}

}  // namespace

// Runs the time server in two ways: behind an McpClient on a worker, and as a plain local object
// for the zone name and the static helpers. m_client lives from initTestCase() to
// cleanupTestCase() and serves the sample rows and the FIFO test, while listing() opens and closes
// a client of its own.
class TestTimeServer : public QObject {
    Q_OBJECT

    std::unique_ptr<McpClient> m_client;

    // The transport is started first because connect() then takes it over by move. After that this
    // function has no transport left to start.
    std::unique_ptr<McpClient> connect(McpEntryPoint entryPoint)
    {
        auto transport = std::make_unique<IsolateTransport>(std::move(entryPoint), QMap<QString, QString>{});
        runTask(transport->start());
        auto client = std::make_unique<McpClient>();
        runTask(client->connect(std::move(transport)));
        return client;
    }

    static McpEntryPoint fixedEntry(TimeSource source)
    {
        // The source is captured by value because the entry point runs after fixedEntry() has
        // returned. It is read before the first co_await, while the lambda object is sure to
        // exist.
        return [source](IsolateStartupArgs args) -> QCoro::Task<> {
            auto* server = new TimeServer(source, args.owner);
            co_await server->start(args.replyPort);
        };
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listing();
    // Qt Test finds a row table by its name: samples_data() runs first, then samples() once for
    // each row. Renaming one without the other leaves the test without its columns.
    void samples_data();
    void samples();
    void systemZone();
    void aFifoIsNoZone();
    void readsIsoText_data();
    void readsIsoText();
    void formatsPatterns_data();
    void formatsPatterns();
};

#ifndef Q_MOC_RUN

void TestTimeServer::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    // Must come before listing(), which looks up "zarn-time" in the registry and dereferences the
    // result without a check.
    registerBuiltInServers();
    m_client = connect(fixedEntry(fixedSource()));
}

void TestTimeServer::cleanupTestCase()
{
    runTask(m_client->disconnect());
    m_client.reset();
    // Waits up to 5 seconds for the worker count to reach 0, since a worker may still be ending
    // when disconnect() is done. The worker used by listing() counts too.
    QTRY_COMPARE_WITH_TIMEOUT(IsolateTransport::liveWorkers(), 0, 5000);
}

// Takes the registered entry point rather than fixedEntry(), so the real clock is behind it and
// the timestamp can be checked only by its opening words.
void TestTimeServer::listing()
{
    auto client = connect(*McpServerRegistry::getEntryPoint(QStringLiteral("zarn-time")));
    QCOMPARE(client->serverInfo()->name, QStringLiteral("zarn-time"));
    QCOMPARE(client->serverInfo()->version, QStringLiteral("1.0.5"));
    const auto tools = runTask(client->listTools());
    QStringList names;
    for (const McpTool& tool : tools)
        names << tool.name;
    // The order counts as well as the names. The checks below pick tools by index, so tools[2] is
    // days_in_month and tools[4] is convert_time.
    QCOMPARE(names, (QStringList{"current_time", "relative_time", "days_in_month", "get_timestamp", "convert_time", "get_week_year"}));
    const Json expected = Json::parse(R"({"type":"object","properties":{
        "format":{"type":"string","description":"The format of the time, default is empty string",
                  "enum":["h:mm A","h:mm:ss A","YYYY-MM-DD HH:mm:ss","YYYY-MM-DD","YYYY-MM","MM/DD/YYYY","MM/DD/YY","YYYY/MM/DD","YYYY/MM"],
                  "default":"YYYY-MM-DD HH:mm:ss"},
        "timezone":{"type":"string","description":"The timezone of the time, IANA timezone name, e.g. Asia/Shanghai"}},
        "required":["format"]})");
    // Parsing and dumping the expected text removes its line breaks and indents. The dumps are
    // then compared as strings, so the key order has to match too.
    QCOMPARE(fromStd(tools[0].inputSchema.dump()), fromStd(expected.dump()));
    // The schema has no "required" key because the date may be left out; the "this month" sample
    // relies on that.
    QCOMPARE(fromStd(tools[2].inputSchema.dump()),
             fromStd(Json::parse(R"({"type":"object","properties":{"date":{"type":"string",
                 "description":"The date to get the days in month. Format: YYYY-MM-DD"}}})").dump()));
    QCOMPARE(tools[4].inputSchema["required"].size(), size_t(3));
    QVERIFY(runTask(client->listPrompts()).empty());
    QVERIFY(runTask(client->listResources()).empty());
    // The real clock answers too.
    const McpCallToolResult now = runTask(client->callTool(QStringLiteral("get_timestamp"), Json::object()));
    QVERIFY(now.content.at(0).text().startsWith(QLatin1String("The current timestamp is ")));
    runTask(client->disconnect());
}

void TestTimeServer::samples_data()
{
    // The arguments travel as JSON text and are parsed in samples(), so a row can also hold
    // wrongly typed values such as {"date": 5}.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("isError");

    // New York is five hours behind UTC in January, so 20:00 there is 01:00 UTC on the next day,
    // which is also London time.
    QTest::newRow("convert New York to London") << "convert_time"
        << R"({"sourceTimezone": "America/New_York", "targetTimezone": "Europe/London", "time": "2025-01-10 20:00:00"})"
        << "Current time in America/New_York is 2025-01-10 20:00:00, and the time in Europe/London is 2025-01-11 01:00:00. The time difference is 5 hours."
        << false;
    // Kolkata is 5:30 ahead of UTC: 12:30:45 becomes 07:00:45. The difference of -5.5 hours is cut
    // towards zero to -5, not rounded down to -6.
    QTest::newRow("convert keeps seconds, drops fractions") << "convert_time"
        << R"({"sourceTimezone": "Asia/Kolkata", "targetTimezone": "UTC", "time": "2025-03-23T12:30:45.900"})"
        << "Current time in Asia/Kolkata is 2025-03-23 12:30:45, and the time in UTC is 2025-03-23 07:00:45. The time difference is -5 hours."
        << false;
    // 12:00+02:00 is 10:00 UTC. That 10:00 is then taken as the wall clock in Tokyo, nine hours
    // ahead, which gives 01:00 UTC.
    QTest::newRow("convert with an offset reads it as UTC first") << "convert_time"
        << R"({"sourceTimezone": "Asia/Tokyo", "targetTimezone": "UTC", "time": "2025-03-23 12:00:00+02:00"})"
        << "Current time in Asia/Tokyo is 2025-03-23 10:00:00, and the time in UTC is 2025-03-23 01:00:00. The time difference is -9 hours."
        << false;
    QTest::newRow("convert unknown zone") << "convert_time"
        << R"({"sourceTimezone": "Mars/Base", "targetTimezone": "UTC", "time": "2025-01-10 20:00:00"})"
        << "Error: FormatException: Error converting time: Unknown time zone: Mars/Base. Make sure timezones are valid IANA names."
        << true;
    // 1 January 2021 is a Friday, so ISO 8601 counts it in week 53 of 2020, while the plain week
    // starts again at 1.
    QTest::newRow("week 2021-01-01") << "get_week_year" << R"({"date": "2021-01-01"})"
        << "The week of the year is 1, and the isoWeek of the year is 53." << false;
    // The opposite case: 30 December 2024 is a Monday and opens ISO week 1 of 2025. As day 365 it
    // lies in the 53rd block of seven days.
    QTest::newRow("week 2024-12-30") << "get_week_year" << R"({"date": "2024-12-30"})"
        << "The week of the year is 53, and the isoWeek of the year is 1." << false;
    QTest::newRow("week 2025-03-23") << "get_week_year" << R"({"date": "2025-03-23"})"
        << "The week of the year is 12, and the isoWeek of the year is 12." << false;
    QTest::newRow("week today") << "get_week_year" << R"({})"
        << "The week of the year is 2, and the isoWeek of the year is 2." << false;
    // A time without a zone is read in Berlin, where it is 21:00. The 90 minutes since 19:30 are
    // cut to one whole hour, and the unit stays plural.
    QTest::newRow("90 minutes ago") << "relative_time" << R"({"time": "2025-01-10 19:30:00"})" << "1 hours ago" << false;
    // A time in the future has no form of its own and gives "now", however far ahead it is here.
    QTest::newRow("two days ahead") << "relative_time" << R"({"time": "2025-01-12 21:00:00"})" << "now" << false;
    // The Z overrides the local zone: 19:00 UTC on the 7th to 20:00 UTC on the 10th is 73 hours,
    // or three whole days.
    QTest::newRow("three days ago in UTC") << "relative_time" << R"({"time": "2025-01-07T19:00:00Z"})" << "3 days ago" << false;
    QTest::newRow("seconds ago") << "relative_time" << R"({"time": "2025-01-10 20:59:15"})" << "45 seconds ago" << false;
    QTest::newRow("unreadable time") << "relative_time" << R"({"time": "yesterday"})"
        << "Error: FormatException: Invalid time format: yesterday" << true;
    // Unlike relative_time, get_timestamp reads a time without a zone as UTC. One second after the
    // epoch is therefore 1000 ms, with no Berlin hour taken off.
    QTest::newRow("timestamp of one second") << "get_timestamp" << R"({"time": "1970-01-01 00:00:01"})"
        << "The timestamp of 1970-01-01 00:00:01 (parsed as UTC) is 1000 ms." << false;
    QTest::newRow("timestamp now") << "get_timestamp" << R"({})" << "The current timestamp is 1736539200000 ms." << false;
    QTest::newRow("February of a leap year") << "days_in_month" << R"({"date": "2024-02-10"})" << "The number of days in month is 29." << false;
    QTest::newRow("February") << "days_in_month" << R"({"date": "2023-02-10"})" << "The number of days in month is 28." << false;
    // Berlin moves its clocks on 31 March 2024, so that month is an hour short of 31 full days.
    // Dividing its length by 24 hours and cutting would give 30.
    QTest::newRow("March with summer time") << "days_in_month" << R"({"date": "2024-03-15"})" << "The number of days in month is 31." << false;
    QTest::newRow("this month") << "days_in_month" << R"({})" << "The number of days in month is 31." << false;
    QTest::newRow("date not text") << "days_in_month" << R"({"date": 5})"
        << "Error: The argument \"date\" must be text" << true;
    // 20:00 UTC is already 05:00 of the next day in Tokyo, so the two halves of the answer must be
    // formatted from different wall clocks.
    QTest::newRow("UTC and Tokyo dates differ") << "current_time" << R"({"format": "YYYY-MM-DD", "timezone": "Asia/Tokyo"})"
        << "Current UTC time is 2025-01-10, and the time in Asia/Tokyo is 2025-01-11." << false;
    QTest::newRow("twelve-hour clock") << "current_time" << R"({"format": "h:mm:ss A", "timezone": "America/New_York"})"
        << "Current UTC time is 8:00:00 PM, and the time in America/New_York is 3:00:00 PM." << false;
    QTest::newRow("system zone") << "current_time" << R"({"format": "YYYY-MM-DD HH:mm:ss"})"
        << "Current UTC time is 2025-01-10 20:00:00, and the time in Europe/Berlin is 2025-01-10 21:00:00." << false;
    QTest::newRow("two-digit year") << "current_time" << R"({"format": "MM/DD/YY", "timezone": "UTC"})"
        << "Current UTC time is 01/10/25, and the time in UTC is 01/10/25." << false;
    // When the pattern is refused, both times fall back to ISO text with milliseconds. The UTC
    // half ends in Z, the zone half in a numeric offset, even for UTC.
    QTest::newRow("pattern that cannot be applied") << "current_time" << R"({"format": "Q", "timezone": "UTC"})"
        << "Current UTC time is 2025-01-10T20:00:00.000Z, and the time in UTC is 2025-01-10T20:00:00.000+00:00." << false;
    QTest::newRow("unknown zone") << "current_time" << R"({"format": "YYYY-MM-DD", "timezone": "Nowhere/Land"})"
        << "Error: Unknown time zone: Nowhere/Land" << true;
    // A zone name is never a path: neither a climb out of the zone folder nor a file there that no
    // zone list names is opened.
    QTest::newRow("path out of the zone folder") << "current_time" << R"({"format": "YYYY-MM-DD", "timezone": "../../../etc/localtime"})"
        << "Error: Unknown time zone: ../../../etc/localtime" << true;
    // The same refusal through convert_time, which wraps the zone error in its own FormatException
    // text.
    QTest::newRow("absolute path") << "convert_time"
        << R"({"sourceTimezone": "/tmp/zone", "targetTimezone": "UTC", "time": "2025-01-10 20:00:00"})"
        << "Error: FormatException: Error converting time: Unknown time zone: /tmp/zone. Make sure timezones are valid IANA names."
        << true;
    QTest::newRow("missing format") << "current_time" << R"({})" << "Error: The argument \"format\" is missing" << true;
}

void TestTimeServer::samples()
{
    QFETCH(QString, tool);
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    QFETCH(bool, isError);
    const McpCallToolResult result = runTask(m_client->callTool(tool, Json::parse(arguments.toStdString())));
    QCOMPARE(result.content.size(), size_t(1));
    QCOMPARE(result.content[0].text(), expected);
    QCOMPARE(result.isError, isError);
    // The flag has to be present in the result even when isError is false, so an answer that
    // simply omits it fails here.
    QVERIFY(result.hasErrorFlag);
}

void TestTimeServer::systemZone()
{
    // The name given by the system wins over localZone, which is still Berlin in this source.
    QCOMPARE(TimeServer(fixedSource("Asia/Kolkata")).systemTimeZoneName(), QStringLiteral("Asia/Kolkata"));
    // Without a name from the system: the offset table (Berlin is one hour ahead in January).
    QCOMPARE(TimeServer(fixedSource(QByteArray())).systemTimeZoneName(), QStringLiteral("Europe/London"));
    // With no name, an offset of five and a half hours ends at UTC rather than at a neighbouring
    // whole hour.
    TimeSource india = fixedSource(QByteArray());
    india.localZone = QTimeZone("Asia/Kolkata");
    QCOMPARE(TimeServer(india).systemTimeZoneName(), QStringLiteral("UTC"));
}

void TestTimeServer::aFifoIsNoZone()
{
    // Opened as a zone, a FIFO would block the server's worker until its end and past it.
    QTemporaryDir folder;
    // Nothing ever opens this FIFO for writing, so a plain open for reading would wait without
    // end.
    const QString fifo = folder.filePath(QStringLiteral("zone"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The path is written relative to the zone folder, with as many ".." as needed. Joined to that
    // folder it would lead exactly to the FIFO.
    const QString name = QDir(QStringLiteral("/usr/share/zoneinfo")).relativeFilePath(fifo);
    Json arguments = Json::object();
    arguments["format"] = "YYYY-MM-DD";
    arguments["timezone"] = name.toStdString();
    const McpCallToolResult result = runTask(m_client->callTool(QStringLiteral("current_time"), arguments));
    QCOMPARE(result.content.at(0).text(), QStringLiteral("Error: Unknown time zone: ") + name);
    QVERIFY(result.isError);
}

void TestTimeServer::readsIsoText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");  // read in UTC when it names no zone; empty: unreadable
    QTest::newRow("date") << "2025-03-23" << "2025-03-23T00:00:00.000Z";
    QTest::newRow("blank and minutes") << "2025-03-23 12:30" << "2025-03-23T12:30:00.000Z";
    QTest::newRow("T and milliseconds") << "2025-03-23T12:30:05.250" << "2025-03-23T12:30:05.250Z";
    QTest::newRow("Z") << "2025-03-23T12:30:05Z" << "2025-03-23T12:30:05.000Z";
    // The offset is subtracted to reach UTC: 12:30:05 minus 5:30 is 07:00:05. In the next row,
    // -0200 adds two hours to 12:30 and gives 14:30.
    QTest::newRow("offset") << "2025-03-23 12:30:05+05:30" << "2025-03-23T07:00:05.000Z";
    QTest::newRow("compact offset") << "2025-03-23 12:30-0200" << "2025-03-23T14:30:00.000Z";
    QTest::newRow("no such day") << "2023-02-29" << "";
    QTest::newRow("hour 25") << "2025-03-23 25:00" << "";
    QTest::newRow("words") << "tomorrow" << "";
    // A valid date at the start does not rescue the text: what follows it has to be readable as
    // well.
    QTest::newRow("date and words") << "2025-03-23 noon" << "";
}

void TestTimeServer::readsIsoText()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    QCOMPARE(parsed.has_value(), !utc.isEmpty());
    // Rows that expect a failure have nothing more to compare, and the empty optional must not be
    // dereferenced.
    if (parsed)
        QCOMPARE(parsed->in(QTimeZone::utc()).toUTC().toString(Qt::ISODateWithMs), utc);
}

void TestTimeServer::formatsPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");  // empty: cannot be applied
    QTest::newRow("h:mm a") << "h:mm a" << "3:07 PM";
    QTest::newRow("full") << "yyyy-MM-dd HH:mm:ss" << "2025-03-23 15:07:09";
    QTest::newRow("slashes") << "MM/dd/yyyy" << "03/23/2025";
    QTest::newRow("two-digit year") << "MM/dd/YY" << "03/23/25";
    QTest::newRow("names") << "EEEE, MMMM d" << "Sunday, March 23";
    // The 42 milliseconds are padded to the three places of SSS, giving 042.
    QTest::newRow("fraction") << "ss.SSS" << "09.042";
    // Inside quoted text two apostrophes stand for one, so 'o''clock' is printed as o'clock.
    QTest::newRow("quoted") << "HH 'o''clock'" << "15 o'clock";
    // One unknown letter makes the whole pattern fail; the readable "yyyy" part is not given
    // alone.
    QTest::newRow("unknown letter") << "yyyy Q" << "";
}

void TestTimeServer::formatsPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const QDateTime wallClock(QDate(2025, 3, 23), QTime(15, 7, 9, 42), QTimeZone::utc());
    // A refused pattern gives no value, which value_or() turns into the empty string that the
    // table uses for "cannot be applied".
    QCOMPARE(TimeServer::formatPattern(wallClock, pattern).value_or(QString()), expected);
}

#endif

QTEST_GUILESS_MAIN(TestTimeServer)
#include "test_time_server.moc"
