#include "sse_parser.h"

#include <cstdint>
#include <cstring>

namespace zarn {

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// The length of the longest start of `s` made of whole, well-formed UTF-8 characters (no overlong
// forms, no surrogates, nothing above U+10FFFF). `malformed` tells a bad sequence from one that is
// only cut short by the end of the bytes.
qsizetype wholeCharacters(const unsigned char* s, qsizetype n, bool& malformed)
{
    qsizetype i = 0;
    while (i < n) {
        if (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (!(word & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        const unsigned lead = s[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            malformed = true;
            return i;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= n)
                return i;
            const unsigned byte = s[i + k];
            if (byte < (k == 1 ? low : 0x80u) || byte > (k == 1 ? high : 0xBFu)) {
                malformed = true;
                return i;
            }
        }
        i += length;
    }
    return i;
}

bool isBlank(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return false;
    return true;
}

}  // namespace

void SseEventParser::checkUtf8(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype from = 0;
    bool malformed = false;
    if (!m_partialCharacter.isEmpty()) {
        // The held start of a character, completed by at most three bytes of this piece.
        const qsizetype held = m_partialCharacter.size();
        const QByteArray joined = m_partialCharacter + bytes.first(std::min<qsizetype>(3, bytes.size())).toByteArray();
        const qsizetype whole = wholeCharacters(reinterpret_cast<const unsigned char*>(joined.constData()),
                                                joined.size(), malformed);
        if (malformed)
            throw SseDecodingError();
        if (whole < held) {
            // Still cut short: only possible when this piece was shorter than the rest of the character.
            m_partialCharacter = joined;
            return;
        }
        m_partialCharacter.clear();
        from = whole - held;
    }
    const qsizetype whole = from + wholeCharacters(data + from, bytes.size() - from, malformed);
    if (malformed)
        throw SseDecodingError();
    m_partialCharacter = bytes.sliced(whole).toByteArray();
}

void SseEventParser::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_heldCarriageReturn) {
        m_heldCarriageReturn = false;
        if (!bytes.startsWith('\n'))
            m_buffer += '\r';
    }
    // A "\r" at the very end may be the first half of "\r\n": keep it for the next piece.
    if (bytes.endsWith('\r')) {
        bytes.chop(1);
        m_heldCarriageReturn = true;
    }
    // Line ends become "\n"; a lone "\r" stays.
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const auto* cr = static_cast<const char*>(std::memchr(at, '\r', end - at));
        if (!cr) {
            m_buffer.append(at, end - at);
            break;
        }
        if (cr + 1 < end && cr[1] == '\n') {
            m_buffer.append(at, cr - at);
        } else {
            m_buffer.append(at, cr + 1 - at);
        }
        at = cr + 1;
    }
    // A byte order mark opening the body is not part of it.
    if (!m_bomChecked && (m_buffer.size() >= kByteOrderMark.size() || !kByteOrderMark.startsWith(m_buffer))) {
        m_bomChecked = true;
        if (m_buffer.startsWith(kByteOrderMark))
            m_buffer.remove(0, kByteOrderMark.size());
    }
}

QList<QByteArray> SseEventParser::feed(QByteArrayView bytes)
{
    checkUtf8(bytes);
    append(bytes);
    return takeBlocks();
}

QList<QByteArray> SseEventParser::finish()
{
    // Bytes of an unfinished character at the end are malformed input.
    if (!m_partialCharacter.isEmpty())
        throw SseDecodingError();
    if (m_heldCarriageReturn) {
        m_buffer += '\r';
        m_heldCarriageReturn = false;
    }
    QList<QByteArray> blocks = takeBlocks();
    if (!isBlank(m_buffer))
        blocks << m_buffer;
    m_buffer.clear();
    m_scanFrom = 0;
    return blocks;
}

QList<QByteArray> SseEventParser::takeBlocks()
{
    QList<QByteArray> blocks;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = m_buffer.indexOf("\n\n", std::max(m_scanFrom, start));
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

QList<QByteArrayView> SseEventParser::payloads(QByteArrayView block)
{
    QList<QByteArrayView> out;
    qsizetype from = 0;
    while (from <= block.size()) {
        qsizetype end = block.indexOf('\n', from);
        if (end < 0)
            end = block.size();
        const QByteArrayView line = block.sliced(from, end - from);
        from = end + 1;
        if (!line.startsWith("data: "))
            continue;
        const QByteArrayView payload = line.sliced(6).trimmed();
        if (payload.isEmpty() || payload == "[DONE]")
            continue;
        out << payload;
    }
    return out;
}

}  // namespace zarn
