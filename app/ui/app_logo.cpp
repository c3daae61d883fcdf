/*
 * Decodes the bundled PNG once and draws it as one textured scene graph node. picture() holds the
 * decoded image for the whole process; updatePaintNode() fits it to the item and scales it to
 * device pixels, so an existing node gets a new texture only when that pixel size changes. A
 * resize reaches it through geometryChange(), which requests the update.
 */
#include "app_logo.h"

#include <QFile>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <png.h>

namespace zarn {

namespace {

// The PNG decoded by libpng (which Qt itself uses): QImage's reader would load every image-format
// plugin first, whatever the format named.
QImage decodePng(const QByteArray& data)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.constData(), static_cast<size_t>(data.size())))
        return {};
    // QImage::Format_ARGB32 holds each pixel as one 32-bit 0xAARRGGBB.
    image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage result(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_ARGB32);
    if (result.isNull()) {
        // png_image_finish_read releases the libpng state itself; this path never reaches it and
        // must free it here.
        png_image_free(&image);
        return {};
    }
    // The stride counts components, one byte each here.
    if (!png_image_finish_read(&image, nullptr, result.bits(), static_cast<png_int_32>(result.bytesPerLine()), nullptr))
        return {};
    // Scene graph blending expects colour multiplied by alpha: 0x80FFFFFF becomes 0x80808080.
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

AppLogo::AppLogo(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

const QImage& AppLogo::picture()
{
    // A failed read is kept as a null image and not tried again, which lets ready be CONSTANT.
    static const QImage image = [] {
        QFile file(QStringLiteral(":/assets/icons/ms-icon-96x96.png"));
        return file.open(QIODevice::ReadOnly) ? decodePng(file.readAll()) : QImage();
    }();
    return image;
}

bool AppLogo::isReady() const { return !picture().isNull(); }

void AppLogo::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* AppLogo::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    const QImage& source = picture();
    if (source.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        m_textureSize = {};
        return nullptr;
    }
    // Fitted, centred, kept square.
    const QSizeF fitted = QSizeF(source.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Capped at the source size: a 24-unit item at ratio 2 gets 48 pixels, a 200-unit one stays at
    // 96 and the node stretches it. The lower bound keeps a tiny item from asking for an empty
    // image.
    const QSize pixels = (fitted * ratio).toSize().boundedTo(source.size()).expandedTo(QSize(1, 1));
    const bool fresh = !node;
    if (fresh) {
        node = window()->createImageNode();
        // The node deletes its texture when another is set or the node itself goes.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    if (fresh || pixels != m_textureSize) {
        const QImage scaled =
            pixels == source.size() ? source : source.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        node->setTexture(window()->createTextureFromImage(scaled));
        m_textureSize = pixels;
    }
    node->setRect(target);
    return node;
}

}  // namespace zarn
