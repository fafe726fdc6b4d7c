#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The keys that quit the app: the desktop's own, or Ctrl+Q where its key scheme names none (the
// Windows scheme, which platforms without a desktop theme report).
class QuitKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Texts, as a Shortcut's sequences take them.
    Q_PROPERTY(QVariantList sequences READ sequences CONSTANT)

public:
    using QObject::QObject;

    static QVariantList sequences();
};
