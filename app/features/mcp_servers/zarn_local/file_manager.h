#pragma once

#include <QString>

namespace zarn {

// Folders and files for the local assistant server. Every operation answers with text: a failure
// comes back as its error text, never as an exception.
class FileManager {
public:
    // "Contents of <path>:" and one "[DIR] name" or "[FILE] name" line per entry (links followed).
    QString listDirectory(const QString& path) const;
    // The first `maxLines` lines, joined with a line feed. A line ends at LF, CRLF or a lone CR; the
    // file is read no further than those lines and must be UTF-8 up to there.
    QString readFile(const QString& path, int maxLines) const;
    // Paths of regular files below `directory` whose name holds `term` (case-insensitive), links not
    // followed, at most kSearchLimit of them.
    QString searchFiles(const QString& directory, const QString& term) const;
    // Writes `content` as UTF-8, replacing the file; missing folders are not created.
    QString writeFile(const QString& path, const QString& content) const;

    static constexpr int kSearchLimit = 100;
};

}  // namespace zarn
