#pragma once

#include <QAbstractItemModel>
#include <QtQml/qqml.h>

// Qt 6.4's QML type information lacks QAbstractItemModel, the base of every list model the
// screens use; without it the tools cannot resolve those models.
struct QmlItemModel
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};
