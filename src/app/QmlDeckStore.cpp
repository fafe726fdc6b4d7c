/*
 * Hands QML the app's own deck store, marked so the engine never deletes it.
 */
#include "QmlDeckStore.h"

#include "QuilletApp.h"

#include <QJSEngine>

DeckStore *QmlDeckStore::create(QQmlEngine *, QJSEngine *)
{
    DeckStore *store = &QuilletApp::instance()->store();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}
