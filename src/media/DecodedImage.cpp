/*
 * Decodes bytes into a first frame and keeps the encoded bytes beside it only when there is more
 * than one frame to play; undecodable bytes give null.
 */
#include "DecodedImage.h"

#include <QBuffer>
#include <QImageReader>

DecodedImage::DecodedImage(QImage firstFrame, QByteArray animation)
    : m_firstFrame(std::move(firstFrame)), m_animation(std::move(animation))
{}

std::unique_ptr<DecodedImage> DecodedImage::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A format that supports animation may still hold a single frame, which counts as a still.
    const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
    QImage firstFrame = reader.read();
    if (firstFrame.isNull())
        return nullptr;
    return std::unique_ptr<DecodedImage>(
        new DecodedImage(std::move(firstFrame), animated ? bytes : QByteArray()));
}
