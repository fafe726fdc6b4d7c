/*
 * Turns the stored CBOR maps of boxes and learned times into hashes and back, and orders cards for
 * study by box. Writes, writeBoxes aside, pass Preferences::update a callback that decodes the
 * stored map, changes entries and encodes the whole map again, so an entry typedMap could not read
 * is gone afterwards. Card orders are worked out as lists of positions first and turned into cards
 * last.
 */
#include "StudyProgress.h"

#include "Preferences.h"

#include <QCborMap>
#include <QCborStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace {

std::optional<qint64> integerOf(const QCborValue &value)
{
    if (value.isInteger())
        return value.toInteger();
    if (value.isDouble()) {
        // The bound lies just under 2^53 (about 9.007e15), beyond which neighbouring whole numbers
        // share one double; it also keeps the cast within qint64's range.
        const double number = value.toDouble();
        // Only numbers an integer holds exactly: 3.0 counts, 2.5 does not.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qint64(number);
    }
    return std::nullopt;
}

std::optional<double> realOf(const QCborValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isInteger()) {
        const qint64 integer = value.toInteger();
        // Converted there and back to find rounding: 2^53 + 1 returns as 2^53, so that entry is
        // dropped rather than changed.
        if (qint64(double(integer)) == integer)
            return double(integer);
    }
    return std::nullopt;
}

// The map's entries with a text key and a value of the kind; any other entry is dropped alone.
template<typename T, typename Convert> QHash<QString, T> typedMap(const QCborValue &stored, Convert convert)
{
    if (!stored.isMap())
        return {};
    const QCborMap map = stored.toMap();
    QHash<QString, T> result;
    result.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const auto number = convert(it.value());
        if (!it.key().isString() || !number)
            continue;
        result.insert(it.key().toString(), *number);
    }
    return result;
}

// Streamed, because QCborMap::insert looks for the key first: building a 20,000-entry map one
// insert at a time takes seconds.
template<typename Hash> QCborValue toCbor(const Hash &hash)
{
    QByteArray bytes;
    QCborStreamWriter writer(&bytes);
    // The map is written with a fixed length, so the pairs appended must match this count.
    writer.startMap(quint64(hash.size()));
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        writer.append(it.key());
        writer.append(it.value());
    }
    writer.endMap();
    return QCborValue::fromCbor(bytes);
}

} // namespace

namespace StudyProgress {

QString key(const Deck &deck, const Card &card)
{
    // Deck "bio" and front "Cell" give "bio|Cell". Two cards of a deck with the same front
    // therefore share one box and one learned time.
    QString key = deck.id + u'|';
    card.front.appendTo(key);
    return key;
}

namespace {

QList<Card> cardsAt(const Deck &deck, const QList<qsizetype> &order)
{
    QList<Card> cards;
    cards.reserve(order.size());
    for (qsizetype i : order)
        cards.append(deck.cards[i]);
    return cards;
}

} // namespace

QList<Card> sortedByBox(const Deck &deck, const BoxIndex &boxes)
{
    const QList<qint64> cardBoxes = boxes.boxesOf(deck);
    // Positions are sorted rather than cards, as the boxes are looked up by position: boxes 3, 1,
    // 3, 1 give the order 1, 3, 0, 2.
    QList<qsizetype> order(cardBoxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return cardBoxes[a] < cardBoxes[b]; });
    return cardsAt(deck, order);
}

QList<qsizetype> orderByBox(const QList<qint64> &boxes, QRandomGenerator &random)
{
    // Boxes 2, 1, 2 put position 1 first, then 0 and 2 in either order. Empty input skips the
    // shuffle and gives an empty order.
    QList<qsizetype> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    // Fisher-Yates, then a stable sort keeps the shuffle within each box.
    for (qsizetype i = order.size(); i > 1; --i)
        order.swapItemsAt(i - 1, qsizetype(random.bounded(quint64(i))));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return boxes[a] < boxes[b]; });
    return order;
}

QList<Card> cardsByBox(const Deck &deck, const BoxIndex &boxes, QRandomGenerator &random)
{
    return cardsAt(deck, orderByBox(boxes.boxesOf(deck), random));
}

CardProgress readCard(const Preferences &preferences, const QString &key)
{
    const LeitnerSync::LearnedTimes times = readLearnedAt(preferences);
    // Looked up by iterator, so that a missing time stays apart from a stored time of 0.
    const auto time = times.constFind(key);
    return CardProgress{readBoxes(preferences).value(key, lowestBox),
                        time == times.cend() ? std::nullopt : std::optional(*time)};
}

Result<void> restoreCard(Preferences &preferences, const QString &key, const CardProgress &progress)
{
    return preferences.update({boxesKey, learnedAtKey}, [&](const Preferences::Values &stored) {
        auto boxes = typedMap<qint64>(stored.value(boxesKey), integerOf);
        // A box of 9 is put back as 5, and one of 0 as 1.
        boxes.insert(key, std::clamp(progress.box, lowestBox, highestBox));
        auto times = typedMap<double>(stored.value(learnedAtKey), realOf);
        if (progress.learnedAt)
            times.insert(key, *progress.learnedAt);
        else
            times.remove(key);
        return Preferences::Values{{boxesKey, toCbor(boxes)}, {learnedAtKey, toCbor(times)}};
    });
}

LeitnerSync::Boxes readBoxes(const Preferences &preferences)
{
    return typedMap<qint64>(preferences.value(boxesKey), integerOf);
}

LeitnerSync::LearnedTimes readLearnedAt(const Preferences &preferences)
{
    return typedMap<double>(preferences.value(learnedAtKey), realOf);
}

Result<qint64> writeGrade(Preferences &preferences, const QString &deckId, const QString &key, bool got,
                          double time)
{
    qint64 box = lowestBox;
    // The keys name what this change writes. A wrong answer leaves "learnedAt" out, so the time of
    // an earlier right answer stays.
    const QStringList keys =
        got ? QStringList{boxesKey, learnedAtKey, lastDeckKey} : QStringList{boxesKey, lastDeckKey};
    const Result<void> written = preferences.update(keys, [&](const Preferences::Values &stored) {
        auto boxes = typedMap<qint64>(stored.value(boxesKey), integerOf);
        // With no entry the card counts as box 1, so a right answer stores 2. From box 5 a right
        // answer stores 5 again, and a wrong one stores 1.
        box = nextBox(boxes.value(key, lowestBox), got);
        boxes.insert(key, box);
        Preferences::Values changed{{boxesKey, toCbor(boxes)}, {lastDeckKey, deckId}};
        if (got) {
            auto times = typedMap<double>(stored.value(learnedAtKey), realOf);
            times.insert(key, time);
            changed.insert(learnedAtKey, toCbor(times));
        }
        return changed;
    });
    if (!written)
        return written.error();
    return box;
}

namespace {

Result<qint64> changeBox(Preferences &preferences, const QString &key,
                         const std::function<qint64(qint64 stored)> &change)
{
    // Set inside the callback, where the stored box is known, and handed back only once the update
    // has succeeded; a failed write returns its error instead.
    qint64 box = lowestBox;
    const Result<void> written = preferences.update(boxesKey, [&](const QCborValue &stored) {
        auto boxes = typedMap<qint64>(stored, integerOf);
        box = change(boxes.value(key, lowestBox));
        boxes.insert(key, box);
        return toCbor(boxes);
    });
    if (!written)
        return written.error();
    return box;
}

} // namespace

Result<qint64> writeAnswer(Preferences &preferences, const QString &key, bool got)
{
    return changeBox(preferences, key, [got](qint64 stored) { return nextBox(stored, got); });
}

Result<qint64> writeBox(Preferences &preferences, const QString &key, qint64 box)
{
    return changeBox(preferences, key, [box](qint64) { return box; });
}

Result<void> writeBoxes(Preferences &preferences, const LeitnerSync::Boxes &boxes)
{
    // Replaces the whole map: a card absent from `boxes` loses its stored box.
    return preferences.set(boxesKey, toCbor(boxes));
}

Result<void> mergeLearnedAt(Preferences &preferences, const LeitnerSync::LearnedTimes &incoming)
{
    return preferences.update(learnedAtKey, [&](const QCborValue &stored) {
        auto times = typedMap<double>(stored, realOf);
        for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
            // A stored 200 stays against an incoming 150 and gives way to 250. A key with no
            // stored time counts as 0, so an incoming time of 0 or less adds nothing.
            if (it.value() > times.value(it.key(), 0.0))
                times.insert(it.key(), it.value());
        }
        return toCbor(times);
    });
}

} // namespace StudyProgress
