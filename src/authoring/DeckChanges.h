#pragma once

#include "DocumentPublisher.h"
#include "ImageServices.h"
#include "Records.h"

#include <QString>

// The card editor's two changes of the document and the texts they end with, shared by the
// editor screen and the command line so both say and commit the same.
namespace DeckChanges {

inline const QString savedMessage = QStringLiteral("Saved — live on all your devices in about a minute");

// Appends `card` to the first deck whose id is `deckId`: "feat: add card to " + id + " from phone";
// "Deck " + id + " not found in decks.json" when there is none.
DocumentPublisher::Change addCard(const QString &deckId, const Card &card);
// Appends an empty deck named `name` with the id DeckEditor::newDeckId(name):
// "feat: new deck " + id + " from phone".
DocumentPublisher::Change newDeck(const QString &name);

// The card the editor builds from its fields: front and back as typed, the picture address
// normalised for `services` (none when normalisation gives none).
Card card(const QString &front, const QString &back, const QString &imageAddress,
          const ImageServices &services);

} // namespace DeckChanges
