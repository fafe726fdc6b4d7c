#include "DeckChanges.h"

#include "DeckEditor.h"
#include "ImageURL.h"

using namespace Qt::StringLiterals;

namespace DeckChanges {

DocumentPublisher::Change addCard(const QString &deckId, const Card &card)
{
    Q_UNUSED(card);
    return {u"feat: add card to "_s + deckId + u" from desktop"_s, {}, {}};
}

DocumentPublisher::Change newDeck(const QString &name)
{
    return {u"feat: new deck "_s + DeckEditor::newDeckId(name) + u" from desktop"_s, {}, {}};
}

Card card(const QString &front, const QString &back, const QString &imageAddress)
{
    Q_UNUSED(imageAddress);
    return Card{front, back};
}

} // namespace DeckChanges
