#include "SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

namespace {

// One pass of a running-sum box blur over an 8-bit alpha image, along rows or columns. Three
// passes each way come close to a Gaussian of the same reach.
void boxBlur(QImage &alpha, int reach, bool alongRows)
{
    const int length = alongRows ? alpha.width() : alpha.height();
    const int lines = alongRows ? alpha.height() : alpha.width();
    const int window = 2 * reach + 1;
    std::vector<uchar> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar & {
            return alongRows ? alpha.scanLine(l)[i] : alpha.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        int sum = 0;
        for (int i = 0; i <= reach && i < length; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int out = i - reach;
            const int in = i + reach + 1;
            sum += (in < length ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SoftShadow::setCornerRadius(qreal cornerRadius)
{
    if (qFuzzyCompare(m_cornerRadius, cornerRadius))
        return;
    m_cornerRadius = cornerRadius;
    invalidate();
    Q_EMIT lookChanged();
}

void SoftShadow::setRadius(int radius)
{
    if (m_radius == radius)
        return;
    m_radius = std::max(0, radius);
    invalidate();
    Q_EMIT lookChanged();
}

void SoftShadow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    invalidate();
    Q_EMIT lookChanged();
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        invalidate();
}

void SoftShadow::invalidate()
{
    m_drawn = QImage();
    update();
}

void SoftShadow::paint(QPainter *painter)
{
    const QSize size = QSizeF(width(), height()).toSize();
    if (size.isEmpty())
        return;
    if (m_drawn.size() != size) {
        QImage shape(size, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            QPainter drawing(&shape);
            drawing.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(shape.rect()).adjusted(m_radius, m_radius, -m_radius, -m_radius),
                                m_cornerRadius, m_cornerRadius);
            drawing.fillPath(path, Qt::black);
        }
        QImage alpha = shape.convertToFormat(QImage::Format_Alpha8);
        const int reach = std::max(1, m_radius / 3);
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, reach, true);
            boxBlur(alpha, reach, false);
        }
        m_drawn = QImage(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y) {
            const uchar *in = alpha.constScanLine(y);
            auto *out = reinterpret_cast<QRgb *>(m_drawn.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                out[x] = qPremultiply(
                    qRgba(m_color.red(), m_color.green(), m_color.blue(), m_color.alpha() * in[x] / 255));
        }
    }
    painter->drawImage(QPointF(0, 0), m_drawn);
}
