/*
 * Works out the data folder afresh on each call: the override wins, then ZARN_DATA_DIR, then the
 * platform's application data location.
 */
#include "app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zarn {

namespace {
// A function-local static is built on first use, so it is ready even during static initialisation.
QString& overrideFolder()
{
    static QString folder;
    return folder;
}
}  // namespace

QString AppPaths::dataFolder()
{
    QString folder = overrideFolder();
    if (folder.isEmpty())
        folder = qEnvironmentVariable("ZARN_DATA_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A folder that already exists keeps its current permissions.
    if (!QFileInfo::exists(folder)) {
        // Preferences and conversations are the user's own: a folder made here is owner-only.
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

void AppPaths::setDataFolderOverride(const QString& folder) { overrideFolder() = folder; }

void AppPaths::clearDataFolderOverride() { overrideFolder().clear(); }

}  // namespace zarn
