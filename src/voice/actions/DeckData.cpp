/*
 * Finds one deck by id in the full list its source returns.
 */
#include "DeckData.h"

#include "QuizError.h"

namespace DeckData {

QCoro::Task<Result<Deck>> deck(DeckSource &source, QString id)
{
    const Result<QList<Deck>> decks = co_await source.decks();
    if (!decks)
        co_return decks.error();
    for (const Deck &candidate : decks.value()) {
        if (candidate.id == id) {
            // An empty match ends the search, so a later duplicate id is not tried.
            if (candidate.cards.isEmpty())
                break;
            co_return candidate;
        }
    }
    co_return QuizError::deckNotFound();
}

} // namespace DeckData
