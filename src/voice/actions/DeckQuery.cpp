/*
 * Turns the source's decks into id and name pairs, and matches a spoken name against such a list.
 * Load errors are passed on unchanged.
 */
#include "DeckQuery.h"

#include "SpokenText.h"

#include <algorithm>

namespace {

// Whole words must match, in order and adjacent. An empty run would be found in any non-empty
// list, so closest rules out empty names first.
bool containsRun(const QStringList &words, const QStringList &run)
{
    return std::search(words.cbegin(), words.cend(), run.cbegin(), run.cend()) != words.cend();
}

} // namespace

namespace DeckQuery {

QCoro::Task<Result<QList<DeckEntity>>> all(DeckSource &source)
{
    const Result<QList<Deck>> document = co_await source.decks();
    if (!document)
        co_return document.error();
    QList<DeckEntity> decks;
    decks.reserve(document->size());
    for (const Deck &deck : document.value())
        decks.append(DeckEntity{deck.id, deck.name});
    co_return decks;
}

QCoro::Task<Result<QList<DeckEntity>>> entities(DeckSource &source, QStringList ids)
{
    Result<QList<DeckEntity>> decks = co_await all(source);
    if (!decks)
        co_return decks.error();
    QList<DeckEntity> found = std::move(decks).value();
    // Filtering the full list keeps document order, whatever the order of ids, and drops unknown
    // ids silently.
    found.removeIf([&ids](const DeckEntity &deck) { return !ids.contains(deck.id); });
    co_return found;
}

std::optional<DeckEntity> closest(const QList<DeckEntity> &decks, const QString &spokenName)
{
    const QStringList spoken = SpokenText::words(spokenName);
    if (spoken.isEmpty())
        return std::nullopt;
    const QString spokenText = spoken.join(u' ');
    std::optional<DeckEntity> best;
    qsizetype bestDistance = 0;
    for (const DeckEntity &deck : decks) {
        const QStringList name = SpokenText::words(deck.name);
        if (name.isEmpty())
            continue;
        const QString nameText = name.join(u' ');
        const qsizetype distance = SpokenText::editDistance(nameText, spokenText);
        // The edit allowance rounds down: a 7-character name allows a distance of 1, and one under
        // 4 characters allows 0.
        const bool fits =
            containsRun(name, spoken) || containsRun(spoken, name) || distance <= nameText.size() / 4;
        // On equal distances the earlier deck stays.
        if (fits && (!best || distance < bestDistance)) {
            best = deck;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace DeckQuery
