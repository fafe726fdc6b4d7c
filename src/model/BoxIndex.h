#pragma once

#include "Records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <vector>

// The stored box map ("leitner") decoded for lookups by deck and card. Keys stay the UTF-8 bytes
// of the stored file itself, each with its hash: a card is found by the hash of its deck id, "|"
// and front (UTF-8, as cards hold it), written into one reused buffer, and its text is compared
// only on a hit, so neither the decode nor a lookup makes a string per card. A second, small table holds
// the hashes of the keys that are or were mastered, so a mastered count probes memory that stays
// in the cache and reads the stored text only for cards that are mastered.
//
// Entries read as StudyProgress reads them: a key that is not a text or a value that is not an
// integer (3.0 counts, 2.5 does not) drops that entry alone; a stored value that is not a map, or
// bytes that are not whole CBOR, read as no boxes at all.
class BoxIndex
{
public:
    BoxIndex() = default;
    // The stored value's CBOR bytes, as in the preference's file (empty when there is none).
    static BoxIndex fromCbor(QByteArray cbor);

    qsizetype size() const { return m_size; }
    // The card's stored box, or the lowest when it has none.
    qint64 box(const Deck &deck, const Card &card) const;
    // Each card's box, in the deck's order.
    QList<qint64> boxesOf(const Deck &deck) const { return boxesOf(deck.id, deck.cards); }
    // Each card's box, in the list's order, for cards of the deck with that id.
    QList<qint64> boxesOf(const QString &deckId, const QList<Card> &cards) const;
    // The cards of the deck whose stored box counts as mastered; cards sharing a key each count.
    int masteredCount(const Deck &deck) const;

    // One entry as this process just stored it.
    void set(const QString &key, qint64 box);

private:
    // Looks up each card of a deck in turn, writing "deck id|front" into one buffer.
    class Keys;
    struct Slot
    {
        size_t hash = 0;
        qint64 box = 0;
        QByteArrayView key; // null: an empty slot
    };

    struct Mastered
    {
        size_t hash = 0;
        qsizetype slot = -1; // in m_slots; -1: an empty one
    };

    // The slot holding `key`, or the empty one where it would go; there is one at least.
    size_t place(QByteArrayView key, size_t hash) const;
    void insert(QByteArrayView key, size_t hash, qint64 box);
    void reserve(qsizetype entries);
    // Adds the slot's key to the mastered table once its box is mastered. A key whose box falls
    // again stays there: a count checks the box itself.
    void noteMastered(size_t slot);
    void rebuildMastered();

    QByteArray m_stored;               // the decoded file, which holds most keys' text
    std::vector<QByteArray> m_ownKeys; // keys not found whole in it: set later, or stored in chunks
    std::vector<Slot> m_slots;         // open addressing, a power of two, at most half full
    qsizetype m_size = 0;
    std::vector<Mastered> m_mastered; // likewise, slots of keys ever mastered
    qsizetype m_masteredSize = 0;
};
