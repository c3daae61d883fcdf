/*
 * Collects the facts about the computer and can repeat that on a timer. gather() asks the
 * platform's facilities in turn and fills one model, where later sources replace or complete
 * earlier ones and a failing one leaves what is already there. SystemResourcesStream calls it
 * again after each delivery, while getSystemInfo() calls it once. Both share the platform through
 * a shared_ptr, so a gathering can outlast the object that began it.
 */
#include "system_data_source.h"

#include "core/errors/exceptions.h"
#include "core/utils/fire_and_forget.h"

#include <QFile>
#include <QPointer>
#include <QSysInfo>

namespace zarn {

namespace {

constexpr qint64 kBytesPerMb = 1048576;

// The first "model name" of /proc/cpuinfo: the Linux counterpart of the processor's name.
QString cpuModelName()
{
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report a size of 0, so the content is read in one go instead of relying on
    // the size.
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The text before the first colon is the field's name, padded with a tab: "model name\t: X
        // 100" yields "X 100".
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == "model name")
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return {};
}

// The trimmed standard output of a PowerShell query that exited with 0; empty for any other outcome.
QCoro::Task<QString> runQuery(ProcessRunner& runner, const char* command)
{
    ProcessRequest request;
    request.program = QStringLiteral("powershell");
    request.arguments = QStringList{QStringLiteral("-Command"), QString::fromLatin1(command)};
    try {
        const ProcessResult result = co_await runner.run(std::move(request));
        if (result.exitCode == 0)
            co_return QString::fromUtf8(result.standardOutput).trimmed();
    } catch (const std::exception&) {
        // A missing or failing PowerShell leaves the value the gathering already has.
    }
    co_return QString();
}

}  // namespace

MachineFactsPlatform MachineFactsPlatform::thisMachine()
{
    MachineFactsPlatform platform;
    auto system = std::make_shared<LinuxSystemInfo>();
    platform.system = system;
    platform.localHostName = [] { return QSysInfo::machineHostName(); };
    // Shares the same system object, so the function stays usable however the platform struct is
    // copied.
    platform.deviceInformation = [system] {
        return DeviceInformation{QSysInfo::machineHostName(), qint64(system->memory().totalBytes / kBytesPerMb)};
    };
    platform.environment = [](const QString& name) {
        const QString value = qEnvironmentVariable(name.toLocal8Bit().constData());
        if (value.isEmpty() && name == QLatin1String("PROCESSOR_IDENTIFIER"))
            return cpuModelName();
        return value;
    };
    // No PowerShell here: the processor's name and the free memory come from /proc.
    return platform;
}

SystemResourcesStream::SystemResourcesStream(Gather gather, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_gather(std::move(gather))
{
    // Single shot, because gatherOnce() rearms it after delivering; a repeating timer could start
    // a gathering while a slow one still runs.
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] { fireAndForget(gatherOnce()); });
}

void SystemResourcesStream::start()
{
    // A second start would set off a second chain of gatherings beside the first.
    if (m_started)
        return;
    m_started = true;
    fireAndForget(gatherOnce());
}

QCoro::Task<> SystemResourcesStream::gatherOnce()
{
    // Members may be touched after the co_await only while this pointer is set.
    QPointer<SystemResourcesStream> self(this);
    // The gathering keeps what it needs; the stream may go while it runs.
    Gather gather = m_gather;
    m_gathering = true;
    std::optional<SystemInfoModel> facts;
    QString error;
    try {
        facts = co_await gather();
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared before the signals, so a listener that asks isGathering() during delivery gets
    // false.
    m_gathering = false;
    if (facts)
        Q_EMIT factsGathered(*facts);
    else
        Q_EMIT failed(error);
    // The listener may have gone on the delivery.
    if (self)
        m_timer.start();
}

SystemDataSourceImpl::SystemDataSourceImpl(MachineFactsPlatform platform, std::chrono::milliseconds interval)
    : m_platform(std::make_shared<const MachineFactsPlatform>(std::move(platform))), m_interval(interval)
{
}

QCoro::Task<SystemInfoModel> SystemDataSourceImpl::getSystemInfo() { return gather(m_platform); }

std::unique_ptr<SystemResourcesStream> SystemDataSourceImpl::streamSystemResources()
{
    auto platform = m_platform;
    return std::make_unique<SystemResourcesStream>([platform] { return gather(platform); }, m_interval);
}

QCoro::Task<SystemInfoModel> SystemDataSourceImpl::gather(std::shared_ptr<const MachineFactsPlatform> platform)
{
    SystemInfoModel facts;
    facts.os = platform->system->platformName();
    // Free memory from the PowerShell query, used further down if the system's own figure is
    // missing or 0.
    qint64 queriedFreeMb = 0;

    // What was read before a failure stays.
    try {
        // If the version fails, the host name is not read here either; the device information
        // below may still supply it.
        facts.osVersion = platform->system->osVersion();
        facts.hostName = platform->localHostName();
    } catch (const std::exception&) {
    }

    bool deviceRead = false;
    try {
        const DeviceInformation device = platform->deviceInformation();
        facts.hostName = device.computerName;
        // 0 stands for unknown and lets the system's memory figures fill the total later.
        facts.totalMemoryMb = device.memoryMb > 0 ? device.memoryMb : 0;
        deviceRead = true;
    } catch (const std::exception&) {
    }
    // Without device information the gathering ends here, with the processor and memory fields
    // left at their defaults.
    if (!deviceRead)
        co_return facts;

    try {
        const QString identifier = platform->environment(QStringLiteral("PROCESSOR_IDENTIFIER"));
        if (!identifier.isEmpty()) {
            // Keeps the part before the first comma: "Family 6 Model 1, Maker" becomes "Family 6
            // Model 1".
            const qsizetype comma = identifier.indexOf(QLatin1Char(','));
            facts.processor = comma < 0 ? identifier : identifier.left(comma);
        }
    } catch (const std::exception&) {
        // A failing lookup also ends the gathering: neither the queries nor the memory figures are
        // read. An empty value, by contrast, lets it continue.
        facts.processor = QStringLiteral("Unknown");
        co_return facts;
    }

    if (platform->runners) {
        // One runner per gathering: a child still running when the gathering goes is killed with it.
        std::unique_ptr<ProcessRunner> runner = platform->runners();
        const QString processor = co_await runQuery(*runner, kProcessorQuery);
        if (!processor.isEmpty())
            facts.processor = processor;
        const QString freeKb = co_await runQuery(*runner, kFreeMemoryQuery);
        bool parsed = false;
        // The query answers in kilobytes: "8388608" gives 8192 MB. The empty text of a failed
        // query does not parse and leaves 0.
        const qint64 kilobytes = freeKb.toLongLong(&parsed);
        if (parsed && kilobytes > 0)
            queriedFreeMb = kilobytes / 1024;
    }

    try {
        const MemoryFigures memory = platform->system->memory();
        const qint64 totalMb = qint64(memory.totalBytes / kBytesPerMb);
        // The device's total takes precedence; this one fills in only where that was 0.
        if (facts.totalMemoryMb == 0 && totalMb > 0)
            facts.totalMemoryMb = totalMb;
        const qint64 freeMb = qint64(memory.freeBytes / kBytesPerMb);
        // Less than one whole megabyte rounds down to 0 and falls back to the queried figure too.
        facts.freeMemoryMb = freeMb > 0 ? freeMb : queriedFreeMb;
    } catch (const std::exception&) {
        facts.freeMemoryMb = queriedFreeMb;
    }
    co_return facts;
}

}  // namespace zarn
