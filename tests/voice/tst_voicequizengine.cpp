/*
 * Drives the voice quiz engine step by step with a synthesiser that records its lines and a gap
 * timer that waits for the test, so no real time passes. A card goes through question, gap of 4
 * seconds, answer and gap of 1.5 seconds: the end of a line starts a gap, and the end of a gap
 * starts the next line. The tests end both by hand, then look at what was said, what is pending
 * and what is shown as playing. Cards in the same box come in random order, so expected texts are
 * often read from the engine's queue.
 */
#include "ManualGapTimer.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "RecordingSynthesiser.h"
#include "StudyProgress.h"
#include "VoiceQuizEngine.h"

#include <QCborMap>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The deck id stays "planets" whatever the name, so box keys such as "planets|Q1" fit each deck
// made here.
Deck deckOf(int cards, const QString &name = u"Planets"_s)
{
    Deck deck{u"planets"_s, name, {}};
    for (int i = 1; i <= cards; ++i)
        deck.cards.append(Card{u"Q%1"_s.arg(i), u"A%1"_s.arg(i)});
    return deck;
}

QStringList fronts(const QList<Card> &cards)
{
    QStringList result;
    for (const Card &card : cards)
        result.append(card.front.toString());
    return result;
}

} // namespace

class TestVoiceQuizEngine : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Hands both fakes over to the engine as their owner; the raw pointers are kept only for
        // the tests to reach them. They have to be declared before the engine, or they would not
        // be set yet when it is built.
        explicit Fixture(quint32 seed = 1)
            : engine(progress, std::unique_ptr<Synthesiser>(synthesiser), std::unique_ptr<GapTimer>(gaps),
                     QRandomGenerator(seed))
        {}
        QTemporaryDir folder;
        Preferences preferences{folder.path()};
        ProgressStore progress{preferences};
        RecordingSynthesiser *synthesiser = new RecordingSynthesiser;
        ManualGapTimer *gaps = new ManualGapTimer;
        VoiceQuizEngine engine;

        // Gives an empty text when nothing was said: index -1 is out of range, and QList::value
        // then returns a default.
        QString lastLine() const { return synthesiser->lines.value(synthesiser->lines.size() - 1); }
        QString title() const { return engine.nowPlaying() ? engine.nowPlaying()->title : QString(); }
        // The current line ends and its gap passes.
        void lineAndGap()
        {
            synthesiser->finishCurrent();
            gaps->elapse();
        }
    };

private Q_SLOTS:
    void ordersByBoxThenAtRandom()
    {
        const Deck deck{
            u"d"_s, u"D"_s, {{u"A"_s, {}}, {u"B"_s, {}}, {u"C"_s, {}}, {u"N1"_s, {}}, {u"N2"_s, {}}}};
        const BoxIndex boxes =
            BoxIndex::fromCbor(QCborMap{{u"d|A"_s, 3}, {u"d|B"_s, 1}, {u"d|C"_s, 2}}.toCborValue().toCbor());
        QSet<QString> boxOneOrders;
        QRandomGenerator random(7);
        for (int i = 0; i < 50; ++i) {
            const QStringList order = fronts(StudyProgress::cardsByBox(deck, boxes, random));
            // The first three places belong to box 1, so C from box 2 and A from box 3 have to
            // follow in that order.
            QCOMPARE(order.mid(3), (QStringList{u"C"_s, u"A"_s}));
            boxOneOrders.insert(order.mid(0, 3).join(u' '));
        }
        // B and the two cards never graded share box 1 in every order of the three.
        QCOMPARE(boxOneOrders.size(), 6);
    }

    void pacesQuestionGapAnswerGapNextCard()
    {
        Fixture f;
        f.engine.start(deckOf(20));
        QVERIFY(f.engine.isRunning());
        QCOMPARE(f.synthesiser->lines.size(), 1);
        const Card first = f.engine.queue().at(0);
        QCOMPARE(f.lastLine(), first.front);
        QCOMPARE(*f.engine.nowPlaying(),
                 (NowPlaying{u"Card 1 of 20"_s, u"Planets"_s, u"planets|"_s + first.front.toString()}));

        // The gap is counted from the end of the line, so nothing may be pending while the
        // question is still being said.
        QVERIFY(!f.gaps->pendingWait);
        f.synthesiser->finishCurrent();
        QCOMPARE(f.gaps->pendingWait, std::optional(4000ms));
        f.gaps->elapse();
        QCOMPARE(f.lastLine(), u"The answer is: "_s + first.back.toString());
        QCOMPARE(f.title(), u"Card 1 of 20"_s);

        f.synthesiser->finishCurrent();
        QCOMPARE(f.gaps->pendingWait, std::optional(1500ms));
        f.gaps->elapse();
        QCOMPARE(f.lastLine(), f.engine.queue().at(1).front);
        QCOMPARE(f.title(), u"Card 2 of 20"_s);
    }

    // The quiz says its introduction, then the first card as if after an answer; the remote acts
    // on the introduction without skipping or losing the first card.
    void introductionComesBeforeTheFirstCard_data()
    {
        QTest::addColumn<QString>("during"); // what happens while the introduction is said
        QTest::addColumn<bool>("firstCard"); // the first card's question follows
        QTest::newRow("nothing") << u"nothing"_s << true;
        QTest::newRow("next") << u"next"_s << true;
        QTest::newRow("pause, then play") << u"pause"_s << true;
        QTest::newRow("stop") << u"stop"_s << false;
    }
    void introductionComesBeforeTheFirstCard()
    {
        QFETCH(QString, during);
        QFETCH(bool, firstCard);
        Fixture f;
        const QString introduction = u"Starting Planets."_s;
        f.engine.start(deckOf(3), introduction);
        QCOMPARE(f.synthesiser->lines, QStringList{introduction});
        QCOMPARE(f.title(), u"Card 1 of 3"_s);
        if (during == u"nothing"_s) {
            f.synthesiser->finishCurrent();
            QCOMPARE(f.gaps->pendingWait, std::optional(1500ms));
            f.gaps->elapse();
        } else if (during == u"next"_s) {
            f.engine.next();
        } else if (during == u"pause"_s) {
            f.engine.pause();
            QCOMPARE(f.synthesiser->lines.size(), 1);
            // Playing on does not repeat the introduction; the first question follows at once.
            f.engine.play();
        } else {
            f.engine.stop();
        }
        QStringList said{introduction};
        if (firstCard)
            said.append(f.engine.queue().at(0).front.toString());
        QCOMPARE(f.synthesiser->lines, said);
        // The index is 0 after next as well, because next ended the introduction and did not move
        // to the second card.
        QCOMPARE(f.engine.index(), 0);
        QVERIFY(!f.gaps->pendingWait);
    }

    // A front with a picture or a video cannot be asked by ear, unless the deck has nothing else; a
    // video whose address does not parse shows nothing, and a picture on the back is not seen.
    void leavesOutCardsWhoseFrontShowsMedia_data()
    {
        QTest::addColumn<QList<Card>>("cards");
        QTest::addColumn<QStringList>("asked"); // sorted
        const Card picture{u"Shown"_s, u"Mars"_s, u"https://example.org/mars.png"_s};
        const Card video{u"Spinning"_s, u"Venus"_s, std::nullopt, u"https://example.org/venus.webm"_s};
        const Card text{u"Ringed"_s, u"Saturn"_s};
        // The space in the host keeps this address from parsing, so the card counts as one without
        // media although the field is set.
        Card badVideo{u"Broken video"_s, u"Pluto"_s, std::nullopt, u"http://exa mple.org/%zz"_s};
        Card backPicture{u"Largest"_s, u"Jupiter"_s};
        backPicture.backImage = u"https://example.org/jupiter.png"_s;
        Card emptyPicture{u"Empty picture"_s, u"Earth"_s, QString()};
        QTest::newRow("media among text") << QList{picture, text, video} << QStringList{u"Ringed"_s};
        QTest::newRow("nothing else") << QList{picture, video} << QStringList{u"Shown"_s, u"Spinning"_s};
        QTest::newRow("shown without media")
            << QList{picture, badVideo, backPicture} << QStringList{u"Broken video"_s, u"Largest"_s};
        QTest::newRow("an empty picture address is a picture")
            << QList{emptyPicture, text} << QStringList{u"Ringed"_s};
    }
    void leavesOutCardsWhoseFrontShowsMedia()
    {
        QFETCH(QList<Card>, cards);
        QFETCH(QStringList, asked);
        Fixture f;
        f.engine.start(Deck{u"d"_s, u"D"_s, cards});
        QStringList queued = fronts(f.engine.queue());
        queued.sort();
        QCOMPARE(queued, asked);
        QCOMPARE(f.title(), u"Card 1 of %1"_s.arg(asked.size()));
        QCOMPARE(f.lastLine(), f.engine.queue().at(0).front);
        // The next round is drawn the same way.
        for (qsizetype card = 0; card < asked.size(); ++card) {
            // Two calls finish one card, so after the loop the first queue is used up and a second
            // one has been drawn.
            f.lineAndGap();
            f.lineAndGap();
        }
        queued = fronts(f.engine.queue());
        queued.sort();
        QCOMPARE(queued, asked);
    }

    void cyclesWithAFreshOrderFromTheStoredBoxes()
    {
        Fixture f;
        const Deck deck = deckOf(3);
        f.engine.start(deck);
        // Grades made meanwhile decide the next round: Q1 and Q2 learned, Q3 weakest.
        QVERIFY(StudyProgress::writeBox(f.preferences, u"planets|Q1"_s, 4));
        QVERIFY(StudyProgress::writeBox(f.preferences, u"planets|Q2"_s, 5));
        for (int card = 0; card < 3; ++card) {
            f.lineAndGap();
            f.lineAndGap();
        }
        QCOMPARE(f.title(), u"Card 1 of 3"_s);
        QCOMPARE(fronts(f.engine.queue()), (QStringList{u"Q3"_s, u"Q1"_s, u"Q2"_s}));
        QCOMPARE(f.lastLine(), u"Q3"_s);
    }

    void nextDuringTheQuestionGapSkipsTheAnswer()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        f.synthesiser->finishCurrent();
        QVERIFY(f.gaps->pendingWait);
        f.engine.next();
        QVERIFY(!f.gaps->pendingWait);
        // Both lines are questions: the skipped answer was not said in between.
        QCOMPARE(f.synthesiser->lines.size(), 2);
        QCOMPARE(f.lastLine(), f.engine.queue().at(1).front);
        QCOMPARE(f.title(), u"Card 2 of 3"_s);
    }

    void previousDuringTheAnswerRepeatsTheQuestion()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        f.lineAndGap();
        QVERIFY(f.lastLine().startsWith(u"The answer is: "_s));
        // Taken before the call to show that the answer still being said is cut off; otherwise it
        // would run into the repeated question.
        const int stops = f.synthesiser->stops;
        f.engine.previous();
        QVERIFY(f.synthesiser->stops > stops);
        QCOMPARE(f.lastLine(), f.engine.queue().at(0).front);
        QCOMPARE(f.engine.phase(), VoiceQuizEngine::Phase::Question);
    }

    void pauseInTheAnswerGapThenPlaySaysTheAnswerAgain()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        f.lineAndGap();
        f.synthesiser->finishCurrent(); // answer spoken, 1.5 s gap pending
        f.engine.togglePlayPause();
        QVERIFY(f.engine.paused());
        QVERIFY(!f.gaps->pendingWait);
        QCOMPARE(f.engine.nowPlaying()->rate, 0.0);
        const qsizetype said = f.synthesiser->lines.size();
        f.synthesiser->finishCurrent(); // a report while paused starts nothing
        QVERIFY(!f.gaps->pendingWait);

        f.engine.togglePlayPause();
        // Playing on starts from the line, not from the rest of the gap, so the answer is said
        // once more and its 1.5 seconds begin anew.
        QCOMPARE(f.synthesiser->lines.size(), said + 1);
        QCOMPARE(f.lastLine(), u"The answer is: "_s + f.engine.queue().at(0).back.toString());
        // The rate is 0 during an answer even when the quiz is not paused, and returns to 1 with
        // the next question. A rate of 0 alone therefore does not mean paused.
        QCOMPARE(f.engine.nowPlaying()->rate, 0.0);
        f.lineAndGap();
        QCOMPARE(f.title(), u"Card 2 of 3"_s);
        QCOMPARE(f.engine.nowPlaying()->rate, 1.0);
    }

    void playWhilePausedInTheQuestionRepeatsIt()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        f.engine.pause();
        f.engine.play();
        // A paused line is not resumed in the middle: the same question is recorded a second time.
        QCOMPARE(f.synthesiser->lines, (QStringList{f.engine.queue().at(0).front.toString(),
                                                    f.engine.queue().at(0).front.toString()}));
        QCOMPARE(f.engine.nowPlaying()->rate, 1.0);
    }

    void stopEndsEverything()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        f.synthesiser->finishCurrent();
        f.engine.stop();
        QVERIFY(!f.engine.isRunning());
        QVERIFY(!f.engine.nowPlaying());
        QVERIFY(!f.gaps->pendingWait);
        QCOMPARE(f.synthesiser->current, 0u);
        const qsizetype said = f.synthesiser->lines.size();
        // Once stopped, the quiz must not be brought back by the remote. The toggle is sent twice
        // to try it in both directions.
        f.engine.play();
        f.engine.next();
        f.engine.previous();
        f.engine.togglePlayPause();
        f.engine.togglePlayPause();
        QCOMPARE(f.synthesiser->lines.size(), said);
        QVERIFY(!f.engine.nowPlaying());
    }

    void startWhileRunningBeginsTheNewDeck()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        f.synthesiser->finishCurrent();
        const int stops = f.synthesiser->stops;
        f.engine.start(deckOf(1, u"Moons"_s));
        QVERIFY(f.synthesiser->stops > stops);
        // A gap left over from the old deck would go off while the new question is being said.
        QVERIFY(!f.gaps->pendingWait);
        QCOMPARE(f.lastLine(), u"Q1"_s);
        // Both decks have the same id, so the key is "planets|Q1" for Moons too; the deck name and
        // the card count show the change.
        QCOMPARE(*f.engine.nowPlaying(),
                 (NowPlaying{u"Card 1 of 1"_s, u"Moons"_s, u"planets|Q1"_s, 1.0, true, false}));
    }

    void reportOfACutOffLineStartsNoGap()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        // On the first card, previous says the question again as a new line with its own id. The
        // late report carries the old id; if it were taken for the new line, the gap would start
        // while the question is still being said.
        const auto cutOff = f.synthesiser->current;
        f.engine.previous();
        Q_EMIT f.synthesiser->finished(cutOff);
        QVERIFY(!f.gaps->pendingWait);
        f.synthesiser->finishCurrent();
        QVERIFY(f.gaps->pendingWait);
    }

    // Read-aloud on a screen shares the speech engine: its line cuts off the quiz's, which must
    // not leave the quiz running with nothing said and no gap pending.
    void lineCutOffByAnotherSpeakerPauses_data()
    {
        QTest::addColumn<bool>("duringAnswer");
        QTest::newRow("question") << false;
        QTest::newRow("answer") << true;
    }
    void lineCutOffByAnotherSpeakerPauses()
    {
        QFETCH(bool, duringAnswer);
        Fixture f;
        f.engine.start(deckOf(3));
        if (duringAnswer)
            f.lineAndGap();
        const QString cutLine = f.lastLine();
        // Unlike a finished line, a line cut off from outside starts no gap. The engine pauses
        // instead, so that play can repeat the same line.
        f.synthesiser->cutOffCurrent();
        QVERIFY(f.engine.paused());
        QCOMPARE(f.engine.nowPlaying()->rate, 0.0);
        QVERIFY(!f.gaps->pendingWait);

        f.engine.play();
        QCOMPARE(f.lastLine(), cutLine);
        QCOMPARE(f.engine.nowPlaying()->rate, duringAnswer ? 0.0 : 1.0);
    }

    void ownCutOffsDoNotPause()
    {
        Fixture f;
        f.engine.start(deckOf(3));
        const auto first = f.synthesiser->current;
        f.engine.next();
        // Next has already replaced this line, so its report is out of date and must not pause the
        // second card.
        Q_EMIT f.synthesiser->cancelled(first);
        QVERIFY(!f.engine.paused());
        f.engine.stop();
        f.synthesiser->cutOffCurrent();
        QVERIFY(!f.engine.paused());
    }

    void emptyDeckRunsSilently()
    {
        Fixture f;
        f.engine.start(Deck{u"e"_s, u"Empty"_s, {}});
        // An empty deck counts as running but has no card to say or show, so each remote command
        // has to cope with an empty queue.
        QVERIFY(f.engine.isRunning());
        f.engine.next();
        f.engine.previous();
        f.engine.play();
        // Nor does it show a card it does not have ("Card 1 of 0").
        f.engine.pause();
        QVERIFY(f.synthesiser->lines.isEmpty());
        QVERIFY(!f.engine.nowPlaying());
    }

    void pauseWhileIdleIsClearedByStart()
    {
        Fixture f;
        // A pause is remembered even without a running quiz, so start has to clear it; otherwise
        // the new quiz would begin paused.
        f.engine.pause();
        QVERIFY(f.engine.paused());
        QVERIFY(f.synthesiser->lines.isEmpty());
        f.engine.start(deckOf(2));
        QVERIFY(!f.engine.paused());
        QCOMPARE(f.synthesiser->lines.size(), 1);
    }
};

// Sets up a QCoreApplication instead of a GUI one, so the tests need no display.
QTEST_GUILESS_MAIN(TestVoiceQuizEngine)
#include "tst_voicequizengine.moc"
