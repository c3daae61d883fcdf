/*
 * Stateless rules that turn task, memory, network and host records into what the dashboard
 * displays. The task rules build on each other: the pending list asks whether a task is open,
 * which in turn asks whether it is completed.
 */
#include "dashboard_logic.h"

namespace zarn {

bool isCompletedTask(const TaskDto& task)
{
    // A missing status becomes empty text, so such a task is not completed and counts as open.
    const QString status = task.status.value_or(QString()).toLower();
    return status == QLatin1String("completed") || status == QLatin1String("done");
}

bool isOpenTask(const TaskDto& task)
{
    return !isCompletedTask(task) && task.status.value_or(QString()).toLower() != QLatin1String("cancelled");
}

QList<TaskDto> pendingTasksOf(const QList<TaskDto>& page)
{
    QList<TaskDto> open;
    for (const TaskDto& task : page) {
        // Tested before appending, so the list stops at kPendingTaskCount and a shorter page
        // simply gives fewer tasks.
        if (open.size() == kPendingTaskCount)
            break;
        if (isOpenTask(task))
            open.push_back(task);
    }
    return open;
}

QString memoryValueText(qint64 totalMb, qint64 freeMb)
{
    // Divided as doubles to keep the fraction: a total of 16384 with 4096 free gives "12.0 / 16.0
    // GB".
    const double used = double(totalMb - freeMb) / 1024.0;
    const double total = double(totalMb) / 1024.0;
    return QStringLiteral("%1 / %2 GB").arg(QString::number(used, 'f', 1), QString::number(total, 'f', 1));
}

double memoryUsedFraction(qint64 totalMb, qint64 freeMb)
{
    // Avoids dividing by zero when no source gave a total. With 16384 and 4096 the result is 0.75.
    if (totalMb <= 0)
        return 0.0;
    return double(totalMb - freeMb) / double(totalMb);
}

QString bandwidthValueText(const ConnectionStatsEntity& stats)
{
    if (stats.isTesting)
        return QStringLiteral("Testing...");
    return QStringLiteral("↓ %1 Mbps\n↑ %2 Mbps")
        .arg(QString::number(stats.downloadSpeedMbps, 'f', 1), QString::number(stats.uploadSpeedMbps, 'f', 1));
}

QString hostLine(const SystemInfoEntity& facts)
{
    return facts.hostName + QStringLiteral(" • ") + facts.os + QLatin1Char(' ') + facts.osVersion;
}

QString projectTypeBadge(const QString& typeName)
{
    return typeName.isEmpty() ? QStringLiteral("PROJECT") : typeName.toUpper();
}

QColor priorityColor(const QString& priority)
{
    const QString key = priority.toLower();
    if (key == QLatin1String("high"))
        return QColor(0xE5, 0x39, 0x35);
    if (key == QLatin1String("medium"))
        return QColor(0xFB, 0x8C, 0x00);
    if (key == QLatin1String("low"))
        return QColor(0x1E, 0x88, 0xE5);
    return QColor(0x9E, 0x9E, 0x9E);
}

}  // namespace zarn
