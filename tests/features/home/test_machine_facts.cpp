// The machine facts: every fallback of one gathering (recorded PowerShell outputs through the fake
// runner), the refreshing stream's timing (first value at once, the next only after an interval
// following each delivery, never two gatherings at once, nothing after cancelling), the shared
// holder that streams only while watched, the network state and the dashboard's text rules.
#include "features/home/data/datasources/system_data_source.h"
#include "features/home/data/repositories/system_repository_impl.h"
#include "features/home/presentation/state/connection_notifier.h"
#include "features/home/presentation/state/dashboard_logic.h"
#include "features/home/presentation/state/machine_facts_notifiers.h"
#include "await_task.h"
#include "fake_process_runner.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kGiB = 1073741824;
const QString kStartFailure = QStringLiteral("powershell: not found");

// A PowerShell outcome: a start failure when `exitCode` is negative.
struct Query {
    // Starting at -1 makes an untouched Query a program that could not be started, so a default
    // Machine has no PowerShell at all.
    int exitCode = -1;
    QByteArray output;
};

// The inputs of one gathering. Left at its defaults it has a working device and memory facility,
// no processor identifier and two queries that fail to start, which gives the processor "Unknown",
// 16384 MB in total and 5120 MB free.
struct Machine {
    QString processorIdentifier;
    Query processor;
    Query freeMemory;
    bool deviceFails = false;
    // Counted in MB, whereas `memory` is in bytes. 16384 MB equals the 16 GiB below, so a row has
    // to change one of the two before it can show which total wins.
    qint64 deviceMb = 16384;
    // The total comes first, then the free bytes: 5 GiB free is expected back as 5120 MB.
    MemoryFigures memory{16 * kGiB, 5 * kGiB};
    bool memoryFails = false;
};

// Queues one outcome. It carries no mark of the query it belongs to, so calls must follow the
// order in which the gathering asks: processor first, free memory second.
void script(FakeProcessScript& script, const Query& query)
{
    if (query.exitCode < 0)
        script.addStartFailure(kStartFailure);
    else
        script.add(query.exitCode, query.output);
}

// Builds the platform a data source works on. The lambdas hold copies of what they need from
// `machine`, so the platform may outlive it, and the caller keeps its own pointer to `runs` to
// count the calls afterwards.
MachineFactsPlatform platformFor(const Machine& machine, std::shared_ptr<FakeProcessScript> runs)
{
    auto system = std::make_shared<FakeSystemInfo>();
    system->figures = machine.memory;
    if (machine.memoryFails)
        system->memoryFailure = QStringLiteral("GlobalMemoryStatusEx failed");
    MachineFactsPlatform platform;
    platform.system = system;
    platform.localHostName = [] { return QStringLiteral("local-name"); };
    // A device failure is an exception, not an empty answer, so the gathering has to catch it for
    // the last row of gathering_data to get its facts.
    platform.deviceInformation = [machine] {
        if (machine.deviceFails)
            throw std::runtime_error("device information unavailable");
        return DeviceInformation{QStringLiteral("DESKTOP-ZARN"), machine.deviceMb};
    };
    const QString identifier = machine.processorIdentifier;
    // Any other variable name reads as a null string, so a lookup under a wrong name would show up
    // as a missing processor.
    platform.environment = [identifier](const QString& name) {
        return name == QLatin1String("PROCESSOR_IDENTIFIER") ? identifier : QString();
    };
    platform.runners = FakeProcessRunner::factory(std::move(runs));
    return platform;
}

// A repository whose gatherings take `duration` each and count how many run at once.
struct SlowGatherings {
    std::chrono::milliseconds duration;
    // Raised before the wait and lowered after it. The tests also poll it for 0 to learn that no
    // coroutine still uses this object.
    int running = 0;
    int mostAtOnce = 0;
    int started = 0;
    // Has to be started by the test before the first gathering, because elapsed() has no defined
    // value on a timer that was not started.
    QElapsedTimer clock;
    QList<qint64> startTimes;

    // Touches its members again after the sleep, so the object must outlive each gathering it has
    // begun, even one whose stream is already gone.
    QCoro::Task<SystemInfoModel> gather()
    {
        ++started;
        startTimes << clock.elapsed();
        // Counts this gathering in before comparing. If a second one enters while the first still
        // sleeps, `running` becomes 2 and the 2 stays here after both have ended.
        mostAtOnce = std::max(mostAtOnce, ++running);
        co_await QCoro::sleepFor(duration);
        --running;
        SystemInfoModel facts;
        facts.processor = QStringLiteral("run %1").arg(started);
        co_return facts;
    }
};

class FakeRepository : public SystemRepository {
public:
    explicit FakeRepository(std::chrono::milliseconds interval) : m_interval(interval) {}
    // An empty success that leaves `gatherings` alone, so that counter speaks for the stream's
    // work only.
    QCoro::Task<Result<SystemInfoEntity>> getSystemInfo() override { co_return Result<SystemInfoEntity>(SystemInfoEntity{}); }
    // Counts the streams handed out. The gathering lambda keeps a bare `this`, so the repository
    // has to outlive the streams it made and their gatherings.
    std::unique_ptr<SystemResourcesStream> streamSystemResources() override
    {
        ++streams;
        return std::make_unique<SystemResourcesStream>(
            [this]() -> QCoro::Task<SystemInfoModel> {
                SystemInfoModel facts;
                facts.totalMemoryMb = 16288;
                facts.freeMemoryMb = 4710;
                // The counter goes up before it is printed, so the number in the text equals
                // `gatherings` until the next one begins. The holder test uses this to tell which
                // facts it is shown.
                facts.processor = QStringLiteral("gathering %1").arg(++gatherings);
                co_return facts;
            },
            m_interval);
    }
    int streams = 0;
    int gatherings = 0;

private:
    std::chrono::milliseconds m_interval;
};

// The title doubles as the id. A status of std::nullopt stands for a task that has none, which is
// not the same as an empty string.
TaskDto task(const char* title, std::optional<QString> status)
{
    TaskDto dto;
    dto.id = QString::fromLatin1(title);
    dto.title = QString::fromLatin1(title);
    dto.status = std::move(status);
    return dto;
}

}  // namespace

// Lets a Machine be stored in a test data column and fetched again. The macro belongs at global
// scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Machine)

class TestMachineFacts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data: the latter fills the
    // table, then the former runs once per row.
    void gathering_data();
    void gathering();
    void bothQueriesRunOnEveryGathering();
    void repositoryHandsOnTheFacts();

    void streamEmitsAtOnce();
    void streamNeverOverlapsAndWaitsAfterEachDelivery();
    void cancellingDropsTheRunningGathering();
    void holderStreamsOnlyWhileWatched();

    void connectionType_data();
    void connectionType();
    void speedTestReportsItselfUnsupported();

    void pendingTasks_data();
    void pendingTasks();
    void memoryText_data();
    void memoryText();
    void bandwidthAndBadges();
};

// One Machine is changed from row to row and copied into the table, so a row inherits what earlier
// rows set until `m = Machine{}` clears it. Moving or inserting a row can therefore change the
// meaning of those after it.
void TestMachineFacts::gathering_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("processor");
    QTest::addColumn<qint64>("totalMb");
    QTest::addColumn<qint64>("freeMb");
    QTest::addColumn<int>("queries");

    // The environment's form has the vendor after a comma. The part before the comma,
    // `familyAlone`, is what the gathering is expected to keep.
    const QString family = QStringLiteral("Intel64 Family 6 Model 158 Stepping 10, GenuineIntel");
    const QString familyAlone = QStringLiteral("Intel64 Family 6 Model 158 Stepping 10");
    const QString cpu = QStringLiteral("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    const QByteArray cpuOutput = "\r\n\r\nIntel(R) Core(TM) i7-8700 CPU @ 3.20GHz  \r\n\r\n";
    // The default 5 GiB of free memory in MB, 5120.
    const qint64 systemFree = 5 * 1024;

    Machine m;
    m.processorIdentifier = family;
    QTest::newRow("no PowerShell: the environment's family, free memory from the system")
        << m << "DESKTOP-ZARN" << familyAlone << qint64(16384) << systemFree << 2;

    m.processor = Query{0, cpuOutput};
    QTest::newRow("PowerShell's name wins, without its blank lines")
        << m << "DESKTOP-ZARN" << cpu << qint64(16384) << systemFree << 2;

    // Exit code 0 is not enough for PowerShell's name to win: output of nothing but spaces, tabs
    // and line ends counts as no name.
    m.processor = Query{0, " \r\n\t\r\n"};
    QTest::newRow("blank output keeps the environment's name")
        << m << "DESKTOP-ZARN" << familyAlone << qint64(16384) << systemFree << 2;

    // The same output as in the winning row, so the exit code alone makes the difference.
    m.processor = Query{1, cpuOutput};
    QTest::newRow("a failing query keeps the environment's name")
        << m << "DESKTOP-ZARN" << familyAlone << qint64(16384) << systemFree << 2;

    m.processorIdentifier = QStringLiteral("  ARMv8 (64-bit) Family 8  ");
    m.processor = Query{};
    QTest::newRow("an identifier without a comma is kept whole, untrimmed")
        << m << "DESKTOP-ZARN" << QStringLiteral("  ARMv8 (64-bit) Family 8  ") << qint64(16384) << systemFree << 2;

    m = Machine{};
    QTest::newRow("nothing names the processor") << m << "DESKTOP-ZARN" << "Unknown" << qint64(16384) << systemFree << 2;

    // Zero free bytes count as no answer, which opens the way to PowerShell's figure in KB:
    // 8388608 / 1024 = 8192 MB.
    m.memory.freeBytes = 0;
    m.freeMemory = Query{0, "8388608\r\n"};
    QTest::newRow("no free memory from the system: PowerShell's 8388608 KB")
        << m << "DESKTOP-ZARN" << "Unknown" << qint64(16384) << qint64(8192) << 2;

    // The leading 8 must not be picked out of the text. The system's free figure is still 0 from
    // the row before, so no other source can fill the gap.
    m.freeMemory = Query{0, "8 GB"};
    QTest::newRow("a free memory output that is no integer counts 0")
        << m << "DESKTOP-ZARN" << "Unknown" << qint64(16384) << qint64(0) << 2;

    m = Machine{};
    // The figures still hold 5 GiB free, but the failure has to hide them: 8192 MB is expected,
    // not 5120.
    m.memoryFails = true;
    m.freeMemory = Query{0, "8388608"};
    QTest::newRow("failing memory facility: PowerShell's free figure, the device's total")
        << m << "DESKTOP-ZARN" << "Unknown" << qint64(16384) << qint64(8192) << 2;

    m = Machine{};
    // The two totals now differ, 16384 MB from the device against 8192 MB from the facility, and
    // the free figure still comes from the facility.
    m.memory.totalBytes = 8 * kGiB;
    QTest::newRow("the device's total wins over the facility's")
        << m << "DESKTOP-ZARN" << "Unknown" << qint64(16384) << systemFree << 2;

    // The facility's 8 GiB carries over from the row above, giving 8 * 1024 = 8192 MB once the
    // device reports nothing.
    m.deviceMb = 0;
    QTest::newRow("a device total of 0 takes the facility's")
        << m << "DESKTOP-ZARN" << "Unknown" << qint64(8192) << systemFree << 2;

    // All other sources are able to answer here, yet their values must not appear. Zero queries
    // shows that the device is asked before PowerShell is started.
    m = Machine{};
    m.processorIdentifier = family;
    m.deviceFails = true;
    m.processor = Query{0, cpuOutput};
    m.freeMemory = Query{0, "8388608"};
    QTest::newRow("a device failure: local host name, nothing else, no PowerShell")
        << m << "local-name" << "Unknown" << qint64(0) << qint64(0) << 0;
}

// Queues both outcomes before the gathering starts, also for the row in which neither is used,
// then compares the facts with the row.
void TestMachineFacts::gathering()
{
    QFETCH(Machine, machine);
    auto runs = std::make_shared<FakeProcessScript>();
    script(*runs, machine.processor);
    script(*runs, machine.freeMemory);
    SystemDataSourceImpl source(platformFor(machine, runs));

    const SystemInfoModel facts = awaitTask(source.getSystemInfo());
    // The system name and version have no column because they are expected to be the same in all
    // rows, the device failure included.
    QCOMPARE(facts.os, QStringLiteral("windows"));
    QCOMPARE(facts.osVersion, QStringLiteral("\"Windows 10 Pro\" 10.0 (Build 19045)"));
    QTEST(facts.hostName, "hostName");
    QTEST(facts.processor, "processor");
    QTEST(facts.totalMemoryMb, "totalMb");
    QTEST(facts.freeMemoryMb, "freeMb");
    // The cast matches the column's int, since QTEST compares values of the same type.
    QTEST(int(runs->calls().size()), "queries");
}

// Looks at the requests alone, so no outcome is queued. The default Machine already knows its free
// memory from the system, and the free memory query is expected all the same.
void TestMachineFacts::bothQueriesRunOnEveryGathering()
{
    auto runs = std::make_shared<FakeProcessScript>();
    SystemDataSourceImpl source(platformFor(Machine{}, runs));
    awaitTask(source.getSystemInfo());
    const std::vector<ProcessRequest> calls = runs->calls();
    // QCOMPARE leaves the function when it fails, which keeps calls[0] and calls[1] below within
    // range.
    QCOMPARE(calls.size(), size_t(2));
    for (const ProcessRequest& call : calls)
        QCOMPARE(call.program, QStringLiteral("powershell"));
    // Pins the order that gathering() relies on when it queues its outcomes. The extra parentheses
    // keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(calls[0].arguments, (QStringList{QStringLiteral("-Command"),
                                              QStringLiteral("Get-CimInstance -ClassName Win32_Processor | Select-Object -ExpandProperty Name")}));
    QCOMPARE(calls[1].arguments,
             (QStringList{QStringLiteral("-Command"),
                          QStringLiteral("Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -ExpandProperty FreePhysicalMemory")}));
}

void TestMachineFacts::repositoryHandsOnTheFacts()
{
    // This machine's own facilities: whatever they say, the gathering does not fail.
    SystemRepositoryImpl repository(std::make_shared<SystemDataSourceImpl>(MachineFactsPlatform::thisMachine()));
    const Result<SystemInfoEntity> result = awaitTask(repository.getSystemInfo());
    QVERIFY(result.isSuccess());
    // Ties this test to Linux: on another system the real facilities would name something else.
    QCOMPARE(result.value().os, QStringLiteral("linux"));
    QVERIFY(result.value().totalMemoryMb > 0);
    QVERIFY(result.value().freeMemoryMb <= result.value().totalMemoryMb);
    QVERIFY(!result.value().hostName.isEmpty());
}

// With an interval of 10 s and a limit of 5 s for the first signal, a stream that waited before
// its first gathering would fail here.
void TestMachineFacts::streamEmitsAtOnce()
{
    auto runs = std::make_shared<FakeProcessScript>();
    SystemDataSourceImpl source(platformFor(Machine{}, runs), 10s);
    std::unique_ptr<SystemResourcesStream> stream = source.streamSystemResources();
    // Attached before start(), so that even a signal sent during that call would be counted.
    QSignalSpy gathered(stream.get(), &SystemResourcesStream::factsGathered);
    stream->start();
    QTRY_COMPARE_WITH_TIMEOUT(gathered.size(), 1, 5000);
    QCOMPARE(gathered.at(0).at(0).value<SystemInfoModel>().hostName, QStringLiteral("DESKTOP-ZARN"));
    // Far shorter than the interval, so a second signal in this time would mean that the wait
    // between gatherings was skipped.
    QTest::qWait(100);
    QCOMPARE(gathered.size(), 1);
}

// Compares the start of gathering i with delivery i - 1. The bound is 18 ms for an interval of 20,
// leaving 2 ms for timer and rounding differences: after a delivery at 60 ms the next start must
// come at 78 or later. A delivery follows its own start, so startTimes has an entry for each index
// used.
void TestMachineFacts::streamNeverOverlapsAndWaitsAfterEachDelivery()
{
    SlowGatherings slow{60ms};
    slow.clock.start();
    QList<qint64> deliveries;
    // The stream is declared after `slow` and `deliveries`, which its lambdas reach by reference,
    // so it is destroyed before them.
    auto stream = std::make_unique<SystemResourcesStream>([&slow] { return slow.gather(); }, 20ms);
    connect(stream.get(), &SystemResourcesStream::factsGathered, this, [&] { deliveries << slow.clock.elapsed(); });
    stream->start();
    // Five deliveries need at least 5 * 60 + 4 * 20 = 380 ms; the limit of 10 s leaves room for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.size() >= 5, 10000);
    // A gathering under way outlives its stream: it has to end before `slow` goes with this test.
    stream.reset();
    QTRY_COMPARE(slow.running, 0);
    QCOMPARE(slow.mostAtOnce, 1);
    // Each gathering starts an interval after the previous delivery, not on a fixed beat.
    for (int i = 1; i < deliveries.size(); ++i)
        QVERIFY2(slow.startTimes.at(i) >= deliveries.at(i - 1) + 18,
                 qPrintable(QStringLiteral("gathering %1 started %2 ms after delivery")
                                .arg(i)
                                .arg(slow.startTimes.at(i) - deliveries.at(i - 1))));
}

// Destroys the stream in the middle of a gathering of 100 ms. The coroutine still runs to its end,
// but its result must reach nobody and no further gathering may follow.
void TestMachineFacts::cancellingDropsTheRunningGathering()
{
    SlowGatherings slow{100ms};
    slow.clock.start();
    int delivered = 0;
    auto stream = std::make_unique<SystemResourcesStream>([&slow] { return slow.gather(); }, 10ms);
    connect(stream.get(), &SystemResourcesStream::factsGathered, this, [&] { ++delivered; });
    stream->start();
    // Waits for the gathering to begin, as destroying the stream earlier would test nothing.
    QTRY_COMPARE(slow.started, 1);
    stream.reset();
    QTRY_COMPARE(slow.running, 0);
    // Much longer than the interval of 10 ms, so a loop that had survived the stream would have
    // started a second gathering by now.
    QTest::qWait(150);
    QCOMPARE(delivered, 0);
    QCOMPARE(slow.started, 1);
}

void TestMachineFacts::holderStreamsOnlyWhileWatched()
{
    auto repository = std::make_shared<FakeRepository>(20ms);
    SystemResourcesNotifier holder(repository);
    QCOMPARE(holder.view(), SystemResourcesNotifier::Loading);
    QVERIFY(!holder.isStreaming());

    // Two watchers share one stream, so the first release must leave it running and the second
    // must stop it.
    holder.acquire();
    holder.acquire();
    QTRY_COMPARE(holder.view(), SystemResourcesNotifier::Data);
    // Shows used memory over the total: 16288 - 4710 = 11578 MB, divided by 1024 gives 11.3, and
    // 16288 / 1024 gives 15.9.
    QCOMPARE(holder.memoryText(), QStringLiteral("11.3 / 15.9 GB"));
    QCOMPARE(repository->streams, 1);
    holder.release();
    QVERIFY(holder.isStreaming());
    holder.release();
    QVERIFY(!holder.isStreaming());

    // The latest facts stay while nothing refreshes them.
    const int gathered = repository->gatherings;
    // Five intervals of 20 ms, enough for a stream that was still running to raise the count.
    QTest::qWait(100);
    QCOMPARE(repository->gatherings, gathered);
    QCOMPARE(holder.view(), SystemResourcesNotifier::Data);
    QCOMPARE(holder.processor(), QStringLiteral("gathering %1").arg(gathered));
    holder.release();  // one release too many changes nothing
    // The count stops at 0. Had it dropped to -1, the acquire below would only bring it back to 0
    // and no stream would start.
    QCOMPARE(holder.listeners(), 0);

    holder.acquire();
    QTRY_VERIFY(repository->gatherings > gathered);
    // Watching again opens a new stream; the stopped one is not resumed.
    QCOMPARE(repository->streams, 2);
    holder.release();
}

// The lists put the expected winner last where several kinds are given, so the choice must go by
// kind and not by position. An empty list is "Unknown", while "No Connection" needs an explicit
// None.
void TestMachineFacts::connectionType_data()
{
    QTest::addColumn<QList<ConnectionKind>>("kinds");
    QTest::addColumn<QString>("type");
    QTest::newRow("wifi and ethernet") << QList<ConnectionKind>{ConnectionKind::Wifi, ConnectionKind::Ethernet} << "Ethernet";
    QTest::newRow("wifi") << QList<ConnectionKind>{ConnectionKind::Bluetooth, ConnectionKind::Wifi} << "WiFi";
    QTest::newRow("mobile") << QList<ConnectionKind>{ConnectionKind::Vpn, ConnectionKind::Mobile} << "Mobile";
    QTest::newRow("none") << QList<ConnectionKind>{ConnectionKind::None} << "No Connection";
    QTest::newRow("vpn alone") << QList<ConnectionKind>{ConnectionKind::Vpn} << "Unknown";
    QTest::newRow("empty") << QList<ConnectionKind>{} << "Unknown";
}

void TestMachineFacts::connectionType()
{
    QFETCH(QList<ConnectionKind>, kinds);
    ConnectionNotifier notifier([kinds] { return kinds; });
    QTEST(notifier.connectionType(), "type");
    QVERIFY(!notifier.isTesting());
}

void TestMachineFacts::speedTestReportsItselfUnsupported()
{
    // The second argument shortens the speed test to 80 ms.
    ConnectionNotifier notifier([] { return QList<ConnectionKind>{ConnectionKind::Wifi}; }, 80ms);
    QCOMPARE(notifier.bandwidthText(), QStringLiteral("↓ 0.0 Mbps\n↑ 0.0 Mbps"));
    notifier.startSpeedTest();
    QVERIFY(notifier.isTesting());
    QCOMPARE(notifier.bandwidthText(), QStringLiteral("Testing..."));
    notifier.startSpeedTest();  // ignored while the test runs
    QTRY_VERIFY(!notifier.isTesting());
    // Longer than a whole test run, so that any effect of the second, ignored call would be
    // visible in the checks below.
    QTest::qWait(150);
    QCOMPARE(notifier.connectionType(), QStringLiteral("WiFi (Speed Test Unsupported)"));
    QCOMPARE(notifier.downloadSpeedMbps(), 0.0);
    QCOMPARE(notifier.uploadSpeedMbps(), 0.0);
    // The card shows the note, not zeros that would read as a measurement.
    QCOMPARE(notifier.bandwidthText(), QStringLiteral("WiFi (Speed Test Unsupported)"));
}

// Finished means completed, done or cancelled in any letter case. The spelling "canceled" is not
// among them, and a task without a status counts as open.
void TestMachineFacts::pendingTasks_data()
{
    QTest::addColumn<QList<TaskDto>>("page");
    QTest::addColumn<QStringList>("pending");
    QTest::newRow("all finished")
        << QList<TaskDto>{task("a", QStringLiteral("completed")), task("b", QStringLiteral("DONE")),
                          task("c", QStringLiteral("Cancelled"))}
        << QStringList{};
    QTest::newRow("no status and canceled stay open")
        << QList<TaskDto>{task("a", std::nullopt), task("b", QStringLiteral("canceled")), task("c", QStringLiteral("Done"))}
        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The finished x sits among the first five entries on purpose: cutting the page to five before
    // filtering would leave only t1 to t4.
    QList<TaskDto> seven;
    for (const char* title : {"t1", "t2", "t3", "x", "t4", "t5", "t6", "t7"})
        seven << task(title, QString::fromLatin1(title) == QLatin1String("x") ? QStringLiteral("completed") : QStringLiteral("open"));
    QTest::newRow("seven open: the first five")
        << seven << QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4"), QStringLiteral("t5")};
}

void TestMachineFacts::pendingTasks()
{
    QFETCH(QList<TaskDto>, page);
    QStringList titles;
    for (const TaskDto& t : pendingTasksOf(page))
        titles << t.title;
    QTEST(titles, "pending");
}

void TestMachineFacts::memoryText_data()
{
    QTest::addColumn<qint64>("totalMb");
    QTest::addColumn<qint64>("freeMb");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fraction");
    QTest::newRow("typical") << qint64(16288) << qint64(4710) << "11.3 / 15.9 GB" << (16288.0 - 4710.0) / 16288.0;
    QTest::newRow("all free") << qint64(8192) << qint64(8192) << "0.0 / 8.0 GB" << 0.0;
    // A total of 0 must not be used as a divisor; the fraction is expected to be 0.0.
    QTest::newRow("unknown total: an empty gauge") << qint64(0) << qint64(0) << "0.0 / 0.0 GB" << 0.0;
}

void TestMachineFacts::memoryText()
{
    QFETCH(qint64, totalMb);
    QFETCH(qint64, freeMb);
    QTEST(memoryValueText(totalMb, freeMb), "text");
    QTEST(memoryUsedFraction(totalMb, freeMb), "fraction");
}

void TestMachineFacts::bandwidthAndBadges()
{
    ConnectionStatsEntity stats;
    stats.downloadSpeedMbps = 12.345;
    stats.uploadSpeedMbps = 3;
    QCOMPARE(bandwidthValueText(stats), QStringLiteral("↓ 12.3 Mbps\n↑ 3.0 Mbps"));
    QCOMPARE(projectTypeBadge(QString()), QStringLiteral("PROJECT"));
    QCOMPARE(projectTypeBadge(QStringLiteral("Building")), QStringLiteral("BUILDING"));
    // "Urgent" has no colour of its own and gets the one used for a missing priority.
    QCOMPARE(priorityColor(QStringLiteral("Urgent")), priorityColor(QString()));
    QCOMPARE(priorityColor(QStringLiteral("High")), QColor(0xE5, 0x39, 0x35));
    QVERIFY(priorityColor(QStringLiteral("medium")) != priorityColor(QStringLiteral("low")));
    SystemInfoEntity facts;
    facts.hostName = QStringLiteral("DESKTOP-ZARN");
    facts.os = QStringLiteral("windows");
    facts.osVersion = QStringLiteral("10.0");
    QCOMPARE(hostLine(facts), QStringLiteral("DESKTOP-ZARN • windows 10.0"));
}

// No window system is needed: QCoreApplication supplies the event loop, and QColor works as a
// plain value without a GUI application.
QTEST_GUILESS_MAIN(TestMachineFacts)
#include "test_machine_facts.moc"
