#pragma once

#include "DeckSource.h"

class DeckStore;

// The deck store's decks, as the app shows them: no second read of the document. While the first
// load is still under way with nothing shown yet, a read waits for it.
class StoreDecks final : public DeckSource
{
public:
    explicit StoreDecks(DeckStore &store) : m_store(store) {}

    QCoro::Task<Result<QList<Deck>>> decks() override;

private:
    DeckStore &m_store;
};
