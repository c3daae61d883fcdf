/*
 * Checks each sequence by hand before Qt converts the bytes, because QString::fromUtf8() replaces
 * malformed input instead of reporting it.
 */
#include "strict_utf8.h"

#include <stdexcept>

namespace zarn {

QString decodeUtf8Strictly(const QByteArray& bytes, qint64 firstOffset)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        int length = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        }
        // The length is still 0 for a stray continuation byte or a lead from 0xF8 up. A sequence
        // that runs past the end is refused before its bytes are read.
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (data[i + k] & 0x3F);
        }
        // Refuses overlong forms, surrogates and values beyond Unicode: C0 80 decodes to 0, below
        // the two-byte minimum of 0x80.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        // i still stands at the lead byte, so that offset is reported even when a later byte of
        // the sequence is wrong.
        if (!valid)
            throw std::runtime_error(QStringLiteral("Invalid UTF-8 data at byte %1").arg(firstOffset + i).toStdString());
        i += length;
    }
    return QString::fromUtf8(bytes);
}

}  // namespace zarn
