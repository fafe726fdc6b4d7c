/*
 * Walks a learner through a list of multiple-choice questions and keeps the score. Once start has
 * filled the list, each question goes from picks to check, which grades the card and creates the
 * tutor box, and then to advance, until the index passes the last question. The getters compute
 * from the index, the picks and the checked flag, so a change to these must be followed by the
 * changed signal, which also refreshes the option model. Auto-next is triggered by the pause when
 * read-aloud is off and by the end of speech when it is on; both go through autoAdvanceIfRight.
 */
#include "QuizRun.h"

#include "AskBox.h"
#include "CardSpeaker.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "QuizBuilder.h"

#include <QTimer>
#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// QSet has no fixed order, so wrong picks are sorted to be spoken and listed as the options are
// shown.
QList<int> sorted(const QSet<int> &indices)
{
    QList<int> list(indices.cbegin(), indices.cend());
    std::sort(list.begin(), list.end());
    return list;
}

// The key that picks an option: its letter for a lettered question, else its number from 1.
QString optionKey(const QuizQuestion &question, int option)
{
    // Lower case, because handleKey lowers the typed text before comparing: "B" gives "b", while
    // the third borrowed option gives "3".
    return question.letters.isEmpty() ? QString::number(option + 1) : question.letters.at(option).toLower();
}

// The card's explanation for a wrongly picked lettered option, if it has one.
QString whyNotFor(const QuizQuestion &question, int option)
{
    // Borrowed questions have no letters, so every option of theirs stops here before the lookup.
    if (option >= question.letters.size() || !question.card.whyNot)
        return {};
    return question.card.whyNot->value(question.letters.at(option));
}

} // namespace

QuizRun::QuizRun(Deck deck, const Services &services, std::unique_ptr<GapTimer> autoNextTimer,
                 QRandomGenerator random, QObject *parent)
    : QObject(parent), m_deck(std::move(deck)), m_progress(services.progress), m_speaker(services.speaker),
      m_preferences(services.preferences), m_http(services.http), m_tutorEndpoint(services.tutorEndpoint),
      m_autoNextTimer(std::move(autoNextTimer)), m_random(random)
{
    connect(&m_speaker, &CardSpeaker::speakingChanged, this, &QuizRun::speakingChanged);
    connect(&m_speaker, &CardSpeaker::enabledChanged, this, &QuizRun::changed);
    // A new list each time is cheap: at most eight options.
    connect(this, &QuizRun::changed, this, [this] { m_optionModel.show(m_index, options()); });
}

// Defined here, where AskBox is a complete type, as deleting through its unique_ptr requires.
QuizRun::~QuizRun() = default;

QList<QuizQuestion> QuizRun::ordered()
{
    return byBox(QuizBuilder::questions(m_deck, m_random));
}

QList<QuizQuestion> QuizRun::byBox(const QList<QuizQuestion> &questions)
{
    QList<Card> cards;
    cards.reserve(questions.size());
    for (const QuizQuestion &question : questions)
        cards.append(question.card);
    // The boxes must stay parallel to `questions`: the positions that orderByBox returns are used
    // to index it.
    const QList<qint64> boxes = m_progress.boxes().boxesOf(m_deck.id, cards);
    QList<QuizQuestion> order;
    order.reserve(questions.size());
    for (qsizetype i : StudyProgress::orderByBox(boxes, m_random))
        order.append(questions[i]);
    return order;
}

void QuizRun::start(QList<QuizQuestion> questions)
{
    m_questions = std::move(questions);
    m_index = 0;
    m_picked.clear();
    m_checked = false;
    m_points = 0;
    m_missed.clear();
    // Comes after the resets because it emits the changed signal that announces them.
    dropAskBox();
    readCurrent();
}

void QuizRun::readCurrent()
{
    const QuizQuestion *question = current();
    if (!m_speaker.enabled() || !question) {
        // Also reached with no current question, so moving past the last one silences what was
        // still being read.
        m_speaker.stop();
        return;
    }
    m_speaker.speak(questionText(*question));
}

QString QuizRun::questionText(const QuizQuestion &question)
{
    QStringList lines{question.prompt};
    for (int i = 0; i < question.options.size(); ++i)
        lines.append(QuizBuilder::label(question, i));
    return lines.join(u'\n');
}

bool QuizRun::tapOption(int option)
{
    const QuizQuestion *question = current();
    if (m_checked || !question || option < 0 || option >= question->options.size())
        return false;
    // A second tap takes a pick back.
    if (m_picked.remove(option)) {
        Q_EMIT changed();
        return true;
    }
    // With one right answer the tap itself decides: the single pick meets the count check asks
    // for, so no separate confirmation is needed.
    if (question->correct.size() == 1) {
        m_picked = {option};
        Q_EMIT changed();
        check();
        return true;
    }
    // With two right answers a third pick is ignored until one is taken back, yet the tap still
    // returns true because the question is open.
    if (m_picked.size() < question->correct.size()) {
        m_picked.insert(option);
        Q_EMIT changed();
    }
    return true;
}

void QuizRun::check()
{
    const QuizQuestion *question = current();
    // The checked test keeps a repeated call from grading the card and counting the point twice.
    if (m_checked || !question || m_picked.size() != question->correct.size())
        return;
    m_checked = true;
    const bool isRight = right();
    if (isRight)
        ++m_points;
    else
        m_missed.append(*question);
    // A failure to save shows on the screen through the store.
    std::ignore = m_progress.grade(m_deck, question->card, isRight);
    // The box holds its own copies of the question and picks, so clearing the picks in advance
    // does not alter them.
    m_askBox = std::make_unique<AskBox>(*this, *question, m_picked, m_http, m_tutorEndpoint, m_speaker);
    Q_EMIT changed();

    if (m_speaker.enabled()) {
        // Auto-next waits for the end of the verdict instead.
        m_speaker.speak(verdict(*question, m_picked, isRight));
        return;
    }
    if (isRight && autoNext()) {
        // The learner may move on during the pause: if it began at index 4 and the index is now 5,
        // firing does nothing. The other conditions are tested again on firing, as the tutor box
        // may have opened or auto-next been switched off.
        m_autoNextTimer->start(autoNextDelay, [this, remembered = m_index] {
            if (m_index == remembered)
                autoAdvanceIfRight();
        });
    }
}

void QuizRun::advance()
{
    // The index stops at the question count, which is the finished state, so answered never
    // exceeds the count.
    if (m_index >= m_questions.size())
        return;
    ++m_index;
    m_picked.clear();
    m_checked = false;
    m_askOpen = false;
    dropAskBox();
    readCurrent();
}

void QuizRun::autoAdvanceIfRight()
{
    // Speech can also end after the question is read, before any check; the checked test keeps
    // that from skipping it. A wrong answer or an open tutor box waits for the learner.
    if (autoNext() && !m_askOpen && m_checked && current() && right())
        advance();
}

void QuizRun::checkOrAdvance()
{
    if (m_checked)
        advance();
    else
        check();
}

bool QuizRun::handleKey(int key, const QString &text)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!m_askOpen && canCheck())
            checkOrAdvance();
        // Return is claimed even when it does nothing, such as with too few picks or the tutor box
        // open.
        return true;
    }
    const QuizQuestion *question = current();
    if (!question || text.size() != 1)
        return false;
    // Caps Lock gives the capital without a modifier.
    const QString typed = text.toLower();
    for (int i = 0; i < question->options.size(); ++i) {
        if (optionKey(*question, i) == typed) {
            // The key counts as handled even if the tap is refused because the question is already
            // checked.
            tapOption(i);
            return true;
        }
    }
    return false;
}

void QuizRun::toggleAutoNext()
{
    // A write that fails leaves the stored switch, and so the one shown, as it was.
    std::ignore = m_preferences.set(autoNextKey, !autoNext());
    Q_EMIT changed();
}

void QuizRun::toggleReadAloud()
{
    m_speaker.setEnabled(!m_speaker.enabled());
    if (m_speaker.enabled())
        readCurrent();
}

void QuizRun::retryMissed()
{
    // byBox builds a separate list, so start can clear m_missed without losing the questions to
    // retry.
    start(byBox(m_missed));
}

void QuizRun::newTest()
{
    start(ordered());
}

void QuizRun::shown()
{
    // Showing the screen again keeps a quiz that already has questions.
    if (m_questions.isEmpty())
        start(ordered());
}

void QuizRun::closed()
{
    m_closed = true;
    m_autoNextTimer->cancel();
    // Disconnected before the stop below, so that the speaker's last signals do not reach this
    // run. A settle already queued is caught by m_closed.
    disconnect(&m_speaker, nullptr, this, nullptr);
    dropAskBox();
    m_speaker.stop();
}

// CardSpeaker turns `speaking` off and on again inside one speak: only the value the event loop
// settles on counts.
void QuizRun::speakingChanged()
{
    Q_EMIT changed();
    // Only the first flip queues a check; later ones before it runs share it. An off and on within
    // one speak thus finds the speaker speaking and does not advance.
    if (std::exchange(m_settleQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_settleQueued = false;
        if (m_closed)
            return;
        if (!m_speaker.speaking() && m_speaker.enabled())
            autoAdvanceIfRight();
    });
}

QString QuizRun::verdict(const QuizQuestion &question, const QSet<int> &picked, bool right)
{
    const QString answer = QuizBuilder::labels(question, question.correct).join(u", and "_s);
    QStringList lines;
    if (right) {
        lines.append(u"Correct. "_s + answer);
    } else {
        lines.append(u"Wrong."_s);
        for (int option : sorted(picked)) {
            // With picks 0 and 2 and right answers 2 and 3, only option 0 is named as wrong.
            if (question.correct.contains(option))
                continue;
            lines.append(u"You picked "_s + QuizBuilder::label(question, option));
            if (const QString whyNot = whyNotFor(question, option); !whyNot.isNull())
                lines.append(whyNot);
        }
        lines.append(u"The answer is "_s + answer);
    }
    if (question.card.why)
        lines.append(question.card.why->toString());
    return lines.join(u'\n');
}

// Announced gone before it is deleted, so the screen lets go of it first.
void QuizRun::dropAskBox()
{
    // The member is already null when the signal goes out, so askBox gives the screen null while
    // the old object still exists. The signal is sent even without a box, which start and advance
    // rely on.
    std::unique_ptr<AskBox> old = std::move(m_askBox);
    Q_EMIT changed();
    if (old)
        old.release()->deleteLater();
}

const QuizQuestion *QuizRun::current() const
{
    // Null before the start and after the last question. The pointer refers into m_questions, so
    // it must not be kept across a start.
    return m_index < m_questions.size() ? &m_questions.at(m_index) : nullptr;
}

bool QuizRun::right() const
{
    const QuizQuestion *question = current();
    // The sets must match exactly; a partly right choice earns no point.
    return question && m_picked == question->correct;
}

bool QuizRun::canCheck() const
{
    const QuizQuestion *question = current();
    // Stays true after the check, because the same button then moves on.
    return question && (m_checked || m_picked.size() == question->correct.size());
}

QString QuizRun::prompt() const
{
    const QuizQuestion *question = current();
    return question ? question->prompt : QString();
}

int QuizRun::correctCount() const
{
    const QuizQuestion *question = current();
    return question ? int(question->correct.size()) : 0;
}

QVariantList QuizRun::options() const
{
    const QuizQuestion *question = current();
    if (!question)
        return {};
    QVariantList result;
    for (int i = 0; i < question->options.size(); ++i) {
        const bool isPicked = m_picked.contains(i);
        const bool isCorrect = question->correct.contains(i);
        QString status;
        // After the check every right option is marked, picked or not, so a missed answer shows
        // too.
        if (m_checked && isCorrect)
            status = u"checkmark.circle"_s;
        else if (m_checked && isPicked)
            status = u"xmark.circle"_s;
        else if (!m_checked && isPicked)
            status = u"circle.inset.filled"_s;
        result.append(QVariantMap{
            {u"label"_s, QuizBuilder::label(*question, i)},
            {u"picked"_s, isPicked},
            {u"status"_s, status},
            {u"key"_s, optionKey(*question, i)},
            {u"palette"_s, i % 8},
        });
    }
    return result;
}

QVariantList QuizRun::wrongPicks() const
{
    const QuizQuestion *question = current();
    if (!question || !m_checked)
        return {};
    QVariantList result;
    for (int option : sorted(m_picked)) {
        if (!question->correct.contains(option))
            result.append(QVariantMap{{u"label"_s, QuizBuilder::label(*question, option)},
                                      {u"whyNot"_s, whyNotFor(*question, option)}});
    }
    return result;
}

QString QuizRun::answerText() const
{
    const QuizQuestion *question = current();
    if (!question || !m_checked)
        return {};
    const QString answer = QuizBuilder::labels(*question, question->correct).join(u'\n');
    return right() ? answer : u"Answer: "_s + answer;
}

QString QuizRun::why() const
{
    const QuizQuestion *question = current();
    return question && question->card.why ? question->card.why->toString() : QString();
}

QString QuizRun::keyDoubt() const
{
    const QuizQuestion *question = current();
    return question && question->card.keyDoubt ? question->card.keyDoubt->toString() : QString();
}

int QuizRun::percent() const
{
    const qsizetype count = m_questions.size();
    // Adding half the divisor rounds in whole numbers: 1 of 8 gives (200 + 8) / 16 = 13. An empty
    // list gives 0 instead of dividing by zero.
    return count ? int((200 * qsizetype(m_points) + count) / (2 * count)) : 0;
}

bool QuizRun::metTarget() const
{
    // For 11 of 13, 1100 is less than 1105, so the target is missed although percent shows 85.
    return qsizetype(m_points) * 100 >= m_questions.size() * targetPercent;
}

bool QuizRun::autoNext() const
{
    const QCborValue stored = m_preferences.value(autoNextKey);
    // A missing or non-boolean stored value counts as off.
    return stored.isBool() && stored.toBool();
}

bool QuizRun::readAloud() const
{
    return m_speaker.enabled();
}

void QuizRun::setAskOpen(bool open)
{
    if (m_askOpen == open)
        return;
    m_askOpen = open;
    Q_EMIT changed();
}
