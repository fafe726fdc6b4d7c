/*
 * Builds the document edits that DocumentPublisher carries out. Each edit is a pair of functions:
 * the first alters a document and returns the commit text and the text to show, the second tells
 * whether a document already ends with that edit. Both capture their data by value, so an edit can
 * outlive the arguments it was made from.
 */
#include "DeckChanges.h"

#include "DeckEditor.h"
#include "ImageURL.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace DeckChanges {

namespace {

// The first deck with that id (ids may repeat), or -1.
qsizetype indexOf(const DeckFile &document, const QString &id)
{
    const auto found = std::find_if(document.decks.cbegin(), document.decks.cend(),
                                    [&](const Deck &deck) { return deck.id == id; });
    return found == document.decks.cend() ? -1 : found - document.decks.cbegin();
}

} // namespace

DocumentPublisher::Change addCard(const QString &deckId, const Card &card)
{
    return {
        [deckId, card](DeckFile &document) -> Result<DocumentPublisher::Applied> {
            // Looked up in the document being edited, not beforehand; an unknown id returns before
            // anything is altered.
            const qsizetype deck = indexOf(document, deckId);
            if (deck < 0)
                return Error::notFound(u"Deck "_s + deckId + u" not found in decks.json"_s);
            document.decks[deck].cards.append(card);
            return DocumentPublisher::Applied{u"feat: add card to "_s + deckId + u" from desktop"_s,
                                              savedMessage};
        },
        [deckId, card](const DeckFile &document) {
            const qsizetype deck = indexOf(document, deckId);
            // Mirrors the append above: only the last card counts, so an equal card earlier in the
            // deck does not.
            return deck >= 0 && !document.decks[deck].cards.isEmpty() &&
                   document.decks[deck].cards.constLast() == card;
        },
    };
}

DocumentPublisher::Change newDeck(const QString &name)
{
    // Made once, outside the functions, so the deck appended and the deck looked for are equal.
    const Deck deck{DeckEditor::newDeckId(name), name};
    return {
        [deck](DeckFile &document) -> Result<DocumentPublisher::Applied> {
            document.decks.append(deck);
            return DocumentPublisher::Applied{u"feat: new deck "_s + deck.id + u" from desktop"_s,
                                              savedMessage};
        },
        [deck](const DeckFile &document) {
            return !document.decks.isEmpty() && document.decks.constLast() == deck;
        },
    };
}

Card card(const QString &front, const QString &back, const QString &imageAddress,
          const ImageServices &services)
{
    return Card{front, back, ImageURL::normalize(imageAddress, services)};
}

} // namespace DeckChanges
