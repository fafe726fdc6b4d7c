/*
 * Walks the parsed JSON beside the DeckFile read from it and turns slips into warning sentences.
 * checkHandEdits() goes through the decks and their cards in order, handing the member names of
 * each object, and each deck's record, to a single Check. That Check lives for the whole document
 * because it remembers the deck ids met so far. The elements of "decks" and the records in
 * document.decks must match by position, since the loop takes each id from the record.
 */
#include "HandEditCheck.h"

#include "DeckFormat.h"

#include <QHash>
#include <simdjson.h>
#include <unordered_map>

using namespace Qt::StringLiterals;
using namespace DeckFormat;

namespace {

class Check
{
public:
    explicit Check(QStringList &warnings) : m_warnings(warnings) {}

    void warn(const QString &text) { m_warnings.append(text + u'.'); }

    // Unknown members (with no `isKnown`, every name is known) and repeats of known ones.
    void members(simdjson::dom::object object, bool (*isKnown)(std::string_view), const Place &place,
                 const QString &within = {})
    {
        std::unordered_map<std::string_view, int> seen;
        for (auto [key, member] : object) {
            Q_UNUSED(member)
            const int times = ++seen[key];
            // A name is reported once per object at most: an unknown one when first seen, a known
            // one when seen again. An "id" given three times yields one warning.
            const bool known = !isKnown || isKnown(key);
            if (!known && times == 1)
                warn(u"\u201c%1\u201d in %2 is unknown: the app ignores it and drops it when it writes the "
                     u"document"_s.arg(within + fromUtf8(key), place.text()));
            else if (known && times == 2)
                warn(u"\u201c%1\u201d is given more than once in %2: the app keeps the first and drops the "
                     u"others"_s.arg(within + fromUtf8(key), place.text()));
        }
    }

    void deck(const Deck &deck, qsizetype index)
    {
        // "deck 2" reads better than "deck 2 (“”)".
        if (deck.id.isEmpty())
            warn(u"\u201cid\u201d in %1 is empty"_s.arg(Place{index, {}, false, -1}.text()));
        const Place place{index, deck.id, true, -1};
        if (const auto first = m_firstDeckWithId.constFind(deck.id); first != m_firstDeckWithId.cend())
            warn(u"%1 has the same id as deck %2"_s.arg(place.text(), QString::number(*first + 1)));
        else
            m_firstDeckWithId.insert(deck.id, index);
        if (deck.name.isEmpty())
            warn(u"\u201cname\u201d in %1 is empty"_s.arg(place.text()));
    }

private:
    QStringList &m_warnings;
    // Maps an id to the index of the first deck that has it and is not overwritten: if decks 1, 3
    // and 4 share an id, both warnings name deck 1.
    QHash<QString, qsizetype> m_firstDeckWithId;
};

} // namespace

// The document read, so every kind is as the reader wants it; lookups take the first of a repeat,
// as the reader's do.
void checkHandEdits(const simdjson::dom::element &root, const DeckFile &document, QStringList &warnings)
{
    Check check(warnings);
    const simdjson::dom::object object = root.get_object().value_unsafe();
    check.members(object, isDocumentMember, Place{});
    const simdjson::dom::array decks = object["decks"].get_array().value_unsafe();
    qsizetype index = 0;
    for (simdjson::dom::element deckValue : decks) {
        const simdjson::dom::object deck = deckValue.get_object().value_unsafe();
        Place place{index, document.decks.at(index).id, true, -1};
        check.deck(document.decks.at(index), index);
        check.members(deck, isDeckMember, place);
        const simdjson::dom::array cards = deck["cards"].get_array().value_unsafe();
        for (simdjson::dom::element cardValue : cards) {
            // Starts from -1, so the first card gets index 0.
            ++place.card;
            const simdjson::dom::object card = cardValue.get_object().value_unsafe();
            check.members(card, isCardMember, place);
            simdjson::dom::object whyNot;
            // Skipped when absent or not an object. The prefix closes one quotation and opens the
            // next, so a repeated "x" is shown as “whyNot” → “x”.
            if (card["whyNot"].get(whyNot) == simdjson::SUCCESS)
                check.members(whyNot, nullptr, place, u"whyNot\u201d \u2192 \u201c"_s);
        }
        ++index;
    }
}
