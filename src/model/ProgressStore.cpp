#include "ProgressStore.h"

#include "Preferences.h"

#include <QFileInfo>
#include <QPointer>
#include <chrono>
#include <tuple>

using namespace Qt::StringLiterals;

ProgressStore::ProgressStore(Preferences &preferences, Clock clock, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_clock(std::move(clock))
{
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

const ProgressStore::BoxIndex &ProgressStore::boxIndex() const
{
    const quint64 revision = m_preferences.revision(StudyProgress::boxesKey);
    if (!m_boxIndex || m_boxIndex->revision != revision)
        adoptBoxes(StudyProgress::readBoxes(m_preferences));
    return *m_boxIndex;
}

// Takes the box map as stored now, so a grade does not decode again what it just wrote.
void ProgressStore::adoptBoxes(LeitnerSync::Boxes boxes) const
{
    QSet<QString> mastered = StudyProgress::masteredKeys(boxes);
    m_boxIndex =
        BoxIndex{m_preferences.revision(StudyProgress::boxesKey), std::move(boxes), std::move(mastered)};
}

qint64 ProgressStore::box(const Deck &deck, const Card &card) const
{
    return boxIndex().boxes.value(StudyProgress::key(deck, card), StudyProgress::lowestBox);
}

int ProgressStore::masteredCount(const Deck &deck) const
{
    return StudyProgress::masteredCount(deck, boxIndex().mastered);
}

Result<void> ProgressStore::grade(const Deck &deck, const Card &card, bool got)
{
    return settled(
        StudyProgress::writeGrade(m_preferences, deck.id, StudyProgress::key(deck, card), got, m_clock()));
}

Result<void> ProgressStore::gradeBox(const Deck &deck, const Card &card, bool got)
{
    return settled(StudyProgress::writeAnswer(m_preferences, StudyProgress::key(deck, card), got));
}

StudyProgress::CardProgress ProgressStore::progress(const Deck &deck, const Card &card) const
{
    return StudyProgress::readCard(m_preferences, StudyProgress::key(deck, card));
}

Result<void> ProgressStore::restore(const Deck &deck, const Card &card,
                                    const StudyProgress::CardProgress &progress)
{
    return settled(StudyProgress::restoreCard(m_preferences, StudyProgress::key(deck, card), progress));
}

void ProgressStore::applyGrade(const QString &key, qint64 box, std::optional<double> learnedAt)
{
    Result<LeitnerSync::Boxes> boxes = StudyProgress::writeBox(m_preferences, key, box);
    if (boxes && learnedAt) {
        if (const Result<void> merged = StudyProgress::mergeLearnedAt(m_preferences, {{key, *learnedAt}});
            !merged)
            boxes = merged.error();
    }
    std::ignore = settled(std::move(boxes));
}

void ProgressStore::applySnapshot(const LeitnerSync::Boxes &boxes, const LeitnerSync::LearnedTimes &learnedAt)
{
    Result<void> written = StudyProgress::writeBoxes(m_preferences, boxes);
    if (written)
        written = StudyProgress::mergeLearnedAt(m_preferences, learnedAt);
    std::ignore = settled(std::move(written));
}

// The map as written is the one stored now, so it is not decoded again.
Result<void> ProgressStore::settled(Result<LeitnerSync::Boxes> boxes)
{
    if (!boxes)
        return settled(Result<void>(boxes.error()));
    adoptBoxes(std::move(boxes).value());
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
    Q_EMIT progressChanged();
    return outcome;
}

std::optional<QString> ProgressStore::lastDeck() const
{
    return m_preferences.text(StudyProgress::lastDeckKey);
}
