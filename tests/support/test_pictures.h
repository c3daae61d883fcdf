#pragma once

// Pictures the fake backend serves in the screen tests, and how a shot tells them apart.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace zarn::test {

// A plain red PNG of that size (an avatar).
inline QByteArray redPicture(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

inline bool isRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

}  // namespace zarn::test
