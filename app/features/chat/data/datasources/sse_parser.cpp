#include "sse_parser.h"

namespace zarn {

QStringList SseEventParser::feed(QByteArrayView bytes)
{
    QString piece = m_decoder.decode(bytes);
    if (m_decoder.hasError())
        throw SseDecodingError();
    m_tail = (m_tail + bytes.last(std::min<qsizetype>(3, bytes.size())).toByteArray()).right(3);
    if (m_heldCarriageReturn) {
        piece.prepend(QLatin1Char('\r'));
        m_heldCarriageReturn = false;
    }
    // A "\r" at the very end may be the first half of "\r\n": keep it for the next piece.
    if (piece.endsWith(QLatin1Char('\r'))) {
        piece.chop(1);
        m_heldCarriageReturn = true;
    }
    piece.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_buffer += piece;
    return takeBlocks();
}

QStringList SseEventParser::finish()
{
    // Bytes of an unfinished character at the end are malformed input.
    if (endsInsideCharacter(m_tail))
        throw SseDecodingError();
    if (m_heldCarriageReturn) {
        m_buffer += QLatin1Char('\r');
        m_heldCarriageReturn = false;
    }
    QStringList blocks = takeBlocks();
    if (!m_buffer.trimmed().isEmpty())
        blocks << m_buffer;
    m_buffer.clear();
    m_scanFrom = 0;
    return blocks;
}

bool SseEventParser::endsInsideCharacter(const QByteArray& tail)
{
    // Walks back over continuation bytes to the lead byte and checks that its sequence is complete.
    for (qsizetype back = 1; back <= tail.size(); ++back) {
        const auto byte = static_cast<unsigned char>(tail[tail.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte < 0xC0)
            return false;
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return length > back;
    }
    return false;
}

QStringList SseEventParser::takeBlocks()
{
    QStringList blocks;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = m_buffer.indexOf(QLatin1String("\n\n"), std::max(m_scanFrom, start));
        if (at < 0)
            break;
        blocks << m_buffer.mid(start, at - start);
        start = at + 2;
        m_scanFrom = start;
    }
    if (start > 0)
        m_buffer.remove(0, start);
    // The next search starts where a separator could still begin.
    m_scanFrom = std::max<qsizetype>(0, m_buffer.size() - 1);
    return blocks;
}

QStringList SseEventParser::payloads(const QString& block)
{
    QStringList out;
    const auto lines = QStringView(block).split(QLatin1Char('\n'));
    for (const QStringView line : lines) {
        if (!line.startsWith(QLatin1String("data: ")))
            continue;
        const QString payload = line.mid(6).trimmed().toString();
        if (payload.isEmpty() || payload == QLatin1String("[DONE]"))
            continue;
        out << payload;
    }
    return out;
}

}  // namespace zarn
