/*
 * Downloads a picture and paints it as an antialiased ellipse filled with an image brush. A new
 * source, or completion of the component, starts fetch(), which first drops the old picture and
 * request; a finished reply reaches setPicture(), and paint() derives the cropped copy it needs.
 * m_reply marks the current request, so the end of an earlier one is ignored.
 */
#include "circle_image.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>

namespace zarn {

CircleImage::CircleImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

CircleImage::~CircleImage()
{
    if (m_reply)
        m_reply->abort();
}

void CircleImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    // Before completion the fetch is left to componentComplete(), so setting initial properties
    // causes no extra request.
    if (isComponentComplete())
        fetch();
}

void CircleImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    fetch();
}

void CircleImage::fetch()
{
    if (m_reply) {
        QNetworkReply* old = m_reply;
        // Cleared first because abort() emits finished at once: the handler then sees a reply that
        // is not current and only deletes it.
        m_reply.clear();
        old->abort();
    }
    setPicture({});
    const QString scheme = m_source.scheme();
    QQmlEngine* engine = qmlEngine(this);
    if (!engine || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    QNetworkAccessManager* network = engine->networkAccessManager();
    if (!network)
        return;
    QNetworkReply* reply = network->get(QNetworkRequest(m_source));
    m_reply = reply;
    // Stopped as soon as it passes the bound: a server sending more is not kept in memory first.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != m_reply)
            return;
        m_reply.clear();
        if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > kMaxBytes)
            return;
        setPicture(QImage::fromData(reply->readAll()));
    });
}

void CircleImage::setPicture(const QImage& picture)
{
    const bool wasReady = isReady();
    m_picture = picture;
    // paint() compares sizes alone, so without this the old copy would still be drawn for a new
    // picture at the same target size.
    m_scaled = QImage();
    update();
    if (wasReady != isReady())
        Q_EMIT readyChanged();
}

void CircleImage::paint(QPainter* painter)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize target = (QSizeF(width(), height()) * ratio).toSize();
    if (m_scaled.size() != target) {
        // Cover the square and keep its middle, as a cropped Image would.
        const QImage covering = m_picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // For a 400x200 picture and a 100x100 target, covering is 200x100 and the copy starts at x
        // = 50.
        m_scaled = covering.copy((covering.width() - target.width()) / 2, (covering.height() - target.height()) / 2,
                                 target.width(), target.height());
        m_scaled.setDevicePixelRatio(ratio);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(m_scaled));
    painter->drawEllipse(QRectF(0, 0, width(), height()));
}

}  // namespace zarn
