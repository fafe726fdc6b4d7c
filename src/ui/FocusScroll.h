#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Where a scrolled view goes when the keys move to a control out of sight: the least scroll that
// shows the control, with a margin around it, and none while it already shows.
class FocusScroll : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The new content position of a view `viewHeight` tall, now at `contentY` over content
    // `contentHeight` tall, that shows the span from `top` to `bottom` of the content. A span
    // taller than the view shows from its top.
    Q_INVOKABLE static qreal revealing(qreal contentY, qreal viewHeight, qreal contentHeight, qreal top,
                                       qreal bottom, qreal margin);
};
