/*
 * Turns a drag into a card offset and its release into an outcome. Nothing is stored here: the
 * caller keeps the offset and passes it back in, and a null offset means the card has not moved.
 */
#include "CardSwipe.h"

#include <QLineF>
#include <cmath>

QSizeF CardSwipe::follow(QPointF start, QPointF translation, QSizeF current)
{
    const qreal tx = translation.x();
    const qreal ty = translation.y();
    if (start.x() <= edgeDeadZone)
        return current;
    // The minimum distance and the vertical rule only decide whether a drag starts.
    const bool starts = std::hypot(tx, ty) >= minimumDistance && std::abs(tx) > 0.8 * std::abs(ty);
    if (current.isNull() && !starts)
        return current;
    return QSizeF(tx, verticalFollow * ty);
}

qreal CardSwipe::predictedEnd(qreal translation, qreal velocity)
{
    // Multiplying by the absolute value keeps the sign that squaring would lose: 60 points at
    // -1500 points/s gives 60 - 750 = -690.
    return translation + velocity * std::abs(velocity) / (2 * flickDeceleration);
}

CardSwipe::Outcome CardSwipe::release(QSizeF offset, qreal predicted)
{
    if (offset.isNull())
        return Outcome::Ignored;
    const qreal tx = offset.width();
    // Got is tested first, so a card at 120 counts as Got even when flicked left.
    if (tx > gradeDistance || predicted > predictedDistance)
        return Outcome::Got;
    if (tx < -gradeDistance || predicted < -predictedDistance)
        return Outcome::Missed;
    return Outcome::SpringBack;
}

qreal CardSwipe::progress(QSizeF offset)
{
    return std::min<qreal>(1, std::abs(offset.width()) / gradeDistance);
}
