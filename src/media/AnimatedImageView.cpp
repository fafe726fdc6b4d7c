/*
 * Shows a decoded picture as a still or a playing animation. Setting a picture keeps its first
 * frame and, for an animated one, starts a movie over the encoded bytes; each movie frame requests
 * a repaint. Painting fits the picture into the item, clips rounded corners, then draws either the
 * movie's current frame or a cached smooth copy of the still.
 */
#include "AnimatedImageView.h"

#include <QBuffer>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

AnimatedImageView::AnimatedImageView(QQuickItem *parent) : QQuickPaintedItem(parent) {}

AnimatedImageView::~AnimatedImageView() = default;

void AnimatedImageView::setImage(DecodedImage *image)
{
    if (image == m_image)
        return;
    m_image = image;
    // The movie reads from the buffer, so it has to go before the bytes do.
    m_movie.reset();
    m_animationBytes.reset();
    // Painting compares only sizes, so a leftover copy would be drawn for a new picture that fits
    // the same rectangle.
    m_scaled = {};
    m_still = image ? image->firstFrame() : QImage();
    if (image && image->animated()) {
        m_animationBytes = std::make_unique<QBuffer>();
        m_animationBytes->setData(image->animation());
        m_movie = std::make_unique<QMovie>(m_animationBytes.get());
        connect(m_movie.get(), &QMovie::frameChanged, this, [this] {
            update();
            Q_EMIT frameChanged();
        });
        m_movie->start();
    }
    update();
    Q_EMIT imageChanged();
    Q_EMIT frameChanged();
}

int AnimatedImageView::frame() const
{
    return m_movie ? m_movie->currentFrameNumber() : 0;
}

QRectF AnimatedImageView::fittedRect() const
{
    if (m_still.isNull())
        return {};
    // A 400×200 picture in a 300×300 item becomes 300×150, placed at (0, 75). The first frame's
    // size also sets the rectangle for the movie's frames.
    const QSizeF fitted = QSizeF(m_still.size()).scaled(size(), Qt::KeepAspectRatio);
    return {(width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

void AnimatedImageView::setCornerRadius(qreal cornerRadius)
{
    if (qFuzzyCompare(m_cornerRadius, cornerRadius))
        return;
    m_cornerRadius = cornerRadius;
    update();
    Q_EMIT cornerRadiusChanged();
}

void AnimatedImageView::paint(QPainter *painter)
{
    const QRectF target = fittedRect();
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_cornerRadius > 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(target, m_cornerRadius, m_cornerRadius);
        painter->setClipPath(rounded);
    }
    if (m_movie) {
        painter->drawImage(target, m_movie->currentImage());
        return;
    }
    // Smooth down-scaling once per size: drawing a large photo scaled on every paint aliases.
    const QSize pixels = (target.size() * (window() ? window()->effectiveDevicePixelRatio() : 1.0)).toSize();
    if (m_scaled.size() != pixels)
        m_scaled = m_still.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(target, m_scaled);
}
