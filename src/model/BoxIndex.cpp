/*
 * Turns the stored CBOR map into an open-addressed hash table and answers box lookups from it.
 * fromCbor() hands each usable entry to insert(), which makes room through reserve() and finds the
 * slot through place(); set() does the same for later changes. box() and boxesOf() build a card's
 * key with Keys and probe with place(), while masteredCount() probes a side table of slot indexes,
 * which must be rebuilt whenever slots move. Slot keys are views into m_stored or m_ownKeys, whose
 * bytes must stay in place.
 */
#include "BoxIndex.h"

#include "StudyProgress.h"

#include <QCborStreamReader>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Skips one item and the tags before it.
bool skip(QCborStreamReader &reader)
{
    while (reader.isTag()) {
        if (!reader.next())
            return false;
    }
    // next() steps over a whole array or map, so a nested value counts as one item.
    return reader.next();
}

// The box the item holds, read as StudyProgress reads it, and moves past it.
std::optional<qint64> boxOf(QCborStreamReader &reader)
{
    std::optional<qint64> box;
    if (reader.isUnsignedInteger()) {
        if (reader.toUnsignedInteger() <= quint64(std::numeric_limits<qint64>::max()))
            box = qint64(reader.toUnsignedInteger());
    } else if (reader.isNegativeInteger()) {
        // The reader gives the magnitude, so -5 arrives as 5, and 0 - 5 in unsigned arithmetic has
        // the bits of -5. The limit is one higher than for positive numbers because the lowest
        // qint64 is -2^63.
        if (quint64(reader.toNegativeInteger()) <= quint64(std::numeric_limits<qint64>::max()) + 1)
            box = qint64(0 - quint64(reader.toNegativeInteger()));
    } else if (reader.isFloat16() || reader.isFloat() || reader.isDouble()) {
        const double number = reader.isDouble()  ? reader.toDouble()
                              : reader.isFloat() ? double(reader.toFloat())
                                                 : double(reader.toFloat16());
        // Below about 2^53 a double holds every integer exactly, so the conversion loses nothing.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            box = qint64(number);
    }
    // A value of another kind is stepped over as well, so that the reader stands at the next key.
    if (!skip(reader))
        return std::nullopt;
    return box;
}

// The size of the head of a definite-length string, from its first byte.
qsizetype headSize(char initial)
{
    // The low five bits hold a length below 24 themselves, while 24 to 27 announce 1, 2, 4 or 8
    // length bytes. A text of 300 bytes starts with 0x79, whose low bits are 25, so its head takes
    // 3 bytes.
    switch (initial & 0x1f) {
    case 24:
        return 2;
    case 25:
        return 3;
    case 26:
        return 5;
    case 27:
        return 9;
    default:
        return 1;
    }
}

// Keys hash as the UTF-8 they are stored in, the form cards hold their text in too, so neither a
// decode nor a lookup converts a text.
size_t hashOf(QByteArrayView key)
{
    return qHash(key, QHashSeed::globalSeed());
}

} // namespace

class BoxIndex::Keys
{
public:
    explicit Keys(const QString &deckId) : m_key(deckId.toUtf8() + '|'), m_prefix(m_key.size()) {}

    // The view points into the shared buffer and holds only until the next call.
    QByteArrayView of(const Card &card)
    {
        const std::string_view front = card.front.utf8();
        // Cuts the buffer back to the prefix: for deck "geo" the first 4 bytes, "geo|", stay and
        // the last front goes.
        m_key.resize(m_prefix);
        m_key.append(front.data(), qsizetype(front.size()));
        return m_key;
    }

private:
    QByteArray m_key;
    qsizetype m_prefix;
};

// Linear probing; the table must not be empty. With 16 slots, hash 47 starts at slot 15 and goes
// on at slot 0. An empty slot proves the key absent, since entries are never removed, and the
// half-empty table guarantees that one is reached.
size_t BoxIndex::place(QByteArrayView key, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.key.isNull() || (slot.hash == hash && slot.key == key))
            return i;
    }
}

namespace {

// Slots for `entries` at most half full, a power of two.
size_t tableSize(qsizetype entries)
{
    // 8 entries fit in 16 slots, while 9 need 32.
    size_t size = 16;
    while (size < size_t(entries) * 2)
        size *= 2;
    return size;
}

} // namespace

void BoxIndex::reserve(qsizetype entries)
{
    if (tableSize(entries) <= m_slots.size())
        return;
    // The stored hashes are reused, so growing does not read the keys' text to hash it again.
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(tableSize(entries)));
    for (const Slot &slot : old) {
        if (!slot.key.isNull())
            m_slots[place(slot.key, slot.hash)] = slot;
    }
    // The slots moved.
    if (m_masteredSize > 0)
        rebuildMastered();
}

// Goes by the current boxes, so keys whose box has fallen since they were noted drop out here.
void BoxIndex::rebuildMastered()
{
    m_mastered.clear();
    m_masteredSize = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].key.isNull() && StudyProgress::isMastered(m_slots[i].box))
            noteMastered(i);
    }
}

void BoxIndex::noteMastered(size_t slot)
{
    // Makes room first, so the probing below always finds an empty entry to stop at.
    if (tableSize(m_masteredSize + 1) > m_mastered.size()) {
        std::vector<Mastered> old =
            std::exchange(m_mastered, std::vector<Mastered>(tableSize(m_masteredSize + 1)));
        const size_t mask = m_mastered.size() - 1;
        for (const Mastered &entry : old) {
            size_t i = entry.hash & mask;
            if (entry.slot < 0)
                continue;
            while (m_mastered[i].slot >= 0)
                i = (i + 1) & mask;
            m_mastered[i] = entry;
        }
    }
    const size_t hash = m_slots[slot].hash;
    const size_t mask = m_mastered.size() - 1;
    size_t i = hash & mask;
    for (; m_mastered[i].slot >= 0; i = (i + 1) & mask) {
        // The slot is noted already, as happens when a mastered card's box is set again.
        if (m_mastered[i].slot == qsizetype(slot))
            return;
    }
    m_mastered[i] = Mastered{hash, qsizetype(slot)};
    ++m_masteredSize;
}

// A key stored twice keeps its last box, as a map read entry by entry does.
void BoxIndex::insert(QByteArrayView key, size_t hash, qint64 box)
{
    // Must come before place(), as growing moves the slots and would make the index stale.
    reserve(m_size + 1);
    const size_t at = place(key, hash);
    Slot &slot = m_slots[at];
    if (slot.key.isNull()) {
        slot = Slot{hash, box, key};
        ++m_size;
    } else {
        slot.box = box;
    }
    if (StudyProgress::isMastered(box))
        noteMastered(at);
}

BoxIndex BoxIndex::fromCbor(QByteArray cbor)
{
    BoxIndex index;
    QCborStreamReader reader(cbor);
    // Empty input ends here too and gives an index without entries.
    if (!reader.isMap())
        return {};
    // Each entry takes two bytes at least, whatever length the map claims.
    if (reader.isLengthKnown())
        index.reserve(qsizetype(std::min<quint64>(reader.length(), quint64(cbor.size() / 2))));
    if (!reader.enterContainer())
        return {};
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        std::optional<QByteArrayView> key;
        if (reader.isString() && reader.isLengthKnown()) {
            // The offset is that of the string's head. In a small map whose first key is "a|b",
            // the key's head is at offset 1 and its text at offset 2.
            const qint64 offset = reader.currentOffset();
            const QByteArrayView text(cbor.constData() + offset + headSize(cbor.at(offset)),
                                      qsizetype(reader.length()));
            if (!text.isValidUtf8() || !reader.next())
                return {};
            key = text;
        } else if (reader.isString()) {
            QString text;
            auto chunk = reader.readString();
            for (; chunk.status == QCborStreamReader::Ok; chunk = reader.readString())
                text += chunk.data;
            if (chunk.status == QCborStreamReader::Error)
                return {};
            // A chunked text has chunk heads between its parts, so no single view of the file can
            // cover it; the joined copy is kept instead.
            index.m_ownKeys.push_back(text.toUtf8());
            key = QByteArrayView(index.m_ownKeys.back());
        } else if (!skip(reader)) {
            return {};
        }
        // Read even when the key was dropped, or the value would be taken for the next key.
        const std::optional<qint64> box = boxOf(reader);
        // An empty key names no card: every card's key holds "|".
        if (key && !key->isEmpty() && box)
            index.insert(*key, hashOf(*key), *box);
    }
    // Anything short of one whole map, with nothing after it, is a damaged file.
    if (reader.lastError() != QCborError::NoError || !reader.leaveContainer() ||
        reader.currentOffset() != cbor.size())
        return {};
    // The move hands over the same buffer, so the key views made above stay valid.
    index.m_stored = std::move(cbor);
    return index;
}

qint64 BoxIndex::box(const Deck &deck, const Card &card) const
{
    // Without entries there may be no slots at all, and place() needs some.
    if (m_size == 0)
        return StudyProgress::lowestBox;
    Keys keys(deck.id);
    const QByteArrayView key = keys.of(card);
    const Slot &slot = m_slots[place(key, hashOf(key))];
    return slot.key.isNull() ? StudyProgress::lowestBox : slot.box;
}

QList<qint64> BoxIndex::boxesOf(const QString &deckId, const QList<Card> &cards) const
{
    if (m_size == 0)
        return QList<qint64>(cards.size(), StudyProgress::lowestBox);
    QList<qint64> boxes;
    boxes.reserve(cards.size());
    Keys keys(deckId);
    for (const Card &card : cards) {
        const QByteArrayView key = keys.of(card);
        const Slot &slot = m_slots[place(key, hashOf(key))];
        boxes.append(slot.key.isNull() ? StudyProgress::lowestBox : slot.box);
    }
    return boxes;
}

int BoxIndex::masteredCount(const Deck &deck) const
{
    if (m_masteredSize == 0)
        return 0;
    Keys keys(deck.id);
    const size_t mask = m_mastered.size() - 1;
    int count = 0;
    for (const Card &card : deck.cards) {
        const QByteArrayView key = keys.of(card);
        const size_t hash = hashOf(key);
        for (size_t i = hash & mask; m_mastered[i].slot >= 0; i = (i + 1) & mask) {
            // Other hashes can lie on the same probe path, so the search goes on until an empty
            // entry.
            if (m_mastered[i].hash != hash)
                continue;
            const Slot &slot = m_slots[size_t(m_mastered[i].slot)];
            if (slot.key == key) {
                if (StudyProgress::isMastered(slot.box))
                    ++count;
                // A slot is noted only once, so no later entry can match this key.
                break;
            }
        }
    }
    return count;
}

void BoxIndex::set(const QString &key, qint64 box)
{
    QByteArray utf8 = key.toUtf8();
    const size_t hash = hashOf(utf8);
    // A known key is updated in place and needs no copy of its text.
    if (m_size > 0) {
        const size_t at = place(utf8, hash);
        if (Slot &slot = m_slots[at]; !slot.key.isNull()) {
            slot.box = box;
            if (StudyProgress::isMastered(box))
                noteMastered(at);
            return;
        }
    }
    // Moving a QByteArray keeps its bytes where they are, so the views stay good as this grows.
    m_ownKeys.push_back(std::move(utf8));
    // Takes the kept copy, not the local, which has been moved from.
    insert(m_ownKeys.back(), hash, box);
}
