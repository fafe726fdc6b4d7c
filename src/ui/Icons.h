#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Every symbol the screens name, drawn from the Material Icons font (one table for all screens).
class Icons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    // Loads the icon font once per process; false when it is not installed.
    static bool loadFont();

    QString fontFamily() const;
    // The glyph for a symbol name such as "gearshape"; empty for a name the table lacks.
    Q_INVOKABLE static QString glyph(const QString &symbol);
};
