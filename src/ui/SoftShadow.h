#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A blurred rounded-rectangle shadow, drawn again only when its size or look changes: moving,
// rotating or fading it reuses the drawn texture, so a dragged card costs no blur per frame.
// The shape sits `radius` inside the item's edges, so the blur has room to spread.
class SoftShadow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY lookChanged)
    Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal cornerRadius);
    int radius() const { return m_radius; }
    void setRadius(int radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void lookChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void invalidate();
    // The rounded shape blurred and tinted, drawn at `size`.
    QImage blurred(QSize size) const;

    qreal m_cornerRadius = 0;
    int m_radius = 8;
    QColor m_color = QColor(0, 0, 0, 84);
    QImage m_drawn; // blurred and tinted: the whole shadow, or the patch a large one is stretched from
};
