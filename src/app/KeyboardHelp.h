#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The app's keys by where they work, as the help overlay lists them and the README's keyboard
// table tells them.
class KeyboardHelp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Each row a map of "where" and "keys".
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    using QObject::QObject;

    struct Row
    {
        QString where;
        QString keys;
    };
    static const QList<Row> &table();

    static QVariantList rows();
};
