#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>
#include <memory>

// One decoded picture, passed from the loader to the view by identity: a view handed the very
// same object again keeps its running animation.
class DecodedImage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by RemoteImageModel from downloaded bytes")
    Q_PROPERTY(QSize size READ size CONSTANT)
    Q_PROPERTY(bool animated READ animated CONSTANT)

public:
    // Empty when the bytes are not a picture in a format this build decodes.
    static std::unique_ptr<DecodedImage> decode(const QByteArray &bytes);

    QSize size() const { return m_firstFrame.size(); }
    bool animated() const { return !m_animation.isEmpty(); }
    const QImage &firstFrame() const { return m_firstFrame; }
    // The encoded bytes of a multi-frame image, which QMovie plays; empty for a still image.
    const QByteArray &animation() const { return m_animation; }

private:
    DecodedImage(QImage firstFrame, QByteArray animation);

    QImage m_firstFrame;
    QByteArray m_animation;
};
