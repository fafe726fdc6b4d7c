#pragma once

#include "DecodedImage.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QBuffer;
class QMovie;

// Draws a decoded picture scaled proportionally to fit its bounds, centred, playing the
// animation of a multi-frame picture, its corners rounded by `cornerRadius`. Its size is left to
// the surrounding layout.
class AnimatedImageView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DecodedImage *image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(int frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit AnimatedImageView(QQuickItem *parent = nullptr);
    ~AnimatedImageView() override;

    DecodedImage *image() const { return m_image; }
    // Setting the very same image again does nothing, so a running animation keeps running.
    void setImage(DecodedImage *image);
    // The animation's current frame; 0 for a still picture.
    int frame() const;
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal cornerRadius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void imageChanged();
    void frameChanged();
    void cornerRadiusChanged();

private:
    QRectF fittedRect() const;

    QPointer<DecodedImage> m_image;
    QImage m_still;
    QImage m_scaled; // m_still smoothed to the size last painted
    qreal m_cornerRadius = 0;
    std::unique_ptr<QBuffer> m_animationBytes;
    std::unique_ptr<QMovie> m_movie;
};
