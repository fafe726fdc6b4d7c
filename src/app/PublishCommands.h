#pragma once

#include "DocumentCommands.h"

#include <QString>

// The card editor's saves and the deck list as commands, without a window: the same save sequence,
// token sources and texts as the editor. Each makes its own application object.

// `quillet add-card [--image URL] DECK FRONT BACK`: adds a card to the deck whose id is DECK.
CommandOutput addCardCommand(int argc, char **argv, const QString &deck, const QString &front,
                             const QString &back, const QString &image);
// `quillet new-deck NAME`: adds an empty deck.
CommandOutput newDeckCommand(int argc, char **argv, const QString &name);
// `quillet decks [--refresh]`: id, name, card count and mastered count of each deck of the offline
// copy, tab-separated, in document order; `refresh` downloads first, as the home screen's refresh.
CommandOutput decksCommand(int argc, char **argv, bool refresh);
