#include "file_manager.h"

#include "core/errors/exceptions.h"
#include "features/mcp_servers/common/strict_utf8.h"
#include "platform/directory_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

namespace zarn {

namespace {

QString currentFailure() { return exceptionText(std::current_exception()); }

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Depth first, in the order the file system gives; a folder that cannot be read fails the walk.
void walk(const QString& folder, const QString& term, QStringList& found)
{
    for (const DirectoryEntry& entry : readDirectory(folder)) {
        if (found.size() >= FileManager::kSearchLimit)
            return;
        const QString path = childPath(folder, entry.name);
        if (entry.isDirectory)
            walk(path, term, found);
        else if (entry.isRegularFile && entry.name.toLower().contains(term))
            found << path;
    }
}

// Reads lines from a file in chunks, so a large file is read only as far as needed.
class LineReader {
public:
    explicit LineReader(QFile& file) : m_file(file) {}

    // The next line without its end, or false at the end of the file.
    bool next(QString& line)
    {
        for (;;) {
            const qsizetype end = lineEnd();
            if (end >= 0) {
                take(end, line);
                return true;
            }
            if (m_atEnd) {
                if (m_buffer.isEmpty())
                    return false;
                // The last line has no line end.
                take(m_buffer.size(), line);
                return true;
            }
            fill();
        }
    }

private:
    // Where the first complete line ends in the buffer; -1 when more bytes are needed to tell.
    qsizetype lineEnd() const
    {
        for (qsizetype i = 0; i < m_buffer.size(); ++i) {
            const char c = m_buffer[i];
            if (c == '\n')
                return i;
            // A CR at the end of the buffer may be the first half of CRLF.
            if (c == '\r' && (i + 1 < m_buffer.size() || m_atEnd))
                return i;
            if (c == '\r')
                return -1;
        }
        return -1;
    }

    void take(qsizetype end, QString& line)
    {
        line = decodeUtf8Strictly(m_buffer.left(end), m_offset);
        qsizetype skip = end;
        if (end < m_buffer.size())
            skip += (m_buffer[end] == '\r' && end + 1 < m_buffer.size() && m_buffer[end + 1] == '\n') ? 2 : 1;
        m_buffer.remove(0, skip);
        m_offset += skip;
    }

    void fill()
    {
        const QByteArray chunk = m_file.read(kChunk);
        if (chunk.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError)
                throw std::runtime_error(m_file.errorString().toStdString());
            m_atEnd = true;
        }
        m_buffer += chunk;
    }

    static constexpr qint64 kChunk = 64 * 1024;
    QFile& m_file;
    QByteArray m_buffer;
    qint64 m_offset = 0;
    bool m_atEnd = false;
};

}  // namespace

QString FileManager::listDirectory(const QString& path) const
{
    if (!QFileInfo(path).isDir())
        return QStringLiteral("Directory not found: ") + path;
    try {
        QString text = QStringLiteral("Contents of %1:\n").arg(path);
        for (const DirectoryEntry& entry : readDirectory(path))
            text += (entry.leadsToDirectory ? QStringLiteral("[DIR] ") : QStringLiteral("[FILE] ")) + entry.name + QLatin1Char('\n');
        return text;
    } catch (...) {
        return QStringLiteral("Error listing directory: ") + currentFailure();
    }
}

QString FileManager::readFile(const QString& path, int maxLines) const
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("Error: File not found at ") + path;
    try {
        QStringList lines;
        if (maxLines > 0) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            LineReader reader(file);
            QString line;
            while (lines.size() < maxLines && reader.next(line))
                lines << line;
        }
        return lines.join(QLatin1Char('\n'));
    } catch (...) {
        return QStringLiteral("Error reading file: ") + currentFailure();
    }
}

QString FileManager::searchFiles(const QString& directory, const QString& term) const
{
    if (!QFileInfo(directory).isDir())
        return QStringLiteral("Error: Directory not found at ") + directory;
    try {
        QStringList found;
        walk(directory, term.toLower(), found);
        if (found.isEmpty())
            return QStringLiteral("No files found matching \"%1\" in %2").arg(term, directory);
        return found.join(QLatin1Char('\n'));
    } catch (...) {
        return QStringLiteral("Error searching files: ") + currentFailure();
    }
}

QString FileManager::writeFile(const QString& path, const QString& content) const
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = content.toUtf8();
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        file.close();
        return QStringLiteral("Successfully wrote to ") + path;
    } catch (...) {
        return QStringLiteral("Error writing file: ") + currentFailure();
    }
}

}  // namespace zarn
