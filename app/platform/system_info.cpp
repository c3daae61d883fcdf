/*
 * Answers questions about the machine from QSysInfo and QThread, except for memory, which is
 * parsed from the meminfo file anew on each call. The file's path is the only state held. A file
 * that cannot be opened throws, while a missing or unreadable figure in it becomes 0.
 */
#include "system_info.h"

#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <optional>
#include <stdexcept>

namespace zarn {

QString SystemInfo::architectureName(const QString& qtArchitecture)
{
    static const QList<QPair<QString, QString>> names{
        {QStringLiteral("x86_64"), QStringLiteral("X86_64")}, {QStringLiteral("i386"), QStringLiteral("X86")},
        {QStringLiteral("arm64"), QStringLiteral("ARM64")},   {QStringLiteral("arm"), QStringLiteral("ARM")},
        {QStringLiteral("ia64"), QStringLiteral("IA64")},     {QStringLiteral("mips"), QStringLiteral("MIPS")},
        {QStringLiteral("mips64"), QStringLiteral("MIPS")},
    };
    // The match is exact and case-sensitive; both MIPS widths share one name, and a text outside
    // the table gives UNKNOWN.
    for (const auto& [qt, name] : names)
        if (qt == qtArchitecture)
            return name;
    return QStringLiteral("UNKNOWN");
}

LinuxSystemInfo::LinuxSystemInfo(QString meminfoPath) : m_meminfoPath(std::move(meminfoPath)) {}

QString LinuxSystemInfo::platformName() const { return QStringLiteral("linux"); }

QString LinuxSystemInfo::osVersion() const { return QSysInfo::prettyProductName(); }

QString LinuxSystemInfo::architecture() const { return architectureName(QSysInfo::currentCpuArchitecture()); }

QString LinuxSystemInfo::kernelName() const { return QSysInfo::kernelType(); }

QString LinuxSystemInfo::kernelVersion() const { return QSysInfo::kernelVersion(); }

int LinuxSystemInfo::logicalProcessors() const { return QThread::idealThreadCount(); }

MemoryFigures LinuxSystemInfo::memory() const
{
    QFile file(m_meminfoPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(m_meminfoPath, file.errorString()).toStdString());
    // Lines read "MemTotal:       16310112 kB".
    std::optional<quint64> total, available, free;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // simplified() folds the padding into single spaces, so the sample line splits into
        // exactly three fields: name, number and unit.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        bool ok = false;
        quint64 value = fields[1].toULongLong(&ok);
        if (!ok)
            continue;
        // Figures are kept in bytes: 16310112 kB becomes 16701554688. A line without the unit
        // keeps its number unscaled.
        if (fields.size() > 2 && fields[2] == "kB")
            value *= 1024;
        if (fields[0] == "MemTotal:")
            total = value;
        else if (fields[0] == "MemAvailable:")
            available = value;
        else if (fields[0] == "MemFree:")
            free = value;
    }
    MemoryFigures figures;
    figures.totalBytes = total.value_or(0);
    // Only an absent MemAvailable falls back to MemFree; one that reads 0 is taken as 0.
    figures.freeBytes = available ? *available : free.value_or(0);
    return figures;
}

}  // namespace zarn
