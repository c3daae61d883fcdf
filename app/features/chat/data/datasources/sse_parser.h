#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <stdexcept>

namespace zarn {

// The reply body was not valid UTF-8.
class SseDecodingError : public std::runtime_error {
public:
    SseDecodingError() : std::runtime_error("Invalid UTF-8 in the reply body") {}
};

// Cuts a server-sent event stream into event blocks as the bytes arrive. The bytes stay UTF-8 (the
// JSON parser reads them as they are); they are checked as they come, and a character or a "\r\n"
// split between two network pieces is joined before anything is read, so the result does not depend
// on where the pieces were cut.
class SseEventParser {
public:
    // The blocks completed by these bytes (each the bytes before a blank line, line ends as "\n"), in
    // order. Throws SseDecodingError on malformed UTF-8.
    QList<QByteArray> feed(QByteArrayView bytes);
    // At the end of the body: the rest as one last block when it is not blank.
    QList<QByteArray> finish();

    // The lines of a block that carry a payload ("data: " with the space), each trimmed; blank ones
    // and "[DONE]" are left out. The views point into the block.
    static QList<QByteArrayView> payloads(QByteArrayView block);

private:
    void checkUtf8(QByteArrayView bytes);
    void append(QByteArrayView bytes);
    QList<QByteArray> takeBlocks();

    QByteArray m_buffer;
    qsizetype m_scanFrom = 0;  // where the search for the next "\n\n" goes on
    bool m_heldCarriageReturn = false;
    bool m_bomChecked = false;
    QByteArray m_partialCharacter;  // the first bytes of a character cut off at the end of a piece
};

}  // namespace zarn
