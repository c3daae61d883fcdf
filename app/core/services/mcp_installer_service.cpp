/*
 * Installs and removes packages that come as zip archives, and reports a failed step by throwing.
 * Data goes from the archive through a size-limited read into memory, from there to a fresh
 * working folder, and from that to a staged copy which a rename puts in place under the manifest's
 * ID. Entry names and types are checked while the archive is still only in memory, so a refused
 * entry stops the install before anything is extracted. The work folders share one unique name
 * plus suffixes, and the public coroutine deletes them whether the install succeeds or throws.
 * Uninstalling works on the same folder layout and applies the same ID check before it builds a
 * path.
 */
#include "mcp_installer_service.h"

#include "../app_paths.h"
#include "../errors/plain_exception.h"
#include "../json.h"
#include "../logging/logger_service.h"
#include "../models/mcp_marketplace_records.h"
#include "mcp_registry_service.h"
#include "zip_reader_library.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zarn {

namespace {

constexpr const char* kManifestFile = "zarn.manifest.json";

// One archive entry held in memory, between readEntries, which fills it, and install, which writes
// it to disk.
struct Entry {
    QString name;        // as the archive gives it
    // Empty for a folder entry such as "./", which stands for the working folder itself; a file
    // entry with no segments is refused.
    QStringList segments;  // the checked relative path
    bool folder = false;
    // Stays empty for folders, even if the archive carries data for them.
    QByteArray data;
};

using ArchiveHandle = std::unique_ptr<archive, decltype(ZipReaderLibrary::readFree)>;

// Prefers the UTF-8 name and falls back to the raw bytes read in the local encoding. With neither,
// the result is empty and checkedSegments refuses the entry.
QString entryName(const ZipReaderLibrary& zip, archive_entry* entry)
{
    if (const char* utf8 = zip.entryPathnameUtf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = zip.entryPathname(entry))
        return QString::fromLocal8Bit(raw);
    return QString();
}

// Marked noreturn because callers rely on it to end the check: nothing after a call runs for that
// entry.
[[noreturn]] void refuseEntry(const QString& name, const QString& why)
{
    throw PlainException(QStringLiteral("Invalid package: the entry \"%1\" %2").arg(name, why));
}

// The entry's path below the working folder, or a failure for any name that could reach elsewhere.
QStringList checkedSegments(const QString& name)
{
    if (name.isEmpty())
        refuseEntry(name, QStringLiteral("has no name"));
    // The colon is refused anywhere in the name, not just in second place, so both "C:x" and
    // "a/b:c" fail.
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            refuseEntry(name, QStringLiteral("holds a control character"));
        if (c == QLatin1Char(':'))
            refuseEntry(name, QStringLiteral("names a drive or holds a colon"));
    }
    // This has to come before the split, which skips empty parts: "/etc/x" would otherwise turn
    // into the harmless-looking segments "etc" and "x".
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        refuseEntry(name, QStringLiteral("is an absolute path"));
    QStringList segments;
    // Both slash kinds separate segments on every platform, so "a\..\b" is caught just like
    // "a/../b". A name like "./pkg//main.js" comes out as "pkg", "main.js".
    for (const QString& segment : name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String(".."))
            refuseEntry(name, QStringLiteral("climbs out of the package"));
        segments << segment;
    }
    return segments;
}

// Unpacks the whole archive into memory, in archive order, and throws on the first entry that
// breaks a rule or a limit. The caller gets either the full list or nothing.
std::vector<Entry> readEntries(const QByteArray& bytes, const McpInstallerService::Limits& limits)
{
    const ZipReaderLibrary& zip = ZipReaderLibrary::get();
    // The handle owns the reader and frees it on the throwing paths too. The error texts below are
    // copied out of the reader before that happens.
    ArchiveHandle reader(zip.readNew(), zip.readFree);
    if (!reader)
        throw PlainException(QStringLiteral("Cannot decode the package: out of memory"));
    zip.supportFormatZip(reader.get());
    if (zip.openMemory(reader.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        throw PlainException(QStringLiteral("The file is not a zip archive (%1)").arg(QString::fromUtf8(zip.errorString(reader.get()))));

    std::vector<Entry> entries;
    qint64 unpacked = 0;
    archive_entry* header = nullptr;
    while (true) {
        const int status = zip.nextHeader(reader.get(), &header);
        if (status == ARCHIVE_EOF)
            break;
        // A warning on a header still leaves a usable entry, so reading goes on; other statuses
        // end the install.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            throw PlainException(QStringLiteral("The package archive is damaged (%1)").arg(QString::fromUtf8(zip.errorString(reader.get()))));
        // Checked before the entry is added, and folders count too: with a limit of 3, the fourth
        // header throws.
        if (int(entries.size()) >= limits.entries)
            throw PlainException(QStringLiteral("The package has more than %1 entries").arg(limits.entries));
        Entry entry;
        entry.name = entryName(zip, header);
        entry.segments = checkedSegments(entry.name);
        // Only folders and regular files pass. The link targets are asked for separately because a
        // hard link can carry the regular file type.
        const mode_t type = zip.entryFiletype(header);
        if (type == AE_IFDIR) {
            entry.folder = true;
        } else if (type != AE_IFREG || zip.entryHardlink(header) || zip.entrySymlink(header)) {
            refuseEntry(entry.name, QStringLiteral("is a link or a special file"));
        } else if (entry.segments.isEmpty()) {
            refuseEntry(entry.name, QStringLiteral("has no file name"));
        }
        char buffer[64 * 1024];
        while (true) {
            const la_ssize_t read = zip.readData(reader.get(), buffer, sizeof buffer);
            if (read == 0)
                break;
            if (read < 0)
                throw PlainException(QStringLiteral("The package archive is damaged (%1)").arg(QString::fromUtf8(zip.errorString(reader.get()))));
            // Counts bytes as they come out of decompression, across all entries, instead of
            // relying on a size the archive declares. The test comes before the append, so the
            // data kept never exceeds the limit.
            unpacked += read;
            if (unpacked > limits.unpackedBytes)
                throw PlainException(QStringLiteral("The package unpacks to more than %1 MB").arg(limits.unpackedBytes / (1024 * 1024)));
            // Data of a folder entry is read and counted towards the limit, then dropped.
            if (!entry.folder)
                entry.data.append(buffer, qsizetype(read));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Creates or truncates the file without following a link in its place.
void writeFile(const QString& path, const QByteArray& data)
{
#ifdef Q_OS_UNIX
    // O_NOFOLLOW covers only the last part of the path. The mode is fixed, so files get no execute
    // bit whatever the archive says.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw PlainException(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    qsizetype written = 0;
    // One write may take only part of the data, so the loop continues from the offset reached. An
    // interrupted call is repeated.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure as well, otherwise the loop could spin without progress.
        if (n <= 0) {
            // Saved first because close may overwrite errno before the message is built.
            const int error = errno;
            ::close(fd);
            throw PlainException(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
        }
        written += n;
    }
    // Some file systems report a failed write only on close, so its result counts too.
    if (::close(fd) != 0)
        throw PlainException(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#else
    if (QFileInfo(path).isSymLink())
        throw PlainException(QStringLiteral("Cannot write %1: a link is in its place").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw PlainException(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
#endif
}

// Creates missing parents as well, and a folder that already exists is not an error.
void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw PlainException(QStringLiteral("Cannot create the folder ") + path);
}

// Copies a folder's content; links are skipped.
void copyFolder(const QString& from, const QString& to)
{
    makeFolder(to);
    const QFileInfoList children = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& child : children) {
        const QString target = QDir(to).filePath(child.fileName());
        // Tested before isDir and isFile, since both follow a link and would copy what it points
        // to.
        if (child.isSymLink())
            continue;
        if (child.isDir()) {
            copyFolder(child.absoluteFilePath(), target);
        } else if (child.isFile()) {
            // QFile::copy does not overwrite, so the target folder is expected to be new, as the
            // staged folder is.
            if (!QFile::copy(child.absoluteFilePath(), target))
                throw PlainException(QStringLiteral("Cannot copy %1 to %2").arg(child.absoluteFilePath(), target));
        }
    }
}

// A folder that bears the manifest's name does not count.
bool holdsManifest(const QString& folder) { return QFileInfo(QDir(folder).filePath(QLatin1String(kManifestFile))).isFile(); }

}  // namespace

McpInstallerService::McpInstallerService(LoggerService& logger) : McpInstallerService(logger, Options()) {}

McpInstallerService::McpInstallerService(LoggerService& logger, Options options) : m_logger(logger), m_options(std::move(options)) {}

QString McpInstallerService::supportFolder() const
{
    return m_options.supportFolder.isEmpty() ? AppPaths::dataFolder() : m_options.supportFolder;
}

// Shares its parent with the working folder root, which lets install move the staged copy here by
// renaming instead of copying again.
QString McpInstallerService::installedFolder() const { return QDir(supportFolder()).filePath(QStringLiteral("mcp_servers/installed")); }

QString McpInstallerService::workingFolderRoot() const { return QDir(supportFolder()).filePath(QStringLiteral("temp")); }

// Nothing is awaited inside, so the whole install runs in one go on the calling thread. An
// exception reaches whoever awaits the task.
QCoro::Task<QString> McpInstallerService::installPackage(QString archivePath, std::optional<QString> expectedId)
{
    m_logger.info(QStringLiteral("Installing MCP package from ") + archivePath);
    // The random part keeps two installs, or leftovers of an earlier one, from sharing a folder.
    const QString workingFolder = QDir(workingFolderRoot())
                                      .filePath(QStringLiteral("mcp_install_") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The suffixes must match those used in install. After a replacement, "-previous" holds the
    // old package, and this is where it gets deleted.
    const auto removeWorkingFolders = [&workingFolder] {
        for (const QString& suffix : {QString(), QStringLiteral("-staged"), QStringLiteral("-previous")})
            QDir(workingFolder + suffix).removeRecursively();
    };
    QString id;
    try {
        id = install(archivePath, expectedId, workingFolder);
    } catch (...) {
        m_logger.error(QStringLiteral("Failed to install package"), exceptionText(std::current_exception()));
        removeWorkingFolders();
        throw;
    }
    removeWorkingFolders();
    co_return id;
}

// Does the actual steps and returns the manifest's ID. It leaves its folders behind on success and
// on failure; installPackage clears them.
QString McpInstallerService::install(const QString& archivePath, const std::optional<QString>& expectedId, const QString& workingFolder)
{
    makeFolder(workingFolder);

    m_logger.info(QStringLiteral("Reading zip file..."));
    QFile archiveFile(archivePath);
    if (!archiveFile.open(QIODevice::ReadOnly))
        throw PlainException(QStringLiteral("Cannot read %1: %2").arg(archivePath, archiveFile.errorString()));
    if (archiveFile.size() > m_options.limits.archiveBytes)
        throw PlainException(QStringLiteral("The package archive is larger than %1 MB").arg(m_options.limits.archiveBytes / (1024 * 1024)));
    // Asks for one byte more than allowed, so a file that grew after the size check is still
    // noticed: with a limit of 10 bytes, a result of 11 is refused.
    const QByteArray bytes = archiveFile.read(m_options.limits.archiveBytes + 1);
    if (bytes.size() > m_options.limits.archiveBytes)
        throw PlainException(QStringLiteral("The package archive is larger than %1 MB").arg(m_options.limits.archiveBytes / (1024 * 1024)));

    m_logger.info(QStringLiteral("Decoding zip file (%1 bytes)...").arg(bytes.size()));
    const std::vector<Entry> entries = readEntries(bytes, m_options.limits);

    m_logger.info(QStringLiteral("Extracting %1 files to %2...").arg(entries.size()).arg(workingFolder));
    const QDir working(workingFolder);
    for (const Entry& entry : entries) {
        const QString target = working.filePath(entry.segments.join(QLatin1Char('/')));
        if (entry.folder) {
            makeFolder(target);
            continue;
        }
        // An archive may list "a/b.txt" without an entry for "a", so the parent is made for each
        // file.
        makeFolder(QFileInfo(target).absolutePath());
        writeFile(target, entry.data);
    }
    m_logger.info(QStringLiteral("Extraction complete."));

    QString root;
    if (holdsManifest(workingFolder)) {
        root = workingFolder;
    } else {
        // Looks exactly one level down, for archives that wrap the package in a folder. The
        // listing is unsorted, so if several folders hold a manifest, whichever comes first is
        // taken.
        const QFileInfoList children = working.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        for (const QFileInfo& child : children) {
            if (child.isDir() && !child.isSymLink() && holdsManifest(child.absoluteFilePath())) {
                root = child.absoluteFilePath();
                break;
            }
        }
    }
    // The full listing goes to the log only; the thrown message stays short.
    if (root.isEmpty()) {
        QStringList contents;
        QDirIterator it(workingFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            contents << it.next();
        m_logger.error(QStringLiteral("Manifest not found in ") + workingFolder + QStringLiteral(". Contents: ")
                       + contents.join(QStringLiteral(", ")));
        throw PlainException(QStringLiteral("Invalid package: zarn.manifest.json not found"));
    }

    const QString manifestPath = QDir(root).filePath(QLatin1String(kManifestFile));
    m_logger.info(QStringLiteral("Found manifest at ") + manifestPath);
    QFile manifestFile(manifestPath);
    if (!manifestFile.open(QIODevice::ReadOnly))
        throw PlainException(QStringLiteral("Cannot read %1: %2").arg(manifestPath, manifestFile.errorString()));
    Json json;
    try {
        json = Json::parse(manifestFile.readAll().toStdString());
    } catch (const Json::exception& e) {
        throw PlainException(QStringLiteral("Invalid manifest: ") + QString::fromUtf8(e.what()));
    }
    const McpManifest manifest = McpManifest::fromJson(json);
    if (manifest.id.isEmpty())
        throw PlainException(QStringLiteral("Invalid manifest: ID is missing"));
    // The ID comes from the package and becomes a folder name below, so this must pass before the
    // destination is built.
    if (!McpRegistryService::isSafePathSegment(manifest.id))
        throw PlainException(QStringLiteral("Invalid manifest: the ID \"%1\" cannot be a folder name").arg(manifest.id));
    // Applies only when the caller names an ID; without one, the manifest's own is accepted.
    if (expectedId && manifest.id != *expectedId)
        throw PlainException(QStringLiteral("Invalid package: its manifest ID \"%1\" is not the catalogue's \"%2\"").arg(manifest.id, *expectedId));

    const QString destination = QDir(installedFolder()).filePath(manifest.id);
    m_logger.info(QStringLiteral("Installing to ") + destination + QStringLiteral("..."));
    // The new copy is made whole beside the installed one and then takes its place: a failure on the
    // way leaves the installed package as it was, never none or half of one. Both sit beside the
    // working folder and go with it.
    const QString staged = workingFolder + QStringLiteral("-staged");
    // Copies from the manifest's folder, so files beside a wrapping folder are not installed.
    copyFolder(root, staged);
    makeFolder(installedFolder());
    const QFileInfo existing(destination);
    const QString previous = workingFolder + QStringLiteral("-previous");
    // exists() follows links and is false for a dangling one, hence the second test. The value is
    // kept because the rename below changes what is on disk.
    const bool replacing = existing.exists() || existing.isSymLink();
    if (replacing) {
        m_logger.info(QStringLiteral("Removing existing installation for ") + manifest.id);
        // The old installation is only moved aside here, which frees the name for the staged copy.
        if (!QDir().rename(destination, previous))
            throw PlainException(QStringLiteral("Cannot replace the existing installation at ") + destination);
    }
    if (!QDir().rename(staged, destination)) {
        // On a first install there is nothing to move back, and only the throw follows.
        if (replacing && !QDir().rename(previous, destination))
            m_logger.error(QStringLiteral("Cannot put back the installation of ") + manifest.id, previous);
        throw PlainException(QStringLiteral("Cannot move the new installation to ") + destination);
    }
    m_logger.info(QStringLiteral("✓ Successfully installed ") + manifest.id + QStringLiteral(" to ") + destination);
    return manifest.id;
}

// An ID with no folder is not an error: the task completes without a log line.
QCoro::Task<> McpInstallerService::uninstallPackage(QString id)
{
    if (!McpRegistryService::isSafePathSegment(id))
        throw PlainException(QStringLiteral("Invalid package id: ") + id);
    const QString folder = QDir(installedFolder()).filePath(id);
    const QFileInfo info(folder);
    // Tested first so that only the link goes; removing recursively through it would empty the
    // folder it points to.
    if (info.isSymLink()) {
        QFile::remove(folder);
        m_logger.info(QStringLiteral("Uninstalled ") + id);
    } else if (info.exists()) {
        if (!QDir(folder).removeRecursively())
            throw PlainException(QStringLiteral("Cannot remove ") + folder);
        m_logger.info(QStringLiteral("Uninstalled ") + id);
    }
    co_return;
}

}  // namespace zarn
