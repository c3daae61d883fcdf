#pragma once

#include <QByteArray>
#include <QString>

namespace zarn {

// The text of strict UTF-8 bytes. Throws std::runtime_error naming the offset of the first malformed
// byte, counted from `firstOffset` (the place of these bytes in a longer stream).
QString decodeUtf8Strictly(const QByteArray& bytes, qint64 firstOffset = 0);

}  // namespace zarn
