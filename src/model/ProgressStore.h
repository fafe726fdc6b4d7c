#pragma once

#include "BoxIndex.h"
#include "Error.h"
#include "LeitnerSync.h"
#include "Preferences.h"
#include "Records.h"
#include "StudyProgress.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

// The one keeper of study progress in a process: every grade, undo and pushed-in change goes
// through it, so whatever shows boxes or mastered counts hears of each one (progressChanged).
// The stored maps stay the truth, shared with other processes. UI thread only.
class ProgressStore : public QObject
{
    Q_OBJECT
    // What the window tells of progress: why it could not be saved, else that a damaged file was
    // set aside.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    using Clock = std::function<double()>; // seconds since 1970, with fractions

    explicit ProgressStore(Preferences &preferences, Clock clock = systemClock, QObject *parent = nullptr);
    ~ProgressStore() override;

    static double systemClock();

    qint64 box(const Deck &deck, const Card &card) const;
    // Every stored box, as stored now.
    const BoxIndex &boxes() const { return boxIndex(); }
    int masteredCount(const Deck &deck) const;
    // Decodes the stored boxes on a worker unless those in memory are current, so that decks
    // published once it ends show their counts without a decode on the UI thread.
    QCoro::Task<> prepare();

    // One answer: the card's box moves up (got) or back to the lowest, a right answer's time is
    // kept, and the deck becomes "lastDeck", all as one change.
    Result<void> grade(const Deck &deck, const Card &card, bool got);
    // A spoken answer: the box moves as in a grade, and nothing else is recorded.
    Result<void> gradeBox(const Deck &deck, const Card &card, bool got);
    // One card's box and learned time, and putting both back exactly (for undo). Not a grade: the
    // sync hooks and "lastDeck" are left alone.
    StudyProgress::CardProgress progress(const Deck &deck, const Card &card) const;
    Result<void> restore(const Deck &deck, const Card &card, const StudyProgress::CardProgress &progress);

    // The id of the deck graded last ("lastDeck"), if any.
    std::optional<QString> lastDeck() const;

    LeitnerSync &sync() { return m_sync; }
    // Why the last change of progress could not be saved; empty once one is saved again.
    const QString &saveFailure() const { return m_saveFailure; }
    // Set once a stored progress file that did not read was set aside and progress started afresh.
    const QString &damageNotice() const { return m_damageNotice; }
    const QString &notice() const { return m_saveFailure.isEmpty() ? m_damageNotice : m_saveFailure; }

Q_SIGNALS:
    // Boxes or learned times changed: anything showing them should redraw.
    void progressChanged();
    void noticeChanged();

private:
    struct Decoded
    {
        quint64 revision = 0; // of the stored value it was decoded from; 0 is none
        BoxIndex boxes;
    };
    const BoxIndex &boxIndex() const;
    void adopt(const Preferences::Stored &stored, BoxIndex boxes) const;
    bool indexCurrent() const;
    // One card's box as just stored here: the index changes that entry when it was current before
    // the write, else it is decoded again when next read.
    Result<void> settled(Result<qint64> box, const QString &key, bool wasCurrent);
    // Records how a change ended (the screens show a failure) and tells observers.
    Result<void> settled(Result<void> outcome);
    void applyGrade(const QString &key, qint64 box, std::optional<double> learnedAt);
    void applySnapshot(const LeitnerSync::Boxes &boxes, const LeitnerSync::LearnedTimes &learnedAt);

    Preferences &m_preferences;
    Clock m_clock;
    LeitnerSync m_sync;
    QString m_saveFailure;
    QString m_damageNotice;
    // The decoded box map, kept while the stored value is unchanged so a grid of tiles reads it once.
    mutable Decoded m_decoded;
};
