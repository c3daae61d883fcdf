#pragma once

#include <QString>
#include <QtGlobal>

namespace zarn {

struct MemoryFigures {
    quint64 totalBytes = 0;
    quint64 freeBytes = 0;
};

// Facts about the machine. Implementations: LinuxSystemInfo and the tests' fake; a Windows one
// asks GlobalMemoryStatusEx for the memory and reads the kernel name from the OS variable.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    // The platform the program runs on, in lower case: "linux", "windows".
    virtual QString platformName() const = 0;
    // The operating system's version text.
    virtual QString osVersion() const = 0;
    // "X86_64", "X86", "ARM64", "ARM", "IA64", "MIPS" or "UNKNOWN".
    virtual QString architecture() const = 0;
    virtual QString kernelName() const = 0;
    virtual QString kernelVersion() const = 0;
    virtual int logicalProcessors() const = 0;
    // Physical memory; a figure that cannot be read is 0. Throws when the facility itself fails.
    virtual MemoryFigures memory() const = 0;

    // The architecture name for Qt's CPU architecture text (QSysInfo::currentCpuArchitecture).
    static QString architectureName(const QString& qtArchitecture);
};

// /proc/meminfo (the file is a parameter for tests) and QSysInfo.
class LinuxSystemInfo : public SystemInfo {
public:
    explicit LinuxSystemInfo(QString meminfoPath = QStringLiteral("/proc/meminfo"));

    QString platformName() const override;
    QString osVersion() const override;
    QString architecture() const override;
    QString kernelName() const override;
    QString kernelVersion() const override;
    int logicalProcessors() const override;
    // Total is MemTotal; free is MemAvailable (what can be had without swapping), else MemFree.
    MemoryFigures memory() const override;

private:
    QString m_meminfoPath;
};

}  // namespace zarn
