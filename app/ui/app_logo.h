#pragma once

#include <QImage>
#include <QQuickItem>
#include <QSize>

namespace zarn {

// The application's logo (the bundled 96 px picture), drawn to fit the item's size, smoothly
// scaled once per size. Qt's image reader loads all of Qt's image-format plugins (JPEG, GIF, ICO and
// their libraries) before it reads a first picture, into a process that otherwise shows no such
// picture; this item decodes the PNG with libpng and loads none of them.
class AppLogo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // False when the picture could not be read (the item then draws nothing).
    Q_PROPERTY(bool ready READ isReady CONSTANT)

public:
    explicit AppLogo(QQuickItem* parent = nullptr);

    bool isReady() const;

    // The decoded picture, read once per process.
    static const QImage& picture();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // The pixel size of the texture now shown.
    QSize m_textureSize;
};

}  // namespace zarn
