/*
 * Gathers log entries through a sink that is registered with the logger for as long as the capture
 * lives. Writes and reads meet in the sink's list under its mutex, and the text queries work on a
 * copy of that list.
 */
#include "log_capture.h"

#include <QMutex>
#include <QMutexLocker>

namespace zarn::test {

struct LogCapture::Sink : LogSink {
    void write(const LogEntry& entry) override
    {
        QMutexLocker lock(&mutex);
        entries.push_back(entry);
    }
    mutable QMutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture(LoggerService& logger) : m_logger(logger), m_sink(std::make_shared<Sink>())
{
    m_logger.addSink(m_sink);
}

LogCapture::~LogCapture() { m_logger.removeSink(m_sink); }

std::vector<LogEntry> LogCapture::entries() const
{
    QMutexLocker lock(&m_sink->mutex);
    return m_sink->entries;
}

QStringList LogCapture::lines() const
{
    QStringList out;
    // entries() has released the lock by the time the loop runs, so formatting doesn't hold up
    // threads that log.
    for (const LogEntry& entry : entries())
        out << entry.text();
    return out;
}

QStringList LogCapture::messages() const
{
    QStringList out;
    for (const LogEntry& entry : entries())
        out << (entry.record ? QString::fromStdString(entry.record->dump()) : entry.message);
    return out;
}

// Looks at one entry's text at a time, so text split across two entries isn't found.
bool LogCapture::contains(const QString& text) const
{
    for (const QString& line : lines())
        if (line.contains(text))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_sink->mutex);
    m_sink->entries.clear();
}

}  // namespace zarn::test
