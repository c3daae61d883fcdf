#include "sse_parser.h"

#include <QStringList>

namespace zarn::mcp {

std::vector<SseEvent> SseParser::feed(const QByteArray& bytes)
{
    std::vector<SseEvent> out;
    m_buffer.append(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        const char c = m_buffer.at(i);
        if (c == '\n' && m_pendingCr) {
            // The LF of a CRLF whose CR ended the line already.
            m_pendingCr = false;
            start = i + 1;
            continue;
        }
        m_pendingCr = false;
        if (c == '\n' || c == '\r') {
            processLine(m_buffer.mid(start, i - start), out);
            m_pendingCr = (c == '\r');
            start = i + 1;
        }
    }
    m_buffer.remove(0, start);
    return out;
}

void SseParser::processLine(const QByteArray& line, std::vector<SseEvent>& out)
{
    if (line.isEmpty()) {
        if (m_hasData) {
            SseEvent event;
            if (!m_event.isEmpty())
                event.event = m_event;
            event.data = m_data.join(QLatin1Char('\n'));
            event.id = m_id;
            out.push_back(event);
        }
        m_event.clear();
        m_data.clear();
        m_hasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    QByteArray field = colon < 0 ? line : line.left(colon);
    QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    if (field == "event") {
        m_event = QString::fromUtf8(value);
    } else if (field == "data") {
        m_data << QString::fromUtf8(value);
        m_hasData = true;
    } else if (field == "id") {
        m_id = QString::fromUtf8(value);
    }
}

}  // namespace zarn::mcp
