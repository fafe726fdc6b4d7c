/*
 * Coroutines that get the deck document, from the cache first and the network second, and pick one
 * deck from it by id; deck() passes an error of loadFile() on unchanged.
 */
#include "DeckData.h"

#include "DeckDocument.h"
#include "DeckStore.h"
#include "Http.h"
#include "Preferences.h"
#include "QuizError.h"

namespace DeckData {

QCoro::Task<Result<DeckFile>> loadFile(DeckSource source)
{
    // A cached copy that does not read falls through to the download, which replaces it if it
    // reads.
    if (const std::optional<QByteArray> cached = source.preferences.data(DeckStore::cacheKey)) {
        Result<DeckFile> document = DeckDocument::read(*cached);
        if (document)
            co_return document;
    }

    HttpRequest request;
    request.url = source.url;
    const Result<HttpReply> reply = co_await source.http.send(std::move(request));
    if (!reply)
        co_return reply.error();
    Result<DeckFile> document = DeckDocument::read(reply->body);
    if (!document)
        co_return DeckStore::downloadError(reply.value(), document.error());
    // Stored only after read() succeeded, so a bad reply never overwrites the cache.
    source.preferences.setData(DeckStore::cacheKey, reply->body);
    co_return document;
}

QCoro::Task<Result<Deck>> deck(DeckSource source, QString id)
{
    Result<DeckFile> document = co_await loadFile(source);
    if (!document)
        co_return document.error();
    for (const Deck &candidate : document->decks) {
        if (candidate.id == id) {
            // An empty deck ends the search, even if a later deck has the same id.
            if (candidate.cards.isEmpty())
                break;
            co_return candidate;
        }
    }
    co_return QuizError::deckNotFound();
}

} // namespace DeckData
