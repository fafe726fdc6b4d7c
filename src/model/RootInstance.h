#pragma once

#include <QJSEngine>
#include <QVariant>

// The composition root hands its objects to each QML engine before any QML is loaded; a QML
// singleton's create() takes its object from there. Kept per engine, not per process, so a test
// can run several roots side by side.
namespace RootInstance {

template<typename T> void provide(QJSEngine &engine, T &object)
{
    QJSEngine::setObjectOwnership(&object, QJSEngine::CppOwnership);
    engine.setProperty(T::staticMetaObject.className(), QVariant::fromValue<QObject *>(&object));
}

// Null when the root provided none: QML then reports the singleton as missing.
template<typename T> T *of(const QJSEngine *engine)
{
    return engine ? qobject_cast<T *>(
                        qvariant_cast<QObject *>(engine->property(T::staticMetaObject.className())))
                  : nullptr;
}

} // namespace RootInstance
