/*
 * Keeps a decoded index of the cards' boxes over Preferences, so that asking for a box or a count
 * does not decode the file each time. The index is tied to the revision of
 * StudyProgress::boxesKey: boxIndex decodes again once the two differ, and prepare does that
 * decoding on a worker beforehand. Each write goes to Preferences first and then through settled,
 * which patches the index for one card or leaves it stale, updates the notice and emits the
 * signals.
 */
#include "ProgressStore.h"

#include "OffThread.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <tuple>

using namespace Qt::StringLiterals;

ProgressStore::ProgressStore(Preferences &preferences, Clock clock, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_clock(std::move(clock))
{
    // Copies of these callbacks may outlive the store, so they hold a QPointer, which turns null
    // when the QObject is destroyed, rather than a bare this.
    QPointer<ProgressStore> self(this);
    m_sync.onSnapshot = [self](const LeitnerSync::Boxes &boxes, const LeitnerSync::LearnedTimes &learnedAt) {
        if (self)
            self->applySnapshot(boxes, learnedAt);
    };
    m_sync.onGrade = [self](const QString &key, qint64 box, std::optional<double> learnedAt) {
        if (self)
            self->applyGrade(key, box, learnedAt);
    };
}

ProgressStore::~ProgressStore() = default;

double ProgressStore::systemClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool ProgressStore::indexCurrent() const
{
    return m_decoded.revision == m_preferences.revision(StudyProgress::boxesKey);
}

const BoxIndex &ProgressStore::boxIndex() const
{
    if (!indexCurrent()) {
        Preferences::Stored stored = m_preferences.stored(StudyProgress::boxesKey);
        adopt(stored, BoxIndex::fromCbor(stored.cbor));
    }
    return m_decoded.boxes;
}

// Kept as current only while the file it came from is still the stored one.
void ProgressStore::adopt(const Preferences::Stored &stored, BoxIndex boxes) const
{
    // revisionIf gives nothing when the file was replaced during decoding. Preferences numbers
    // revisions from 1, so 0 matches none: the caller still gets these boxes, but the next read
    // decodes again.
    m_decoded = Decoded{m_preferences.revisionIf(StudyProgress::boxesKey, stored.stamp).value_or(0),
                        std::move(boxes)};
}

QCoro::Task<> ProgressStore::prepare()
{
    if (indexCurrent())
        co_return;
    QPointer<ProgressStore> self(this);
    // Named rather than awaited as a temporary, which GCC 12 may destroy twice in a coroutine.
    QCoro::Task<std::pair<Preferences::Stored, BoxIndex>> decoding =
        offThread([directory = m_preferences.directory()] {
            Preferences::Stored read = Preferences(directory).stored(StudyProgress::boxesKey);
            BoxIndex boxes = BoxIndex::fromCbor(read.cbor);
            return std::pair(std::move(read), std::move(boxes));
        });
    // The store may be destroyed while this waits, so self is tested before any member is touched.
    std::pair<Preferences::Stored, BoxIndex> decoded = co_await std::move(decoding);
    // A change made here meanwhile is newer than what the worker read.
    if (self && !self->indexCurrent())
        self->adopt(decoded.first, std::move(decoded.second));
}

qint64 ProgressStore::box(const Deck &deck, const Card &card) const
{
    return boxIndex().box(deck, card);
}

int ProgressStore::masteredCount(const Deck &deck) const
{
    return boxIndex().masteredCount(deck);
}

Result<void> ProgressStore::grade(const Deck &deck, const Card &card, bool got)
{
    const QString key = StudyProgress::key(deck, card);
    // Must be read before the write, which gives the key a new revision: an index decoded at
    // revision 5 would look stale once the write made it 6, though only this card differs.
    const bool wasCurrent = indexCurrent();
    return settled(StudyProgress::writeGrade(m_preferences, deck.id, key, got, m_clock()), key, wasCurrent);
}

Result<void> ProgressStore::gradeBox(const Deck &deck, const Card &card, bool got)
{
    const QString key = StudyProgress::key(deck, card);
    const bool wasCurrent = indexCurrent();
    return settled(StudyProgress::writeAnswer(m_preferences, key, got), key, wasCurrent);
}

StudyProgress::CardProgress ProgressStore::progress(const Deck &deck, const Card &card) const
{
    return StudyProgress::readCard(m_preferences, StudyProgress::key(deck, card));
}

Result<void> ProgressStore::restore(const Deck &deck, const Card &card,
                                    const StudyProgress::CardProgress &progress)
{
    const QString key = StudyProgress::key(deck, card);
    const bool wasCurrent = indexCurrent();
    Result<void> restored = StudyProgress::restoreCard(m_preferences, key, progress);
    if (!restored)
        return settled(std::move(restored));
    return settled(std::clamp(progress.box, StudyProgress::lowestBox, StudyProgress::highestBox), key,
                   wasCurrent);
}

void ProgressStore::applyGrade(const QString &key, qint64 box, std::optional<double> learnedAt)
{
    const bool wasCurrent = indexCurrent();
    Result<qint64> stored = StudyProgress::writeBox(m_preferences, key, box);
    // If this merge fails the box is already on disk; turning stored into an error keeps settled
    // from patching the index, and the changed revision makes the next read decode it.
    if (stored && learnedAt) {
        if (const Result<void> merged = StudyProgress::mergeLearnedAt(m_preferences, {{key, *learnedAt}});
            !merged)
            stored = merged.error();
    }
    std::ignore = settled(std::move(stored), key, wasCurrent);
}

void ProgressStore::applySnapshot(const LeitnerSync::Boxes &boxes, const LeitnerSync::LearnedTimes &learnedAt)
{
    Result<void> written = StudyProgress::writeBoxes(m_preferences, boxes);
    if (written)
        written = StudyProgress::mergeLearnedAt(m_preferences, learnedAt);
    // Many cards may have changed, so no single one is patched; the next read decodes the whole
    // index.
    std::ignore = settled(std::move(written));
}

Result<void> ProgressStore::settled(Result<qint64> box, const QString &key, bool wasCurrent)
{
    if (!box)
        return settled(Result<void>(box.error()));
    // An index that was already stale lacks other changes, and taking the new revision here would
    // pass it off as current.
    if (wasCurrent) {
        m_decoded.boxes.set(key, box.value());
        m_decoded.revision = m_preferences.revision(StudyProgress::boxesKey);
    }
    return settled(Result<void>());
}

Result<void> ProgressStore::settled(Result<void> outcome)
{
    const QString failure =
        outcome ? QString() : u"Couldn't save your progress: "_s + outcome.error().description();
    const QString before = notice();
    m_saveFailure = failure;
    if (const QStringList aside = m_preferences.takeSetAside(); !aside.isEmpty()) {
        m_damageNotice =
            u"Your saved progress could not be read, so it starts afresh; the damaged file is kept as %1."_s
                .arg(QFileInfo(aside.last()).fileName());
    }
    if (notice() != before)
        Q_EMIT noticeChanged();
    // Emitted after a failure too, since applyGrade can have stored the box before the learned
    // time failed.
    Q_EMIT progressChanged();
    return outcome;
}

std::optional<QString> ProgressStore::lastDeck() const
{
    return m_preferences.text(StudyProgress::lastDeckKey);
}
