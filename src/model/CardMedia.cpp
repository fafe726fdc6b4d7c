/*
 * Sorts cards by whether the front shows a video or picture; spokenDeck() keeps those that show
 * neither.
 */
#include "CardMedia.h"

#include <QUrl>
#include <algorithm>

bool CardMedia::frontPlaysVideo(const Card &card)
{
    if (!card.video)
        return false;
    const QString address = card.video->toString();
    // Strict parsing refuses a malformed address instead of repairing it; such a card then counts
    // by its picture alone.
    return !address.trimmed().isEmpty() && QUrl(address, QUrl::StrictMode).isValid();
}

bool CardMedia::frontShowsMedia(const Card &card)
{
    return frontPlaysVideo(card) || card.image;
}

Deck CardMedia::spokenDeck(const Deck &deck)
{
    Deck spoken{deck.id, deck.name};
    std::copy_if(deck.cards.cbegin(), deck.cards.cend(), std::back_inserter(spoken.cards),
                 [](const Card &card) { return !frontShowsMedia(card); });
    return spoken.cards.isEmpty() ? deck : spoken;
}
