#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace zarn::mcp {

struct SseEvent {
    QString event = QStringLiteral("message");
    QString data;
    QString id;
};

// Incremental text/event-stream parser: feed it whatever bytes arrived, take the complete events.
// Handles LF, CRLF and CR line ends, multi-line data, comments and events split across reads.
class SseParser {
public:
    std::vector<SseEvent> feed(const QByteArray& bytes);

private:
    void processLine(const QByteArray& line, std::vector<SseEvent>& out);

    QByteArray m_buffer;
    QString m_event;
    QStringList m_data;
    QString m_id;
    bool m_hasData = false;
    bool m_pendingCr = false;
};

}  // namespace zarn::mcp
