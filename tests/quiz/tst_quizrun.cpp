#include "ManualGapTimer.h"
#include "QuizBuilder.h"
#include "QuizServices.h"
#include "StudyProgress.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString planetsFront = u"Largest planet?\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth"_s;

// With why left out the field stays unset, and the verdict then has no closing line of
// explanation.
Card lettered(const QString &front, const QString &back, std::optional<QString> why = {})
{
    Card card;
    card.front = front;
    card.back = back;
    card.why = std::move(why);
    return card;
}

// n lettered questions, each with "B" right.
Deck planetsDeck(int questions)
{
    Deck deck{u"planets"_s, u"Planets"_s, {}};
    // The fronts must differ, since a card's box is stored under the deck's id and its front;
    // equal fronts would share one box.
    for (int i = 0; i < questions; ++i)
        deck.cards.append(lettered(u"Q%1\nA. Mars\nB. Jupiter\nC. Venus"_s.arg(i), u"B. Jupiter"_s));
    return deck;
}

} // namespace

class TestQuizRun : public QObject
{
    Q_OBJECT

    struct Fixture : QuizServices
    {
        // The QuizServices base is built first, so services() can be called for the run. The
        // members follow in the order they are declared, not the order written here: timer and
        // deck have to stay above run, which is built from both.
        explicit Fixture(Deck quizDeck = planetsDeck(3), bool readAloud = false)
            : deck(std::move(quizDeck)),
              run(deck, services(), std::unique_ptr<GapTimer>(timer), QRandomGenerator(7))
        {
            // Set before a test calls shown(), so the first question is already read aloud, or
            // not, as asked.
            speaker.setEnabled(readAloud);
        }
        // The run owns the timer through the unique_ptr. This raw pointer lets a test reach it and
        // must not be deleted or used after the run is gone.
        ManualGapTimer *timer = new ManualGapTimer;
        Deck deck;
        QuizRun run;

        // QList::at needs a valid index, so this must not be called for a run without questions.
        const QuizQuestion &question() const { return run.questions().at(run.index()); }
        // With nothing spoken yet the index is -1, for which value() returns an empty string where
        // at() would assert.
        QString lastLine() const { return synthesiser->lines.value(synthesiser->lines.size() - 1); }
        // A failed QVERIFY returns from this helper alone; the test is marked as failed but
        // carries on.
        void setAutoNext(bool on) { QVERIFY(preferences.set(QuizRun::autoNextKey, on)); }
        // Picks the right options of the current question, or the first wrong one.
        void answer(bool right)
        {
            const QuizQuestion &q = question();
            if (right) {
                for (int option : q.correct)
                    run.tapOption(option);
            } else {
                // One wrong tap settles a question with a single answer. Where several are correct
                // it is too few picks, and the check below would do nothing.
                for (int i = 0; i < q.options.size(); ++i) {
                    if (!q.correct.contains(i)) {
                        run.tapOption(i);
                        break;
                    }
                }
            }
            // Needed for questions with several answers. A single answer has already been checked
            // by its tap, and this call must not score it again.
            run.check();
        }
    };

private Q_SLOTS:
    void singleAnswerIsCheckedByTheFirstTap()
    {
        Fixture f;
        f.run.shown();
        QCOMPARE(f.run.questionCount(), 3);
        f.run.tapOption(1);
        QVERIFY(f.run.checked());
        QVERIFY(f.run.right());
        QCOMPARE(f.run.points(), 1);
        QCOMPARE(f.run.answered(), 1);
        f.run.tapOption(0); // checked: nothing
        QCOMPARE(f.run.picked(), QSet<int>{1});
        // The right answer has also moved the card to box 2, and the refused second tap has not
        // changed that.
        QCOMPARE(f.store.box(f.deck, f.question().card), 2);
    }

    void multiAnswerTakesAsManyPicksAsAreCorrect()
    {
        // The back names A, B and D, so exactly three picks are needed; C at index 2 is the wrong
        // option.
        Fixture f(Deck{u"d"_s, u"D"_s, {lettered(u"Q\nA. a\nB. b\nC. c\nD. d"_s, u"A. a\nB. b\nD. d"_s)}});
        f.run.shown();
        for (int option : {0, 1})
            f.run.tapOption(option);
        QVERIFY(!f.run.canCheck());
        f.run.check(); // two of three picked: nothing
        QVERIFY(!f.run.checked());
        f.run.tapOption(2);
        f.run.tapOption(3); // a fourth pick is refused
        QCOMPARE(f.run.picked(), (QSet<int>{0, 1, 2}));
        QVERIFY(f.run.canCheck());
        f.run.tapOption(2); // taken back
        f.run.tapOption(3);
        QCOMPARE(f.run.picked(), (QSet<int>{0, 1, 3}));
        f.run.check();
        QVERIFY(f.run.checked() && f.run.right());
    }

    void wrongMultiAnswerScoresNothing()
    {
        Fixture f(Deck{u"d"_s, u"D"_s, {lettered(planetsFront, u"A. Mars\nC. Venus"_s)}});
        // Puts the card in box 4 beforehand, under the deck's id, a bar and the front. Box 1 at
        // the end is then the effect of the wrong answer and not a starting value.
        QVERIFY(f.preferences.set(StudyProgress::boxesKey, QCborMap{{u"d|"_s + planetsFront, 4}}));
        f.run.shown();
        // A is right and B is wrong. One right pick out of two earns no part of a point.
        f.run.tapOption(0);
        f.run.tapOption(1);
        f.run.check();
        QVERIFY(f.run.checked());
        QVERIFY(!f.run.right());
        QCOMPARE(f.run.points(), 0);
        QCOMPARE(f.run.missedCount(), 1);
        QCOMPARE(f.store.box(f.deck, f.deck.cards[0]), 1);
        QCOMPARE(QuizRun::verdict(f.question(), f.run.picked(), false),
                 u"Wrong.\nYou picked B. Jupiter\nThe answer is A. Mars, and C. Venus"_s);
        // The verdict joins the correct options with ", and " while the answer text puts each on a
        // line of its own.
        QCOMPARE(f.run.answerText(), u"Answer: A. Mars\nC. Venus"_s);
        // B is the one wrong pick; C, correct but not picked, does not count as one.
        QCOMPARE(f.run.wrongPicks().size(), 1);
    }

    void verdict_data()
    {
        QTest::addColumn<Card>("card");
        QTest::addColumn<QSet<int>>("picked");
        QTest::addColumn<QString>("verdict");

        Card withExplanations = lettered(planetsFront, u"B. Jupiter"_s, u"It is a gas giant."_s);
        // The keys are option letters. The row that picks C finds no entry, and its verdict goes
        // straight from the pick to the answer without an empty line.
        withExplanations.whyNot = QMap<QString, QString>{{u"A"_s, u"Mars is small."_s}};
        QTest::newRow("wrong, with whyNot and why")
            << withExplanations << QSet<int>{0}
            << u"Wrong.\nYou picked A. Mars\nMars is small.\nThe answer is B. Jupiter\nIt is a gas giant."_s;
        QTest::newRow("wrong, no explanation for that letter")
            << withExplanations << QSet<int>{2}
            << u"Wrong.\nYou picked C. Venus\nThe answer is B. Jupiter\nIt is a gas giant."_s;
        QTest::newRow("right with two correct") << lettered(planetsFront, u"A. Mars\nC. Venus"_s)
                                                << QSet<int>{0, 2} << u"Correct. A. Mars, and C. Venus"_s;
    }
    void verdict()
    {
        QFETCH(Card, card);
        QFETCH(QSet<int>, picked);
        QFETCH(QString, verdict);
        const std::optional<QuizQuestion> question = QuizBuilder::lettered(card);
        QVERIFY(question);
        // Right means that the two sets are equal, so neither the order of the picks nor that of
        // the correct options matters.
        QCOMPARE(QuizRun::verdict(*question, picked, picked == question->correct), verdict);
    }

    void readsTheQuestionAndTheVerdict()
    {
        Fixture f(Deck{u"d"_s, u"D"_s, {lettered(planetsFront, u"B. Jupiter"_s)}}, true);
        f.run.shown();
        // Line breaks become short pauses in speech.
        const QString question = u"Largest planet?, A. Mars, B. Jupiter, C. Venus, D. Earth"_s;
        QCOMPARE(f.lastLine(), question);
        f.run.tapOption(0);
        // The tap alone checks a question with one answer, so the verdict is spoken without a call
        // to check().
        QCOMPARE(f.lastLine(), u"Wrong., You picked A. Mars, The answer is B. Jupiter"_s);
        f.run.toggleReadAloud(); // off: silence
        QVERIFY(!f.speaker.speaking());
        f.run.toggleReadAloud(); // on again: read from the start, although checked
        QCOMPARE(f.lastLine(), question);
    }

    void autoNextWithoutReadAloudWaitsThenMovesOnOnce()
    {
        Fixture f;
        f.setAutoNext(true);
        f.run.shown();
        f.answer(true);
        // No verdict is spoken, so the pause before the next question comes from the timer.
        QCOMPARE(f.timer->pendingWait, std::optional(1500ms));
        // The user moves on first: the pending step then does nothing.
        f.run.checkOrAdvance();
        QCOMPARE(f.run.index(), 1);
        // The wait began on question 0 and runs out on question 1. If it still counted, the index
        // would become 2.
        f.timer->elapse();
        QCOMPARE(f.run.index(), 1);

        f.answer(true);
        f.timer->elapse();
        QCOMPARE(f.run.index(), 2);
        f.answer(false); // a wrong answer never moves on by itself
        QVERIFY(!f.timer->pendingWait);
    }

    void closedRunDoesNothingMore_data()
    {
        QTest::addColumn<bool>("readAloud");
        QTest::newRow("waiting for the verdict's end") << true;
        QTest::newRow("waiting out the delay") << false;
    }
    // Closed after a right answer with auto-next on: neither the end of the verdict nor the delay
    // moves it on, and it stops no speech it did not start.
    void closedRunDoesNothingMore()
    {
        QFETCH(bool, readAloud);
        Fixture f(planetsDeck(3), readAloud);
        f.setAutoNext(true);
        f.run.shown();
        f.answer(true);
        f.run.closed();
        // The read-aloud row never asked for a wait, and in the other row closing has withdrawn
        // it.
        QVERIFY(!f.timer->pendingWait);
        QVERIFY(!f.run.askBox());
        f.speaker.speak(u"Another screen speaks"_s);
        // Both records are taken after the other screen has begun to speak, so a later difference
        // can only come from the closed run.
        const QStringList said = f.synthesiser->lines;
        const int stops = f.synthesiser->stops;
        f.timer->elapse();
        f.synthesiser->finishCurrent();
        // A step posted to the event loop would take effect here, so the checks below would miss
        // it without this line.
        QCoreApplication::processEvents();
        QCOMPARE(f.run.index(), 0);
        QCOMPARE(f.synthesiser->lines, said);
        QCOMPARE(f.synthesiser->stops, stops);
    }

    void autoNextWithReadAloudWaitsForTheVerdict()
    {
        Fixture f(planetsDeck(3), true);
        f.setAutoNext(true);
        f.run.shown();
        f.answer(true);
        QVERIFY(!f.timer->pendingWait);
        // speak turns speaking off and on again for the verdict: that is not an end.
        QCoreApplication::processEvents();
        QCOMPARE(f.run.index(), 0);
        // Ends the verdict by hand. The step may arrive through the event loop, so the next line
        // keeps processing events until the index changes.
        f.synthesiser->finishCurrent();
        QTRY_COMPARE(f.run.index(), 1);

        // An open tutor box holds the question.
        f.answer(true);
        f.run.setAskOpen(true);
        f.synthesiser->finishCurrent();
        QCoreApplication::processEvents();
        QCOMPARE(f.run.index(), 1);

        // Read-aloud switched off during the verdict: speech stops, nothing moves on.
        f.run.advance();
        f.answer(true);
        // Speech stops here just as it does at a verdict's end, and the run has to tell the two
        // apart: it must neither move on nor fall back to the timer.
        f.run.toggleReadAloud();
        QCoreApplication::processEvents();
        QCOMPARE(f.run.index(), 2);
        QVERIFY(!f.timer->pendingWait);
    }

    void summary_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("metTarget");
        // 11 / 13 is 84.6 %, which is shown as 85 and still misses the target, so metTarget must
        // judge the exact share and not the rounded percent. 17 / 20 is exactly 85 % and meets it.
        QTest::newRow("11 of 13: 85 but below") << 13 << 11 << 85 << false;
        QTest::newRow("17 of 20: on target") << 20 << 17 << 85 << true;
        // 1 / 8 is 12.5 %, which rounds up to 13.
        QTest::newRow("1 of 8 rounds half up") << 8 << 1 << 13 << false;
        QTest::newRow("0 of 5") << 5 << 0 << 0 << false;
        QTest::newRow("5 of 5") << 5 << 5 << 100 << true;
    }
    void summary()
    {
        QFETCH(int, questions);
        QFETCH(int, right);
        QFETCH(int, percent);
        QFETCH(bool, metTarget);
        Fixture f(planetsDeck(questions));
        f.run.shown();
        for (int i = 0; i < questions; ++i) {
            // The first questions are answered right and the rest wrong, which gives the number of
            // right answers the row asks for.
            f.answer(i < right);
            f.run.advance();
        }
        QVERIFY(f.run.finished());
        QCOMPARE(f.run.percent(), percent);
        QCOMPARE(f.run.metTarget(), metTarget);
        QCOMPARE(f.run.missedCount(), questions - right);
    }

    void retryMissedAsksTheSameQuestionsAgain()
    {
        Fixture f(planetsDeck(6));
        f.run.shown();
        QList<QuizQuestion> missed;
        for (int i = 0; i < 6; ++i) {
            // Places 1, 3 and 5 are missed. The question is noted before it is answered, while it
            // is still the current one.
            if (i % 2)
                missed.append(f.question());
            f.answer(i % 2 == 0);
            f.run.advance();
        }
        f.run.retryMissed();
        QCOMPARE(f.run.questionCount(), 3);
        QCOMPARE(f.run.points(), 0);
        QCOMPARE(f.run.missedCount(), 0);
        // Taking the missed questions out of a copy compares the two lists without regard to
        // order: each must be found, and nothing may be left over.
        QList<QuizQuestion> again = f.run.questions();
        for (const QuizQuestion &question : missed)
            QVERIFY(again.removeOne(question));
        QVERIFY(again.isEmpty());
        f.answer(true);
        QCOMPARE(f.store.box(f.deck, f.question().card), 2); // graded again: 1 after the miss, now 2
    }

    void orderedPutsTheWeakestFirst()
    {
        Deck deck = planetsDeck(6);
        Fixture f(deck);
        QCborMap boxes;
        // 5 - i % 3 gives the boxes 5, 4, 3, 5, 4, 3, so three boxes hold two cards each and 2 * 2
        // * 2 = 8 orders are valid.
        for (int i = 0; i < 6; ++i)
            boxes.insert(u"planets|"_s + deck.cards[i].front.toString(), 5 - i % 3);
        // The run already exists when the boxes are written, so ordered() has to look them up at
        // the time of the call.
        QVERIFY(f.preferences.set(StudyProgress::boxesKey, boxes));
        QSet<QStringList> orders;
        for (int attempt = 0; attempt < 20; ++attempt) {
            QList<qint64> seen;
            QStringList fronts;
            for (const QuizQuestion &question : f.run.ordered()) {
                seen.append(f.store.box(deck, question.card));
                fronts.append(question.card.front.toString());
            }
            // Equal neighbours pass, so this checks the boxes from low to high and leaves the
            // order within a box open.
            QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
            orders.insert(fronts);
        }
        QVERIFY(orders.size() > 1); // ties in random order
    }

    void deckWithoutQuestionsIsEmptyAndSilent()
    {
        // Three cards, but no back has any text once trimmed, so there is neither an answer nor a
        // pool to borrow from.
        Deck deck{
            u"d"_s, u"D"_s, {lettered(u"a"_s, u""_s), lettered(u"b"_s, u" "_s), lettered(u"c"_s, u""_s)}};
        Fixture f(deck, true);
        f.run.shown();
        QCOMPARE(f.run.questionCount(), 0);
        // A run without questions must not pass for one that was played to its end.
        QVERIFY(!f.run.finished());
        QVERIFY(f.synthesiser->lines.isEmpty());
    }

    void optionTilesCarryTheirStatus()
    {
        Fixture f(Deck{u"d"_s, u"D"_s, {lettered(planetsFront, u"A. Mars\nC. Venus"_s)}});
        // Attached before shown(), so it watches the model from the first fill to the last reset
        // and reports broken row or signal rules as test failures.
        QAbstractItemModelTester tester(f.run.optionModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.run.shown();
        QCOMPARE(f.run.optionModel()->rowCount(), 4);
        f.run.tapOption(1);
        // Reads the options afresh on each call, because checking the question changes the icons.
        auto status = [&](int i) { return f.run.options().at(i).toMap().value(u"status"_s).toString(); };
        QCOMPARE(status(1), u"circle.inset.filled"_s);
        QCOMPARE(status(0), QString());
        f.run.tapOption(3);
        f.run.check();
        QCOMPARE(status(0), u"checkmark.circle"_s); // correct, not picked
        // Picked and wrong; before the check the same option showed the neutral filled circle.
        QCOMPARE(status(1), u"xmark.circle"_s);
        QCOMPARE(status(2), u"checkmark.circle"_s);
        QCOMPARE(f.run.options().at(3).toMap().value(u"key"_s).toString(), u"d"_s);
        QVERIFY(f.run.handleKey(Qt::Key_A, u"a"_s)); // checked: the key is taken, the tap does nothing
        QCOMPARE(f.run.picked(), (QSet<int>{1, 3}));
        // The model that views use must give the same icon as the options() list.
        const QModelIndex first = f.run.optionModel()->index(0);
        QCOMPARE(first.data(QuizOptionModel::StatusRole).toString(), u"checkmark.circle"_s);
        // This was the only question, so no options are left to show.
        f.run.advance();
        QCOMPARE(f.run.optionModel()->rowCount(), 0);
    }
};

// The steps that follow a verdict need an event loop, which the QCoreApplication created here
// provides without a GUI.
QTEST_GUILESS_MAIN(TestQuizRun)
#include "tst_quizrun.moc"
