#pragma once

#include "features/home/domain/entities/machine_facts.h"
#include "features/projects/data/models/task_records.h"

#include <QColor>
#include <QList>
#include <QString>

namespace zarn {

// How many open tasks the dashboard lists.
inline constexpr int kPendingTaskCount = 5;

// A task whose status, lower-cased, is "completed" or "done".
bool isCompletedTask(const TaskDto& task);
// A task whose status, lower-cased (none counts as empty), is none of "completed", "done" and
// "cancelled"; "canceled" stays open.
bool isOpenTask(const TaskDto& task);
// The first open tasks of a page, in page order.
QList<TaskDto> pendingTasksOf(const QList<TaskDto>& page);

// "used / total GB" with one decimal each, used being total minus free.
QString memoryValueText(qint64 totalMb, qint64 freeMb);
// The used share of the memory; 0 when the total is unknown.
double memoryUsedFraction(qint64 totalMb, qint64 freeMb);
// "Testing..." during a test, else the two rates with one decimal on two lines.
QString bandwidthValueText(const ConnectionStatsEntity& stats);
// "host • os version".
QString hostLine(const SystemInfoEntity& facts);
// The project card's badge: the type name upper-cased, or "PROJECT".
QString projectTypeBadge(const QString& typeName);
// The priority badge's colour: high red, medium orange, low blue, anything else grey.
QColor priorityColor(const QString& priority);

}  // namespace zarn
