#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Where the page and end keys take the current cell of a grid of `count` cells laid out in rows
// of `columns`; the arrow keys are the grid view's own.
class GridKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The new current index, or -1 when `key` is not one of Page Up, Page Down, Home and End.
    // A page is `pageRows` rows (at least one).
    Q_INVOKABLE static int target(int key, int current, int count, int columns, int pageRows);
};
