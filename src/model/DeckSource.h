#pragma once

#include "Error.h"
#include "Records.h"

#include <QCoro/QCoroTask>

// Where the voice actions read the decks: the deck store's in the running app, the offline copy
// otherwise. UI thread only; the source outlives every read.
class DeckSource
{
public:
    virtual ~DeckSource() = default;

    // The decks of the document, in document order, or why there are none to read.
    virtual QCoro::Task<Result<QList<Deck>>> decks() = 0;
};
