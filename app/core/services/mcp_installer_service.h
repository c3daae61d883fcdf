#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace zarn {

class LoggerService;

// Turns a package archive (zip) into an installed package folder, "mcp_servers/installed/<id>" under
// the support folder, and removes such folders again.
//
// The archive is unpacked in memory by the project's own loop over its entries: only folders and
// regular files are written, each name checked to stay inside a fresh working folder ("/" and "\"
// both separate, no absolute or drive names, no "..", no ":" or control characters), files opened
// without following links; archive size, entry count and unpacked size are capped.
class McpInstallerService {
public:
    struct Limits {
        qint64 archiveBytes = 64LL * 1024 * 1024;
        int entries = 10000;
        qint64 unpackedBytes = 256LL * 1024 * 1024;
    };
    struct Options {
        // Empty: the application support folder.
        QString supportFolder;
        Limits limits;
    };

    explicit McpInstallerService(LoggerService& logger);
    McpInstallerService(LoggerService& logger, Options options);

    // Installs the archive and returns the package id. With `expectedId` (an install from the
    // catalogue) the manifest's id must be that id.
    QCoro::Task<QString> installPackage(QString archivePath, std::optional<QString> expectedId = {});
    // Removes the installed folder of that id; nothing happens when there is none.
    QCoro::Task<> uninstallPackage(QString id);

    QString installedFolder() const;
    QString workingFolderRoot() const;

private:
    QString install(const QString& archivePath, const std::optional<QString>& expectedId, const QString& workingFolder);
    QString supportFolder() const;

    LoggerService& m_logger;
    Options m_options;
};

}  // namespace zarn
