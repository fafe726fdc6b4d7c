#include "SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur over an 8-bit alpha image, along rows or columns. Three
// passes each way come close to a Gaussian of the same reach. The pixels are reached through one
// pointer taken once: QImage::scanLine() checks for a shared copy on every call.
void boxBlur(QImage &alpha, int reach, bool alongRows)
{
    const int length = alongRows ? alpha.width() : alpha.height();
    const int lines = alongRows ? alpha.height() : alpha.width();
    const qsizetype stride = alpha.bytesPerLine();
    const qsizetype step = alongRows ? 1 : stride;
    const qsizetype lineStep = alongRows ? stride : 1;
    uchar *const pixels = alpha.bits();
    const int window = 2 * reach + 1;
    std::vector<uchar> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        uchar *const first = pixels + l * lineStep;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = first[i * step];
        int sum = 0;
        for (int i = 0; i <= reach && i < length; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            first[i * step] = uchar(sum / window);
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
    // paint() blurs again only when the size it needs changed.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SoftShadow::invalidate()
{
    m_drawn = QImage();
    update();
}

QImage SoftShadow::blurred(QSize size) const
{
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
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const uchar *in = alpha.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = qPremultiply(
                qRgba(m_color.red(), m_color.green(), m_color.blue(), m_color.alpha() * in[x] / 255));
    }
    return tinted;
}

void SoftShadow::paint(QPainter *painter)
{
    const QSize size = QSizeF(width(), height()).toSize();
    if (size.isEmpty())
        return;
    // Past the corner and the blur's reach every row of an edge is the same, so a shadow is blurred
    // once at a small size and its middle row and column are stretched: the cost no longer grows
    // with the card.
    const int e = 2 * m_radius + int(std::ceil(m_cornerRadius)) + 1;
    const int patch = 2 * e + 1;
    const bool sliced = size.width() > patch && size.height() > patch;
    const QSize drawnSize = sliced ? QSize(patch, patch) : size;
    if (m_drawn.size() != drawnSize)
        m_drawn = blurred(drawnSize);
    if (!sliced) {
        painter->drawImage(QPointF(0, 0), m_drawn);
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int w = size.width(), h = size.height();
    const int columns[3][2] = {{0, 0}, {e, w - 2 * e}, {w - e, 0}}; // target x, and width (0: e)
    const int rows[3][2] = {{0, 0}, {e, h - 2 * e}, {h - e, 0}};
    const int source[3][2] = {{0, e}, {e, 1}, {e + 1, e}}; // patch offset and length per third
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const QRect target(columns[c][0], rows[r][0], c == 1 ? columns[c][1] : e,
                               r == 1 ? rows[r][1] : e);
            const QRect from(source[c][0], source[r][0], source[c][1], source[r][1]);
            painter->drawImage(target, m_drawn, from);
        }
}
