#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>

class QNetworkReply;

namespace zarn {

// A picture fetched from an address and drawn inside the item's circle, its edge smoothed. Qt Quick
// 6.4 has no way to round an image without a shader effect (a rounded Rectangle's clip stays square,
// and the masks live in Qt5Compat), so the picture is painted here. It is fetched through the QML
// engine's network manager, as an Image's would be.
class CircleImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // True once a picture is shown; a failed or unreadable one leaves it false (the caller shows
    // what stands in for it).
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    explicit CircleImage(QQuickItem* parent = nullptr);
    ~CircleImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    bool isReady() const { return !m_picture.isNull(); }

    void paint(QPainter* painter) override;

    // A larger reply is stopped and not decoded: an avatar is a small picture.
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

Q_SIGNALS:
    void sourceChanged();
    void readyChanged();

protected:
    void componentComplete() override;

private:
    void fetch();
    void setPicture(const QImage& picture);

    QUrl m_source;
    QImage m_picture;
    // The picture scaled and cropped to the last painted size, so a repaint does not scale again.
    QImage m_scaled;
    QPointer<QNetworkReply> m_reply;
};

}  // namespace zarn
