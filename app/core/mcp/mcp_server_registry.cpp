/*
 * Keeps command names and entry points in one process-wide vector guarded by one mutex. Lookups
 * scan it from the front and copy their result out before the lock is released.
 */
#include "mcp_server_registry.h"

#include <QMutex>
#include <utility>
#include <vector>

namespace zarn::mcp {

namespace {

// Workers read the table from their own threads.
QMutex g_mutex;

// Built on first use. Callers must hold g_mutex for as long as they use the returned reference.
std::vector<std::pair<QString, McpEntryPoint>>& table()
{
    static std::vector<std::pair<QString, McpEntryPoint>> entries;
    return entries;
}

}  // namespace

void McpServerRegistry::add(const QString& command, McpEntryPoint entryPoint)
{
    QMutexLocker lock(&g_mutex);
    for (const auto& entry : table())
        if (entry.first == command)
            return;
    table().emplace_back(command, entryPoint);
}

std::optional<McpEntryPoint> McpServerRegistry::getEntryPoint(const QString& command)
{
    QMutexLocker lock(&g_mutex);
    for (const auto& [name, entryPoint] : table())
        if (name == command)
            return entryPoint;
    return std::nullopt;
}

// Takes no lock here: getEntryPoint locks the mutex, which is not recursive.
bool McpServerRegistry::hasEntryPoint(const QString& command) { return getEntryPoint(command).has_value(); }

QStringList McpServerRegistry::commands()
{
    QMutexLocker lock(&g_mutex);
    QStringList names;
    for (const auto& entry : table())
        names << entry.first;
    return names;
}

}  // namespace zarn::mcp
