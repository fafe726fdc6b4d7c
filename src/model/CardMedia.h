#pragma once

#include "Records.h"

// What a card's front shows besides its text, and so which cards can be asked by ear.
namespace CardMedia {

// The front plays its video when the address parses; otherwise it shows its picture, if any.
bool frontPlaysVideo(const Card &card);
bool frontShowsMedia(const Card &card);

// The deck as a spoken quiz asks it: the cards whose front is text alone ("Which planet is shown?"
// cannot be answered by ear), or every card when it has no such card.
Deck spokenDeck(const Deck &deck);

} // namespace CardMedia
