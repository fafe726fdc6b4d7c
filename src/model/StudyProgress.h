#pragma once

#include "BoxIndex.h"
#include "Error.h"
#include "LeitnerSync.h"
#include "Records.h"

#include <QRandomGenerator>
#include <algorithm>
#include <optional>

class Preferences;

// The stored formats of study progress: "leitner" (progress key -> box) and "learnedAt"
// (progress key -> seconds since 1970). A value that is not a map reads as empty; an entry of
// another kind in it is dropped, and the others are kept.
namespace StudyProgress {

inline const QString boxesKey = QStringLiteral("leitner");
inline const QString learnedAtKey = QStringLiteral("learnedAt");
inline const QString lastDeckKey = QStringLiteral("lastDeck");

constexpr qint64 lowestBox = 1;
constexpr qint64 highestBox = 5;
constexpr bool isMastered(qint64 box)
{
    return box > 4;
}
// A right answer moves a card up one box, at most to the highest; a wrong one back to the lowest.
constexpr qint64 nextBox(qint64 box, bool got)
{
    return got ? std::min(box + 1, highestBox) : lowestBox;
}

// Deck id, "|", card front: exact text, nothing trimmed.
QString key(const Deck &deck, const Card &card);

// The cards of `deck` stably sorted by box, lowest first (no entry counts as the lowest): the
// order within a box is the deck's.
QList<Card> sortedByBox(const Deck &deck, const BoxIndex &boxes);

// The positions of items with these boxes, weakest first, in a random order within a box (every
// order equally likely): the order of the quiz, the voice quiz and a spoken question.
QList<qsizetype> orderByBox(const QList<qint64> &boxes, QRandomGenerator &random);
// The deck's cards in that order.
QList<Card> cardsByBox(const Deck &deck, const BoxIndex &boxes, QRandomGenerator &random);

// One card's progress as stored: its box (the lowest when it has none) and its learned time.
struct CardProgress
{
    qint64 box = lowestBox;
    std::optional<double> learnedAt;

    friend bool operator==(const CardProgress &, const CardProgress &) = default;
};
CardProgress readCard(const Preferences &preferences, const QString &key);
// Puts a card's progress back exactly: the box (kept within the lowest and highest) and the
// learned time, removed when absent, in one change under the cross-process locks, so other cards'
// entries written meanwhile stay.
[[nodiscard]] Result<void> restoreCard(Preferences &preferences, const QString &key,
                                       const CardProgress &progress);

LeitnerSync::Boxes readBoxes(const Preferences &preferences);
LeitnerSync::LearnedTimes readLearnedAt(const Preferences &preferences);

// Read-modify-writes under the preferences' cross-process locks; each gives the card's box as
// stored now.
//
// One answer as one change of "leitner", "learnedAt" and "lastDeck": the card's box moves
// (nextBox) from the box stored at that moment, so an answer recorded meanwhile by another process
// is built on rather than undone; a right answer records `time`.
[[nodiscard]] Result<qint64> writeGrade(Preferences &preferences, const QString &deckId, const QString &key,
                                        bool got, double time);
// The box move of one answer alone, as nextBox from the box stored at that moment.
[[nodiscard]] Result<qint64> writeAnswer(Preferences &preferences, const QString &key, bool got);
[[nodiscard]] Result<qint64> writeBox(Preferences &preferences, const QString &key, qint64 box);
[[nodiscard]] Result<void> writeBoxes(Preferences &preferences, const LeitnerSync::Boxes &boxes);
// Keeps, per key, the later of the stored and the incoming time.
[[nodiscard]] Result<void> mergeLearnedAt(Preferences &preferences,
                                          const LeitnerSync::LearnedTimes &incoming);

} // namespace StudyProgress
