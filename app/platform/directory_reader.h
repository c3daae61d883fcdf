#pragma once

#include <QString>
#include <vector>

namespace zarn {

struct DirectoryEntry {
    QString name;
    // The entry itself, links not followed.
    bool isLink = false;
    bool isRegularFile = false;
    bool isDirectory = false;
    // Where a link leads: a folder (false for a broken link).
    bool leadsToDirectory = false;
};

// The direct entries of a folder in the order the file system gives them, without "." and "..".
// Unlike QDir and QDirIterator, a folder that cannot be read is a failure (std::runtime_error with
// the system's reason), not an empty list.
std::vector<DirectoryEntry> readDirectory(const QString& path);

}  // namespace zarn
