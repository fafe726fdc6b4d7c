/*
 * Runs a study session as an index moving over a sorted queue, with one history step for each card
 * passed. Methods that change the shown card or side take a snapshot first and end in update,
 * which tells the screen and, through shownSideChanged, the speech. A swipe goes through dragTo
 * and release to fly, which only marks the verdict; the grade is applied when finishFly is called,
 * by the screen or by closed.
 */
#include "StudyRun.h"

#include "CardSpeaker.h"
#include "CardSwipe.h"
#include "ProgressStore.h"

StudyRun::StudyRun(Deck deck, ProgressStore &progress, CardSpeaker &speaker, QObject *parent)
    : QObject(parent), m_deck(std::move(deck)), m_progress(progress), m_speaker(speaker)
{
    // The run listens to itself, so moving, flipping and undoing need no speech calls of their
    // own.
    connect(this, &StudyRun::shownSideChanged, this, &StudyRun::readCurrent);
}

void StudyRun::start()
{
    const ShownSide before = shownSide();
    m_queue = StudyProgress::sortedByBox(m_deck, m_progress.boxes());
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
    // Recording comes before the store is changed, or undo would restore the progress from after
    // the grade. The card pointer leads into m_queue, which must not change until the store call
    // is done.
    record(got ? Verdict::Got : Verdict::Missed);
    // A failure to save shows on the screen through the store.
    std::ignore = m_progress.grade(m_deck, *card, got);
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
    Q_EMIT skipped();
    update(before);
}

void StudyRun::fly(Verdict verdict)
{
    // Skipped is refused because finishFly would grade anything but Got as missed.
    if (m_flyingOff || !current() || verdict == Verdict::Skipped)
        return;
    m_flyingOff = true;
    m_flying = verdict;
    // The flag is announced before the animation starts, so the screen already sees flyingOff when
    // flyStarted arrives.
    Q_EMIT changed();
    const qreal across = verdict == Verdict::Got ? flyDistance : -flyDistance;
    // The drop adds to the height the card was dragged to: from -10 it ends at 30.
    Q_EMIT flyStarted(QSizeF(across, m_drag.height() + flyDrop));
}

void StudyRun::finishFly()
{
    if (!m_flyingOff)
        return;
    // The flag stays set while grading and resetting the drag, so a fly, skip or drag request made
    // in answer to those signals is still dropped.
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
    // Each recorded step is followed by one advance, so after stepping back m_index names the card
    // this step belongs to.
    --m_index;
    m_flipped = false;
    if (step.verdict != Verdict::Skipped) {
        --(step.verdict == Verdict::Got ? m_gotCount : m_missedCount);
        // Written directly, not as a grade: the sync hooks and "lastDeck" stay as they are.
        std::ignore = m_progress.restore(m_deck, m_queue.at(m_index), step.progress);
    }
    update(before);
}

void StudyRun::flip()
{
    if (!current())
        return;
    const ShownSide before = shownSide();
    m_flipped = !m_flipped;
    Q_EMIT turned();
    update(before);
}

void StudyRun::shown()
{
    if (m_queue.isEmpty())
        start();
    // On a first showing the index and flip keep their initial values, so start announces no new
    // side and the reading has to be asked for here.
    readCurrent();
}

void StudyRun::closed()
{
    // Set before finishFly, whose grading moves to the next card and would otherwise have it read
    // aloud.
    m_closed = true;
    // The verdict was given; only its animation is cut short.
    finishFly();
    m_speaker.stop();
}

void StudyRun::dragTo(QPointF start, QPointF position)
{
    if (!m_flyingOff && current())
        setDrag(CardSwipe::follow(start, position - start, m_drag));
}

void StudyRun::release(qreal velocity)
{
    if (m_flyingOff)
        return;
    // The drag's width is the full horizontal translation, since follow scales only the height, so
    // it can serve as the start of the prediction.
    switch (CardSwipe::release(m_drag, CardSwipe::predictedEnd(m_drag.width(), velocity))) {
    case CardSwipe::Outcome::Ignored:
        return;
    case CardSwipe::Outcome::SpringBack:
        Q_EMIT springBack();
        return;
    case CardSwipe::Outcome::Got:
        fly(Verdict::Got);
        return;
    case CardSwipe::Outcome::Missed:
        fly(Verdict::Missed);
        return;
    }
}

bool StudyRun::handleKey(int key)
{
    const bool ours = key == Qt::Key_Space || key == Qt::Key_Up || key == Qt::Key_Down ||
                      key == Qt::Key_Left || key == Qt::Key_Right;
    // Refused keys return before anything changes, so the caller may pass them on.
    if (!ours || !current() || m_flyingOff)
        return false;
    if (key == Qt::Key_Down)
        skip();
    else if (key == Qt::Key_Left)
        fly(Verdict::Missed);
    else if (key == Qt::Key_Right)
        fly(Verdict::Got);
    else
        flip();
    return true;
}

void StudyRun::toggleReadAloud()
{
    m_speaker.setEnabled(!m_speaker.enabled());
    if (m_speaker.enabled())
        readCurrent();
}

void StudyRun::readCardAloud()
{
    if (m_speaker.speaking())
        m_speaker.stop();
    else
        speakShown();
}

QString StudyRun::front() const
{
    const Card *card = current();
    return card ? card->front.toString() : QString();
}

CardSide StudyRun::currentSide() const
{
    const Card *card = current();
    return card ? CardSide::of(*card, m_flipped) : CardSide{};
}

CardSide StudyRun::behindSide() const
{
    // The card behind is always shown by its front, whichever way the current one is turned.
    return hasBehind() ? CardSide::of(m_queue.at(m_index + 1), false) : CardSide{};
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
    // Dereferences the current card without a test, so callers must first make sure there is one.
    m_history.append(Step{m_progress.progress(m_deck, *current()), verdict});
}

void StudyRun::advance()
{
    m_flipped = false;
    ++m_index;
}

// Reaching the end, or read-aloud off, stops what is being read.
void StudyRun::readCurrent()
{
    if (m_closed)
        return;
    if (m_speaker.enabled() && current())
        speakShown();
    else
        m_speaker.stop();
}

void StudyRun::speakShown()
{
    // Does not ask whether read-aloud is on, which lets the card's own button read a single side.
    if (const Card *card = current(); card && !m_closed)
        m_speaker.speak((m_flipped ? card->back : card->front).toString());
}

// The caller takes the snapshot before its first change. Counter changes alone send only changed;
// a different index or flip also sends shownSideChanged, and with it the speech.
void StudyRun::update(const ShownSide &before)
{
    Q_EMIT changed();
    if (shownSide() != before)
        Q_EMIT shownSideChanged();
}
