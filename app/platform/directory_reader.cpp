/*
 * Lists one folder through the POSIX directory calls and records what each entry is and whether it
 * leads to a folder. Entries are inspected relative to the open directory's descriptor, so
 * renaming the folder meanwhile does not redirect the lookups. Failures go through fail(), which
 * throws, and the unique_ptr then closes the directory.
 */
#include "directory_reader.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace zarn {

namespace {

[[noreturn]] void fail(const char* what, const QString& path, int error)
{
    throw std::runtime_error(
        QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

}  // namespace

std::vector<DirectoryEntry> readDirectory(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encoded.constData()), &::closedir);
    if (!dir)
        fail("Cannot open directory", path, errno);
    const int fd = ::dirfd(dir.get());
    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Clearing it before each call keeps an older error from being taken for a read failure.
        errno = 0;
        const dirent* item = ::readdir(dir.get());
        if (!item) {
            if (errno != 0)
                fail("Cannot read directory", path, errno);
            break;
        }
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        DirectoryEntry entry;
        entry.name = QFile::decodeName(item->d_name);
        struct stat own {};
        if (::fstatat(fd, item->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;  // gone since it was listed
            fail("Cannot inspect", path + QLatin1Char('/') + entry.name, errno);
        }
        entry.isLink = S_ISLNK(own.st_mode);
        entry.isRegularFile = S_ISREG(own.st_mode);
        entry.isDirectory = S_ISDIR(own.st_mode);
        if (entry.isLink) {
            struct stat target {};
            // With flags 0 the link is followed. A failed lookup, as for a broken link, just gives
            // false and does not end the listing.
            entry.leadsToDirectory = ::fstatat(fd, item->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        } else {
            entry.leadsToDirectory = entry.isDirectory;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace zarn
