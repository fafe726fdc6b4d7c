/*
 * Reads the decks through one parser from either of two places, and stores downloaded bytes only
 * after they have parsed, so a bad download never replaces the cached copy.
 */
#include "OfflineDecks.h"

#include "DeckDocument.h"
#include "DeckStore.h"
#include "Http.h"
#include "Preferences.h"

using namespace Qt::StringLiterals;

QCoro::Task<Result<QList<Deck>>> OfflineDecks::decks()
{
    if (const std::optional<QByteArray> cached = m_preferences.data(DeckStore::cacheKey)) {
        Result<DeckFile> document = DeckDocument::read(*cached);
        // A cached copy that does not read is no failure: control falls through to the download,
        // whose body overwrites it once that reads.
        if (document)
            co_return std::move(document).value().decks;
    }

    HttpRequest request;
    request.url = m_url;
    const Result<HttpReply> reply = co_await m_http.send(std::move(request));
    if (!reply)
        co_return reply.error();
    if (std::optional<Error> refused = DeckStore::statusError(reply.value()))
        co_return *std::move(refused);
    Result<DeckFile> document = DeckDocument::read(reply->body);
    if (!document)
        co_return document.error();
    // The decks read; a copy that could not be kept only means the next read downloads again.
    std::ignore = m_preferences.setData(DeckStore::cacheKey, reply->body);
    co_return std::move(document).value().decks;
}
