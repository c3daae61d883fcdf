#pragma once

#include "features/home/domain/entities/machine_facts.h"
#include "platform/process_runner.h"
#include "platform/system_info.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace zarn {

// What the machine's own facilities report about the computer.
struct DeviceInformation {
    QString computerName;
    qint64 memoryMb = 0;
};

// Where the machine facts come from. Each function stands for one platform facility; a facility
// that fails throws.
struct MachineFactsPlatform {
    // The operating-system word and version text, and the physical memory figures.
    std::shared_ptr<SystemInfo> system;
    // The run time's local host name.
    std::function<QString()> localHostName;
    // The computer's name and installed memory.
    std::function<DeviceInformation()> deviceInformation;
    // An environment variable's value; empty when it is not set.
    std::function<QString(const QString&)> environment;
    // Runs the PowerShell queries; none on a platform without PowerShell, which leaves their values
    // as a failed query would.
    ProcessRunnerFactory runners;

    // This machine: /proc and QSysInfo on Linux, where the processor name comes from /proc/cpuinfo
    // when the environment does not name it.
    static MachineFactsPlatform thisMachine();
};

// Gathers the facts anew, immediately and then again a fixed time after each delivery, for one
// listener, until that listener destroys it. A gathering never overlaps the next one: the wait starts
// when a result has been delivered. A gathering still running when the stream goes is finished and
// its result dropped.
class SystemResourcesStream : public QObject {
    Q_OBJECT
public:
    using Gather = std::function<QCoro::Task<SystemInfoModel>()>;
    static constexpr std::chrono::milliseconds kInterval{2000};

    explicit SystemResourcesStream(Gather gather, std::chrono::milliseconds interval = kInterval,
                                   QObject* parent = nullptr);

    // Starts the first gathering (once the listener is connected).
    void start();
    bool isGathering() const { return m_gathering; }

Q_SIGNALS:
    void factsGathered(const zarn::SystemInfoModel& facts);
    void failed(const QString& message);

private:
    QCoro::Task<> gatherOnce();

    Gather m_gather;
    QTimer m_timer;
    bool m_started = false;
    bool m_gathering = false;
};

class SystemDataSource {
public:
    virtual ~SystemDataSource() = default;
    // Gathers the facts once; every facility that fails falls back, so this does not fail.
    virtual QCoro::Task<SystemInfoModel> getSystemInfo() = 0;
    // A new stream of gatherings; the listener connects to it and then starts it.
    virtual std::unique_ptr<SystemResourcesStream> streamSystemResources() = 0;
};

class SystemDataSourceImpl : public SystemDataSource {
public:
    static constexpr const char* kProcessorQuery =
        "Get-CimInstance -ClassName Win32_Processor | Select-Object -ExpandProperty Name";
    static constexpr const char* kFreeMemoryQuery =
        "Get-CimInstance -ClassName Win32_OperatingSystem | Select-Object -ExpandProperty FreePhysicalMemory";

    explicit SystemDataSourceImpl(MachineFactsPlatform platform,
                                  std::chrono::milliseconds interval = SystemResourcesStream::kInterval);

    QCoro::Task<SystemInfoModel> getSystemInfo() override;
    std::unique_ptr<SystemResourcesStream> streamSystemResources() override;

    // One gathering over `platform`, which it keeps alive until it ends.
    static QCoro::Task<SystemInfoModel> gather(std::shared_ptr<const MachineFactsPlatform> platform);

private:
    std::shared_ptr<const MachineFactsPlatform> m_platform;
    std::chrono::milliseconds m_interval;
};

}  // namespace zarn
