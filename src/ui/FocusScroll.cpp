/*
 * Moves a scroll position just far enough to show a span, then keeps it within the content.
 */
#include "FocusScroll.h"

#include <algorithm>

qreal FocusScroll::revealing(qreal contentY, qreal viewHeight, qreal contentHeight, qreal top, qreal bottom,
                             qreal margin)
{
    qreal y = contentY;
    if (bottom + margin > y + viewHeight)
        y = bottom + margin - viewHeight;
    // Tested last, so the top wins when the span does not fit.
    if (top - margin < y)
        y = top - margin;
    return std::clamp(y, 0.0, std::max(0.0, contentHeight - viewHeight));
}
