#include "file_manager.h"

#include "core/errors/exceptions.h"
#include "features/mcp_servers/common/strict_utf8.h"
#include "features/mcp_servers/common/tool_output.h"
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

// Reads lines from a file in chunks, so a large file is read only as far as needed. Each byte is
// looked at once, so a file without line breaks costs no more than one with many.
class LineReader {
public:
    explicit LineReader(QFile& file) : m_file(file) {}

    // The next line without its end, or false at the end of the file. A line longer than `maxBytes`
    // gives its first bytes (whole characters) and sets `cut`; reading ends there.
    bool next(QString& line, qsizetype maxBytes, bool& cut)
    {
        for (;;) {
            const qsizetype end = lineEnd();
            const qsizetype length = (end >= 0 ? end : m_buffer.size()) - m_start;
            if (length > maxBytes) {
                const QByteArray head = m_buffer.mid(m_start, maxBytes);
                line = decodeUtf8Strictly(head.left(wholeCharacters(head, maxBytes)), m_offset);
                cut = true;
                return true;
            }
            if (end >= 0) {
                take(end, line);
                return true;
            }
            if (m_atEnd) {
                if (m_start == m_buffer.size())
                    return false;
                // The last line has no line end.
                take(m_buffer.size(), line);
                return true;
            }
            fill();
        }
    }

private:
    // Where the first complete line ends in the buffer; -1 when more bytes are needed to tell. The
    // search goes on where the last one stopped.
    qsizetype lineEnd()
    {
        for (; m_scanned < m_buffer.size(); ++m_scanned) {
            const char c = m_buffer[m_scanned];
            if (c == '\n')
                return m_scanned;
            if (c == '\r') {
                // A CR at the end of the buffer may be the first half of CRLF.
                if (m_scanned + 1 < m_buffer.size() || m_atEnd)
                    return m_scanned;
                return -1;
            }
        }
        return -1;
    }

    void take(qsizetype end, QString& line)
    {
        line = decodeUtf8Strictly(m_buffer.mid(m_start, end - m_start), m_offset);
        qsizetype next = end;
        if (end < m_buffer.size())
            next += (m_buffer[end] == '\r' && end + 1 < m_buffer.size() && m_buffer[end + 1] == '\n') ? 2 : 1;
        m_offset += next - m_start;
        m_start = next;
        m_scanned = next;
    }

    void fill()
    {
        // What was taken goes before the next chunk comes.
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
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
    qsizetype m_start = 0;    // where the next line begins in the buffer
    qsizetype m_scanned = 0;  // how far the buffer was searched for a line end
    qint64 m_offset = 0;      // of m_start in the file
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
            // The lines' bytes count against one budget, each line end as one.
            qsizetype budget = kToolOutputLimitBytes;
            bool cut = false;
            while (lines.size() < maxLines && reader.next(line, qMax<qsizetype>(budget, 0), cut)) {
                if (!cut || !line.isEmpty())
                    lines << line;
                if (cut)
                    break;
                budget -= line.toUtf8().size() + 1;
            }
            if (cut)
                return lines.join(QLatin1Char('\n')) + cutNote(QStringLiteral("the rest of the file was not read."));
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
