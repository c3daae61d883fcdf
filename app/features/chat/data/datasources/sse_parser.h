#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <stdexcept>

namespace zarn {

// The reply body was not valid UTF-8.
class SseDecodingError : public std::runtime_error {
public:
    SseDecodingError() : std::runtime_error("Invalid UTF-8 in the reply body") {}
};

// Cuts a server-sent event stream into event blocks as the bytes arrive. A UTF-8 character or a
// "\r\n" split between two network pieces is joined before anything is read, so the result does not
// depend on where the pieces were cut.
class SseEventParser {
public:
    // The blocks completed by these bytes (each the text before a blank line), in order.
    // Throws SseDecodingError on malformed UTF-8.
    QStringList feed(QByteArrayView bytes);
    // At the end of the body: the rest as one last block when it is not blank.
    QStringList finish();

    // The lines of a block that carry a payload ("data: " with the space), each trimmed; blank ones
    // and "[DONE]" are left out.
    static QStringList payloads(const QString& block);

private:
    QStringList takeBlocks();
    static bool endsInsideCharacter(const QByteArray& tail);

    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_buffer;
    qsizetype m_scanFrom = 0;  // where the search for the next "\n\n" goes on
    bool m_heldCarriageReturn = false;
    QByteArray m_tail;  // the last bytes fed, to tell a character cut off at the end
};

}  // namespace zarn
