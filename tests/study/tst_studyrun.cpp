/*
 * Exercises the study run through its public calls, with real preferences and progress storage and
 * a synthesiser that records what it is told to say. Each test builds a Fixture, stores any
 * starting progress, and then calls shown(), which brings the first card into view. Verdicts go
 * either through grade() or through fly() followed by finishFly(), where the tests stand in for
 * the view that ends the animation. Results are read back from the run, the store and the recorded
 * speech.
 */
#include "CardSpeaker.h"
#include "Http.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "RecordingSynthesiser.h"
#include "StudyProgress.h"
#include "StudyRun.h"

#include <QCborMap>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The back is derived from the front, so the speech tests can tell from a recorded line which side
// was read.
Card card(const QString &front)
{
    Card result;
    result.front = front;
    result.back = front + u" back"_s;
    return result;
}

Deck deckOf(const QStringList &fronts)
{
    // The deck's id "d" is the first half of the progress keys used below, as in "d|one".
    Deck deck{u"d"_s, u"Deck"_s, {}};
    for (const QString &front : fronts)
        deck.cards.append(card(front));
    return deck;
}

QStringList fronts(const QList<Card> &cards)
{
    QStringList result;
    for (const Card &c : cards)
        result.append(c.front.toString());
    return result;
}

} // namespace

// The study run on the real preferences store in a temporary folder.
class TestStudyRun : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        explicit Fixture(Deck studied) : run(std::move(studied), store, speaker) {}
        QTemporaryDir folder;
        Preferences preferences{folder.path()};
        QNetworkAccessManager network;
        Http http{network};
        // The store asks for the time through a lambda that reads this field, so the clock stands
        // still unless a test changes it.
        double now = 1'700'000'000.5;
        ProgressStore store{preferences, [this] { return now; }};
        std::unique_ptr<RecordingSynthesiser> ownedVoice = std::make_unique<RecordingSynthesiser>();
        // The reference is bound before the pointer is moved into the speaker. The move hands over
        // ownership but leaves the object where it is, so voice stays usable as long as the
        // speaker keeps it.
        RecordingSynthesiser &voice = *ownedVoice;
        CardSpeaker speaker{preferences, std::move(ownedVoice)};
        StudyRun run;

        void setBoxes(const QCborMap &boxes) { QVERIFY(preferences.set(StudyProgress::boxesKey, boxes)); }
    };

private Q_SLOTS:
    void queueByBoxThenDocumentOrder()
    {
        Fixture f(deckOf({u"three"_s, u"one"_s, u"two"_s, u"new"_s}));
        // The boxes are written after the run was constructed and still decide the order, so they
        // must be in place before shown(). "new" has no box and counts as box 1; it comes after
        // "one" because it stands later in the deck.
        f.setBoxes({{u"d|three"_s, 3}, {u"d|one"_s, 1}, {u"d|two"_s, 2}});
        f.run.shown();
        QCOMPARE(fronts(f.run.queue()), (QStringList{u"one"_s, u"new"_s, u"two"_s, u"three"_s}));
        QCOMPARE(f.run.front(), u"one"_s);
    }

    void undoPutsProgressBackExactly_data()
    {
        // The verdict travels through the table as an int and is cast back before use.
        QTest::addColumn<int>("box"); // 0: never graded
        QTest::addColumn<bool>("hadTime");
        QTest::addColumn<int>("verdict");
        QTest::newRow("got in box 4 with a time") << 4 << true << int(StudyRun::Verdict::Got);
        QTest::newRow("got, never graded: the time is removed again")
            << 0 << false << int(StudyRun::Verdict::Got);
        QTest::newRow("missed in box 3") << 3 << true << int(StudyRun::Verdict::Missed);
        QTest::newRow("skip touches nothing") << 2 << true << int(StudyRun::Verdict::Skipped);
    }
    void undoPutsProgressBackExactly()
    {
        QFETCH(int, box);
        QFETCH(bool, hadTime);
        QFETCH(int, verdict);
        Fixture f(deckOf({u"card"_s, u"other"_s}));
        QCborMap boxes{{u"d|other"_s, 5}}; // after "card" in the queue
        // A box of 0 writes no entry at all, since a missing key is what "never graded" means in
        // the store.
        if (box)
            boxes.insert(u"d|card"_s, box);
        f.setBoxes(boxes);
        QCborMap times{{u"d|other"_s, 5.0}};
        if (hadTime)
            times.insert(u"d|card"_s, 1'600'000'000.25);
        QVERIFY(f.preferences.set(StudyProgress::learnedAtKey, times));
        f.run.shown();
        QCOMPARE(f.run.front(), u"card"_s);
        const LeitnerSync::Boxes boxesBefore = StudyProgress::readBoxes(f.preferences);
        const LeitnerSync::LearnedTimes timesBefore = StudyProgress::readLearnedAt(f.preferences);

        // A skip takes effect at once, while a verdict needs finishFly() before the index moves.
        const auto given = StudyRun::Verdict(verdict);
        if (given == StudyRun::Verdict::Skipped) {
            f.run.skip();
        } else {
            f.run.fly(given);
            f.run.finishFly();
        }
        QCOMPARE(f.run.index(), 1);
        QCOMPARE(f.run.gotCount() + f.run.missedCount(), given == StudyRun::Verdict::Skipped ? 0 : 1);

        // The spy is created after the grading, so it counts only what undo() announces: one
        // change for a verdict, none for a skip, which wrote nothing.
        QSignalSpy progress(&f.store, &ProgressStore::progressChanged);
        f.run.undo();
        QCOMPARE(f.run.index(), 0);
        QVERIFY(!f.run.flipped());
        QCOMPARE(f.run.gotCount(), 0);
        QCOMPARE(f.run.missedCount(), 0);
        QCOMPARE(progress.size(), given == StudyRun::Verdict::Skipped ? 0 : 1);
        // Both maps as they were; a card that had no box comes back in box 1.
        LeitnerSync::Boxes expectedBoxes = boxesBefore;
        // Boxes do not return to "no entry": a new card got goes to box 2, and undo stores box 1
        // for it. Its learned time, however, is removed entirely.
        if (!box && given != StudyRun::Verdict::Skipped)
            expectedBoxes.insert(u"d|card"_s, 1);
        QCOMPARE(StudyProgress::readBoxes(f.preferences), expectedBoxes);
        QCOMPARE(StudyProgress::readLearnedAt(f.preferences), timesBefore);
    }

    void requestsDuringAFlyOffAreDropped()
    {
        Fixture f(deckOf({u"a"_s, u"b"_s, u"c"_s}));
        f.run.shown();
        f.run.fly(StudyRun::Verdict::Got);
        QVERIFY(f.run.flyingOff());
        // The second verdict and the skip must neither replace the first verdict nor queue up
        // behind it, so finishFly() moves on by one card and counts one Got.
        f.run.fly(StudyRun::Verdict::Missed);
        f.run.skip();
        QCOMPARE(f.run.index(), 0);
        f.run.finishFly();
        QCOMPARE(f.run.index(), 1);
        QCOMPARE(f.run.gotCount(), 1);
        QCOMPARE(f.run.missedCount(), 0);
        QVERIFY(!f.run.flyingOff());
        // A card without a box starts from 1, so one Got takes it to 2. The graded card stays in
        // the queue at position 0; only the index has moved.
        QCOMPARE(f.store.box(f.run.deck(), f.run.queue().at(0)), 2);
        f.run.finishFly(); // nothing is flying: nothing happens
        QCOMPARE(f.run.index(), 1);
    }

    void cardsWithOneFrontShareTheirProgress()
    {
        Fixture f(deckOf({u"same"_s, u"same"_s, u"other"_s}));
        f.run.shown();
        QCOMPARE(f.run.cardCount(), 3);
        // Progress is keyed by deck id and front, so both "same" cards use the key "d|same".
        // Grading the first raises the second to box 2 as well, though the queue still holds three
        // cards.
        f.run.grade(true);
        QCOMPARE(f.store.box(f.run.deck(), f.run.queue().at(1)), 2);
    }

    void studyAgainPutsTheMissedFirstAndKeepsItsDeck()
    {
        Fixture f(deckOf({u"a"_s, u"b"_s, u"c"_s}));
        f.run.shown();
        // The two cards got go to box 2 and the missed one stays in box 1, so start() builds the
        // queue as c, a, b. It also clears the counts and the history, so undo cannot reach back
        // into the finished run.
        f.run.grade(true);
        f.run.grade(true);
        f.run.grade(false);
        QVERIFY(f.run.complete());
        f.run.start();
        QCOMPARE(fronts(f.run.queue()), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
        QCOMPARE(f.run.gotCount(), 0);
        QVERIFY(f.run.history().isEmpty());
        QVERIFY(!f.run.canUndo());
        f.run.undo(); // empty history: nothing
        QCOMPARE(f.run.index(), 0);
    }

    void shownSideChangesAreAnnounced()
    {
        Fixture f(deckOf({u"a"_s, u"b"_s}));
        f.run.shown();
        QSignalSpy side(&f.run, &StudyRun::shownSideChanged);
        f.run.flip();
        QCOMPARE(f.run.shownSide(), (StudyRun::ShownSide{0, true}));
        f.run.skip();
        QCOMPARE(f.run.shownSide(), (StudyRun::ShownSide{1, false}));
        // The card was on its back when it was skipped, but undo brings it back front side up.
        f.run.undo();
        QCOMPARE(f.run.shownSide(), (StudyRun::ShownSide{0, false}));
        QCOMPARE(side.size(), 3);
        f.run.shown(); // shown again: the run stays where it was
        QCOMPARE(side.size(), 3);
    }

    // With read-aloud on, each side is read as it comes into view, and the end stops speech.
    void readAloudFollowsTheShownSide()
    {
        Fixture f(deckOf({u"a"_s, u"b"_s}));
        f.run.shown();
        f.run.flip();
        // Grading brings the next front into view, which is read without a further call.
        f.run.grade(true);
        QCOMPARE(f.voice.lines, (QStringList{u"a"_s, u"a back"_s, u"b"_s}));
        // Earlier steps may have stopped speech too, so the end is measured as one stop more than
        // this count.
        const int stops = f.voice.stops;
        f.run.grade(false);
        QVERIFY(f.run.complete());
        QCOMPARE(f.voice.lines.size(), 3);
        QCOMPARE(f.voice.stops, stops + 1);
    }

    void readAloudSwitchAndSpeakerButton()
    {
        Fixture f(deckOf({u"a"_s, u"b"_s}));
        f.run.toggleReadAloud(); // off: stops at once
        QVERIFY(!f.speaker.enabled());
        QVERIFY(f.voice.stops > 0);
        f.run.shown();
        // The card is turned while read-aloud is off, so the back is the side that both the button
        // and the switch read later.
        f.run.flip();
        QVERIFY(f.voice.lines.isEmpty());
        // The card's own button reads the shown side even with read-aloud off, and stops it.
        f.run.readCardAloud();
        QCOMPARE(f.voice.lines, (QStringList{u"a back"_s}));
        QVERIFY(f.speaker.speaking());
        const int stops = f.voice.stops;
        f.run.readCardAloud();
        QCOMPARE(f.voice.stops, stops + 1);
        QVERIFY(!f.speaker.speaking());
        // Turned on again: the shown side at once.
        f.run.toggleReadAloud();
        QCOMPARE(f.voice.lines, (QStringList{u"a back"_s, u"a back"_s}));
        f.run.closed();
        QVERIFY(!f.speaker.speaking());
    }

    // Closed while a got card flies off: the verdict given counts, and nothing more is read.
    void closingDuringAFlyOffGradesTheCardSilently()
    {
        Fixture f(deckOf({u"a"_s, u"b"_s}));
        f.speaker.setEnabled(true);
        f.run.shown();
        // Closing must finish the flight itself, as no finishFly() follows. The next card, "b",
        // then becomes current but is not spoken, and the speaker button stays silent once the run
        // is closed.
        f.run.fly(StudyRun::Verdict::Got);
        f.run.closed();
        QCOMPARE(f.run.gotCount(), 1);
        QCOMPARE(f.store.box(f.run.deck(), f.run.queue().at(0)), 2);
        QVERIFY(!f.run.flyingOff());
        QCOMPARE(f.voice.lines, QStringList{u"a"_s});
        QVERIFY(!f.speaker.speaking());
        f.run.readCardAloud();
        QCOMPARE(f.voice.lines, QStringList{u"a"_s});
    }

    void emptyDeckIsCompleteAtOnce()
    {
        Fixture f(Deck{u"e"_s, u"Empty"_s, {}});
        f.run.shown();
        QVERIFY(f.run.complete());
        // With no current card both requests are dropped, so no flight begins that would wait for
        // an end.
        f.run.skip();
        f.run.fly(StudyRun::Verdict::Got);
        QVERIFY(!f.run.flyingOff());
    }
};

QTEST_GUILESS_MAIN(TestStudyRun)
#include "tst_studyrun.moc"
