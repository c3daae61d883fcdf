#include "app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace zarn {

namespace {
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
    QDir().mkpath(folder);
    return folder;
}

void AppPaths::setDataFolderOverride(const QString& folder) { overrideFolder() = folder; }

void AppPaths::clearDataFolderOverride() { overrideFolder().clear(); }

}  // namespace zarn
