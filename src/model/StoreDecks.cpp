/*
 * Waits out a load while there are no decks; a failure is reported only when none are held.
 */
#include "StoreDecks.h"

#include "DeckStore.h"

#include <QCoro/QCoroSignal>

QCoro::Task<Result<QList<Deck>>> StoreDecks::decks()
{
    while (m_store.decks().isEmpty() && m_store.loading())
        co_await qCoro(&m_store, &DeckStore::loadingChanged);
    if (m_store.decks().isEmpty() && m_store.failure())
        co_return *m_store.failure();
    co_return m_store.decks();
}
