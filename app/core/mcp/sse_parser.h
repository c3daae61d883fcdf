#pragma once

#include "mcp_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zarn::mcp {

struct SseEvent {
    QString event = QStringLiteral("message");
    QString data;
    QString id;
};

// Incremental text/event-stream parser: feed it whatever bytes arrived, take the complete events.
// Handles LF, CRLF and CR line ends, multi-line data, comments and events split across reads.
// Each byte is looked at once, however the stream is cut up; a line or an event longer than the
// limit makes the parser fail (overflowed()) and ignore everything after it.
class SseParser {
public:
    explicit SseParser(qsizetype maxBytes = kMaxMessageBytes) : m_maxBytes(maxBytes) {}

    std::vector<SseEvent> feed(const QByteArray& bytes);

    bool overflowed() const { return m_overflowed; }
    // Forgets a half-read event (the stream broke off); keeps the last event id and the retry time
    // for the stream that resumes it.
    void restart();
    // The last event id the stream named (kept across events, as the format says), or empty.
    const QString& lastEventId() const { return m_id; }
    // The reconnection time the stream asked for, in milliseconds.
    std::optional<int> retryMs() const { return m_retryMs; }

private:
    void processLine(const char* line, qsizetype length, std::vector<SseEvent>& out);

    qsizetype m_maxBytes;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;  // bytes of m_buffer already searched for a line end
    QString m_event;
    QByteArray m_data;
    QString m_id;
    std::optional<int> m_retryMs;
    bool m_hasData = false;
    bool m_pendingCr = false;
    bool m_overflowed = false;
};

}  // namespace zarn::mcp
