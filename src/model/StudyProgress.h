#pragma once

#include "LeitnerSync.h"
#include "Records.h"

class Preferences;

// The stored formats of study progress: "leitner" (progress key -> box) and "learnedAt"
// (progress key -> seconds since 1970). A value that is not such a map reads as empty.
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

// Deck id, "|", card front: exact text, nothing trimmed.
QString key(const Deck &deck, const Card &card);

LeitnerSync::Boxes readBoxes(const Preferences &preferences);
LeitnerSync::LearnedTimes readLearnedAt(const Preferences &preferences);

// Read-modify-writes under the preferences' cross-process lock. writeBox returns the stored map
// as it now is, other processes' changes included.
LeitnerSync::Boxes writeBox(Preferences &preferences, const QString &key, qint64 box);
void writeBoxes(Preferences &preferences, const LeitnerSync::Boxes &boxes);
void writeLearnedAt(Preferences &preferences, const QString &key, double time);
// Keeps, per key, the later of the stored and the incoming time.
void mergeLearnedAt(Preferences &preferences, const LeitnerSync::LearnedTimes &incoming);

} // namespace StudyProgress
