/*
 * Resolves both store singletons to the objects provided to the calling engine.
 */
#include "QmlStores.h"

#include "RootInstance.h"

DeckStore *QmlDeckStore::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<DeckStore>(engine);
}

ProgressStore *QmlProgressStore::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<ProgressStore>(engine);
}
