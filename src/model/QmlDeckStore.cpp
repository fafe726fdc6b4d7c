/*
 * Looks up the DeckStore provided to the calling engine, null without one.
 */
#include "QmlDeckStore.h"

#include "RootInstance.h"

DeckStore *QmlDeckStore::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<DeckStore>(engine);
}
