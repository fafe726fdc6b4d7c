#pragma once

#include "DeckStore.h"
#include "ProgressStore.h"

#include <QtQml/qqml.h>

class QQmlEngine;
class QJSEngine;

// Hands the root's one DeckStore to QML as the singleton `DeckStore`.
struct QmlDeckStore
{
    Q_GADGET
    QML_FOREIGN(DeckStore)
    QML_NAMED_ELEMENT(DeckStore)
    QML_SINGLETON

public:
    static DeckStore *create(QQmlEngine *, QJSEngine *engine);
};

// Hands the root's one ProgressStore to QML as the singleton `ProgressStore`.
struct QmlProgressStore
{
    Q_GADGET
    QML_FOREIGN(ProgressStore)
    QML_NAMED_ELEMENT(ProgressStore)
    QML_SINGLETON

public:
    static ProgressStore *create(QQmlEngine *, QJSEngine *engine);
};
