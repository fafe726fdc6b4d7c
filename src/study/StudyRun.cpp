#include "StudyRun.h"

#include "DeckStore.h"

StudyRun::StudyRun(Deck deck, DeckStore &store, QObject *parent)
    : QObject(parent), m_deck(std::move(deck)), m_store(store)
{}

void StudyRun::start()
{
    const ShownSide before = shownSide();
    m_queue = StudyProgress::sortedByBox(m_deck, m_deck.cards, m_store.boxes());
    m_index = 0;
    m_flipped = false;
    m_gotCount = 0;
    m_missedCount = 0;
    m_history.clear();
    setDrag(QSizeF(0, 0));
    update(before);
}

void StudyRun::grade(bool got)
{
    const Card *card = current();
    if (!card)
        return;
    const ShownSide before = shownSide();
    record(got ? Verdict::Got : Verdict::Missed);
    m_store.grade(m_deck, *card, got);
    ++(got ? m_gotCount : m_missedCount);
    advance();
    update(before);
}

void StudyRun::skip()
{
    if (m_flyingOff || !current())
        return;
    const ShownSide before = shownSide();
    record(Verdict::Skipped);
    advance();
    update(before);
}

void StudyRun::fly(Verdict verdict)
{
    if (m_flyingOff || !current() || verdict == Verdict::Skipped)
        return;
    m_flyingOff = true;
    m_flying = verdict;
    Q_EMIT changed();
}

void StudyRun::finishFly()
{
    if (!m_flyingOff)
        return;
    grade(m_flying == Verdict::Got);
    setDrag(QSizeF(0, 0));
    m_flyingOff = false;
    m_flying.reset();
    Q_EMIT changed();
}

void StudyRun::undo()
{
    if (m_history.isEmpty() || m_index == 0)
        return;
    const ShownSide before = shownSide();
    const Step step = m_history.takeLast();
    --m_index;
    m_flipped = false;
    if (step.verdict != Verdict::Skipped) {
        --(step.verdict == Verdict::Got ? m_gotCount : m_missedCount);
        // Written directly, not as a grade: the sync hooks and "lastDeck" stay as they are.
        m_store.restoreProgress(m_deck, m_queue.at(m_index), step.progress);
    }
    update(before);
}

void StudyRun::flip()
{
    if (!current())
        return;
    const ShownSide before = shownSide();
    m_flipped = !m_flipped;
    update(before);
}

void StudyRun::shown()
{
    if (m_queue.isEmpty())
        start();
}

QString StudyRun::front() const
{
    const Card *card = current();
    return card ? card->front : QString();
}

QString StudyRun::back() const
{
    const Card *card = current();
    return card ? card->back : QString();
}

void StudyRun::setDrag(QSizeF drag)
{
    if (m_drag == drag)
        return;
    m_drag = drag;
    Q_EMIT dragChanged();
}

const Card *StudyRun::current() const
{
    return m_index < m_queue.size() ? &m_queue.at(m_index) : nullptr;
}

// Before the verdict is applied, so the step holds the progress from before it.
void StudyRun::record(Verdict verdict)
{
    m_history.append(Step{m_store.progress(m_deck, *current()), verdict});
}

void StudyRun::advance()
{
    m_flipped = false;
    ++m_index;
}

void StudyRun::update(const ShownSide &before)
{
    Q_EMIT changed();
    if (shownSide() != before)
        Q_EMIT shownSideChanged();
}
