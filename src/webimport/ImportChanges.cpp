/*
 * Turns a set of imported cards into an edit of the deck document, with its commit message and
 * closing text. Both texts and the edit rest on the same test for new cards, so they agree only
 * while the texts are made before the edit. The publisher gets this as two closures: one applies
 * the edit, the other recognises a document that already holds it.
 */
#include "ImportChanges.h"

#include "DeckEditor.h"

#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

QString ImportChanges::trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    // For a name of blanks only, start has reached end by now, so the result is empty.
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// m_id is made from m_name, so m_name must stay declared before it in the class.
ImportChanges::ImportChanges(const QString &name, QList<Card> cards, QString source)
    : m_name(trimmed(name)), m_id(DeckEditor::newDeckId(m_name)), m_cards(std::move(cards)),
      m_source(std::move(source))
{}

QString ImportChanges::slug(const QString &name)
{
    return DeckEditor::newDeckId(trimmed(name));
}

const Deck *ImportChanges::existing(const DeckFile &document, const QString &id)
{
    const auto found = std::find_if(document.decks.cbegin(), document.decks.cend(),
                                    [&](const Deck &deck) { return deck.id == id; });
    // The pointer leads into document.decks, so it holds only until that list changes.
    return found == document.decks.cend() ? nullptr : &*found;
}

// Cards of the set that repeat each other are all kept; only fronts already in the deck are left out.
QList<Card> ImportChanges::freshCards(const Deck &deck) const
{
    // Fronts alone decide: a card with a known front but another back is left out, and the deck
    // keeps its own back.
    QSet<CardText> known;
    for (const Card &card : deck.cards)
        known.insert(card.front);
    QList<Card> fresh;
    std::copy_if(m_cards.cbegin(), m_cards.cend(), std::back_inserter(fresh),
                 [&](const Card &card) { return !known.contains(card.front); });
    return fresh;
}

QString ImportChanges::commitMessage(const DeckFile &document) const
{
    if (const Deck *deck = existing(document, m_id))
        return u"feat: import %1 cards into %2 from %3"_s.arg(freshCards(*deck).size()).arg(m_id, m_source);
    return u"feat: import deck %1 (%2 cards) from %3"_s.arg(m_id).arg(m_cards.size()).arg(m_source);
}

QString ImportChanges::savedText(const DeckFile &document) const
{
    if (const Deck *deck = existing(document, m_id)) {
        const qsizetype fresh = freshCards(*deck).size();
        // With 10 cards, 3 of them with known fronts, fresh is 7 and there is 3.
        const qsizetype there = m_cards.size() - fresh;
        return u"Added %1 new cards to %2"_s.arg(fresh).arg(deck->name) +
               (there > 0 ? u" (%1 already there)"_s.arg(there) : QString());
    }
    return u"Saved %1 cards as %2 \u2014 live on all your devices in about a minute"_s.arg(m_cards.size())
        .arg(m_name);
}

void ImportChanges::applyTo(DeckFile &document) const
{
    const auto found = std::find_if(document.decks.begin(), document.decks.end(),
                                    [&](const Deck &deck) { return deck.id == m_id; });
    if (found != document.decks.end())
        found->cards.append(freshCards(*found));
    else
        document.decks.append(Deck{m_id, m_name, m_cards});
}

DocumentPublisher::Change ImportChanges::change() const
{
    const ImportChanges self = *this;
    // The deck as the first application left it, for telling later whether that commit was made.
    const auto added = std::make_shared<std::optional<Deck>>();
    return {
        [self, added](DeckFile &document) -> Result<DocumentPublisher::Applied> {
            // Worded before the edit: afterwards the deck would exist with every front known, and
            // both texts would count 0 new cards.
            DocumentPublisher::Applied applied{self.commitMessage(document), self.savedText(document)};
            self.applyTo(document);
            *added = *existing(document, self.m_id);
            return applied;
        },
        // Made already: the deck ends as that application left it, and nothing of the set is new.
        [self, added](const DeckFile &document) {
            const Deck *deck = existing(document, self.m_id);
            if (!deck || !self.freshCards(*deck).isEmpty())
                return false;
            if (!added->has_value())
                return true;
            const Deck &target = **added;
            // Compares the deck's tail: with 12 target cards and 15 now, the last 12 must match in
            // order. The size test comes first to keep the iterator inside the list.
            return deck->name == target.name && deck->cards.size() >= target.cards.size() &&
                   std::equal(target.cards.cbegin(), target.cards.cend(),
                              deck->cards.cend() - target.cards.size());
        },
    };
}
