/*
 * Turns a byte stream of server-sent events into complete events, however the bytes are split
 * between calls. Each call to feed appends to a buffer, cuts off the finished lines and passes
 * them to processLine, which gathers fields until a blank line completes the event. An unfinished
 * line waits in the buffer for the next call. Once a line or an event's data exceeds the size
 * limit, input is ignored until restart.
 */
#include "sse_parser.h"

#include <cstring>

namespace zarn::mcp {

std::vector<SseEvent> SseParser::feed(const QByteArray& bytes)
{
    std::vector<SseEvent> out;
    if (m_overflowed)
        return out;
    m_buffer.append(bytes);
    const char* data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype start = 0;
    // Only the new bytes are searched; the unfinished line before them was searched already.
    qsizetype i = m_scanned;
    while (i < size) {
        // For "data: a\r\n" the CR ends the line and this skips the LF, which would otherwise read
        // as a blank line and end the event early. The flag is a member because the LF may arrive
        // in the next call.
        if (m_pendingCr && i == start && data[i] == '\n') {
            // The LF of a CRLF whose CR ended the line already.
            m_pendingCr = false;
            start = ++i;
            continue;
        }
        m_pendingCr = false;
        const void* found = nullptr;
        // memchr for the common LF, then a look for a lone CR in the same stretch.
        const char* from = data + i;
        const qsizetype left = size - i;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(left)));
        const qsizetype lfAt = lf ? lf - data : size;
        // Searching only up to the LF finds whichever comes first: in "a\rb\n" the line ends at
        // the CR.
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', size_t(lfAt - i)));
        found = cr ? static_cast<const void*>(cr) : static_cast<const void*>(lf);
        if (!found) {
            i = size;
            break;
        }
        const qsizetype end = static_cast<const char*>(found) - data;
        processLine(data + start, end - start, out);
        if (m_overflowed)
            return out;
        m_pendingCr = data[end] == '\r';
        start = i = end + 1;
    }
    // Checks the unfinished line as well, since a line that never ends would not reach the check
    // in processLine. Events completed earlier in this call are still returned.
    if (size - start > m_maxBytes || m_data.size() > m_maxBytes) {
        m_overflowed = true;
        m_buffer.clear();
        m_data.clear();
        return out;
    }
    if (start > 0)
        m_buffer.remove(0, start);
    // What remains holds no line end, so the next search starts after it.
    m_scanned = m_buffer.size();
    return out;
}

// Drops the half-read line and event but leaves m_id and m_retryMs, which carry over to the next
// stream.
void SseParser::restart()
{
    m_buffer.clear();
    m_scanned = 0;
    m_event.clear();
    m_data.clear();
    m_hasData = false;
    m_pendingCr = false;
    m_overflowed = false;
}

void SseParser::processLine(const char* line, qsizetype length, std::vector<SseEvent>& out)
{
    if (length == 0) {
        // A blank line without any data field before it yields no event, but still resets the
        // event name.
        if (m_hasData) {
            SseEvent event;
            if (!m_event.isEmpty())
                event.event = m_event;
            event.data = QString::fromUtf8(m_data);
            event.id = m_id;
            out.push_back(std::move(event));
        }
        m_event.clear();
        m_data.clear();
        m_hasData = false;
        return;
    }
    // A line starting with a colon is a comment.
    if (line[0] == ':')
        return;
    const char* colon = static_cast<const char*>(std::memchr(line, ':', size_t(length)));
    const qsizetype fieldLength = colon ? colon - line : length;
    const QByteArray field = QByteArray::fromRawData(line, fieldLength);
    const char* value = colon ? colon + 1 : line + length;
    qsizetype valueLength = colon ? length - fieldLength - 1 : 0;
    // Just one space after the colon is dropped; further spaces belong to the value.
    if (valueLength > 0 && value[0] == ' ') {
        ++value;
        --valueLength;
    }
    if (field == "event") {
        m_event = QString::fromUtf8(value, valueLength);
    } else if (field == "data") {
        // Repeated fields are joined by line feeds: "data: a" then "data: b" gives "a\nb". The
        // flag, not the length, is tested so that an empty first line counts too.
        if (m_hasData)
            m_data.append('\n');
        m_data.append(value, valueLength);
        m_hasData = true;
        if (m_data.size() > m_maxBytes)
            m_overflowed = true;
    } else if (field == "id") {
        m_id = QString::fromUtf8(value, valueLength);
    } else if (field == "retry") {
        bool ok = false;
        const int retry = QByteArray(value, valueLength).toInt(&ok);
        // A value that is negative or not a whole number leaves the earlier delay in place.
        if (ok && retry >= 0)
            m_retryMs = retry;
    }
}

}  // namespace zarn::mcp
