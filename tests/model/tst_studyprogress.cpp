/*
 * Drives a ProgressStore from several sides, namely local grades and restores, the sync hooks, a
 * second process and bytes put straight into the file, and checks the box and time it keeps per
 * card. Tests act on m_store, then compare what the store answers with what Preferences holds, so
 * a right answer from memory cannot hide a wrong stored value. A fresh folder and a fixed clock
 * are set up before each test function and each table row. The program is also its own helper:
 * started with "boxes" as first argument, it writes boxes and exits instead of testing.
 */
#include "Http.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "StudyProgress.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stored maps keep their insertion order, which comes from a hash: compare them sorted.
using Entries = QMap<QString, QCborValue>;

// Entries are keyed by deck id and front, so the back can be the same for all test cards.
Card card(const QString &front)
{
    return Card{front, u"answer"_s, {}, {}, {}, {}, {}, {}};
}

// Tests pick cards by position: 0 is Mars, 1 is Venus, 2 is Earth. The id "planets" is the first
// half of each key, as in "planets|Mars".
const Deck planets{u"planets"_s, u"Planets"_s, {card(u"Mars"_s), card(u"Venus"_s), card(u"Earth"_s)}};

// Child mode "boxes DIR KEY BOX...": writes "leitner" once per BOX, each a map of KEY alone.
int runBoxWriter(const QString &directory, const QString &key, const QStringList &boxes)
{
    // A Preferences of its own on the same folder, so the parent's store learns of these writes
    // only through what is stored.
    Preferences preferences(directory);
    // Each set() replaces the whole map, so after boxes 3 and 5 only 5 is left. A failed write
    // ends the run with exit code 1, which the parent checks.
    for (const QString &box : boxes) {
        if (!preferences.set(u"leitner"_s, QCborMap{{key, box.toLongLong()}}))
            return 1;
    }
    return 0;
}

} // namespace

// Members are destroyed in reverse order of declaration, so m_store goes before the Preferences it
// was built on, and those go before their folder.
class TestStudyProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstRightAnswerMovesToBoxTwo();
    void grades_data();
    void grades();
    void cardsWithOneFrontShareTheirEntry();
    void restoreProgressPutsTheCardBack_data();
    void restoreProgressPutsTheCardBack();
    void wrongEntriesAreDroppedAlone_data();
    void wrongEntriesAreDroppedAlone();
    void countsMastered_data();
    void countsMastered();
    void snapshotReplacesBoxesAndKeepsNewerTimes();
    void remoteGradeStoresBoxAsGiven();
    void hooksDoNothingOnceStoreIsGone();
    void seesBoxesWrittenByAnotherProcess();
    void gradeBuildsOnAnotherProcessesWrite();
    void readsTheStoredBytes_data();
    void readsTheStoredBytes();

private:
    // A failing QVERIFY returns from this helper only; the calling test runs on, though it is
    // already marked as failed.
    void storeBoxes(const QCborMap &boxes) { QVERIFY(m_preferences->set(u"leitner"_s, boxes)); }
    // An absent value reads as an empty map here, so tests that must tell the two apart ask
    // value() or map() directly.
    Entries stored(const QString &key) const
    {
        Entries entries;
        // A key that is not text turns into an empty name, which still makes the comparison with
        // the expected entries fail.
        for (const auto &[name, value] : m_preferences->map(key).value_or(QCborMap()))
            entries.insert(name.toString(), value);
        return entries;
    }

    // Optional, so that init() can replace the folder and the preferences for each run while the
    // test object stays the same.
    std::optional<QTemporaryDir> m_folder;
    std::optional<Preferences> m_preferences;
    QNetworkAccessManager m_network;
    Http m_http{m_network};
    // Seconds with a fraction: the tests compare stored times exactly, so a store that rounded to
    // whole seconds would fail.
    double m_now = 1'700'000'000.5;
    std::unique_ptr<ProgressStore> m_store;
};

// Qt Test calls this before each test function and, for those with a table, before each row. No
// row sees entries left by another.
void TestStudyProgress::init()
{
    m_folder.emplace();
    m_preferences.emplace(m_folder->path());
    m_now = 1'700'000'000.5;
    // The clock is read through this, so the store sees the value m_now has at the time of the
    // grade.
    m_store = std::make_unique<ProgressStore>(*m_preferences, [this] { return m_now; });
}

// The store has to go first: the next init() destroys the Preferences it was given.
void TestStudyProgress::cleanup()
{
    m_store.reset();
}

void TestStudyProgress::firstRightAnswerMovesToBoxTwo()
{
    QSignalSpy changed(m_store.get(), &ProgressStore::progressChanged);
    // A card without an entry is in box 1, and asking for it stores nothing, as the next check
    // shows.
    QCOMPARE(m_store->box(planets, planets.cards[0]), 1);
    QVERIFY(m_preferences->value(u"leitner"_s).isUndefined());

    QVERIFY(m_store->grade(planets, planets.cards[0], true));
    QCOMPARE(m_store->box(planets, planets.cards[0]), 2);
    QCOMPARE(stored(u"leitner"_s), Entries({{u"planets|Mars"_s, 2}}));
    QCOMPARE(stored(u"learnedAt"_s), Entries({{u"planets|Mars"_s, 1'700'000'000.5}}));
    QCOMPARE(m_preferences->text(u"lastDeck"_s), u"planets"_s);
    // One signal per grade, although the grade stored a box, a time and the last deck.
    QCOMPARE(changed.size(), 1);

    // Same front in another deck: the key becomes "moons|Mars", so a wrong answer here leaves the
    // box of "planets|Mars" at 2. A wrong answer still sets lastDeck and signals.
    const Deck other{u"moons"_s, u"Moons"_s, {card(u"Mars"_s)}};
    QVERIFY(m_store->grade(other, other.cards[0], false));
    QCOMPARE(m_preferences->text(u"lastDeck"_s), u"moons"_s);
    QCOMPARE(m_store->box(planets, planets.cards[0]), 2);
    QCOMPARE(changed.size(), 2);
}

// A right answer moves the card up one box, at most to 5, and sets the time; a wrong one moves it
// to 1 from wherever it was and keeps the old time. From 4 a right answer gives 5, while from 9 it
// also gives 5 and not 10.
void TestStudyProgress::grades_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("got");
    QTest::addColumn<int>("expectedBox");
    QTest::addColumn<bool>("timeUpdated");

    QTest::newRow("right in 1") << 1 << true << 2 << true;
    QTest::newRow("right in 4") << 4 << true << 5 << true;
    QTest::newRow("right in 5 stays 5") << 5 << true << 5 << true;
    QTest::newRow("wrong in 4 back to 1") << 4 << false << 1 << false;
    QTest::newRow("wrong in 1 stays 1") << 1 << false << 1 << false;
    QTest::newRow("right above 5 caps at 5") << 9 << true << 5 << true;
}

void TestStudyProgress::grades()
{
    QFETCH(int, box);
    QFETCH(bool, got);
    QFETCH(int, expectedBox);
    QFETCH(bool, timeUpdated);

    const double earlier = 1'600'000'000.25;
    // Venus is the bystander: its box 3 and time 7.0 must come through the grading of Mars
    // unchanged.
    storeBoxes({{u"planets|Mars"_s, box}, {u"planets|Venus"_s, 3}});
    QVERIFY(m_preferences->set(u"learnedAt"_s,
                               QCborMap{{u"planets|Mars"_s, earlier}, {u"planets|Venus"_s, 7.0}}));

    QVERIFY(m_store->grade(planets, planets.cards[0], got));
    QCOMPARE(m_store->box(planets, planets.cards[0]), expectedBox);
    QCOMPARE(stored(u"leitner"_s), Entries({{u"planets|Mars"_s, expectedBox}, {u"planets|Venus"_s, 3}}));
    QCOMPARE(stored(u"learnedAt"_s),
             Entries({{u"planets|Mars"_s, timeUpdated ? m_now : earlier}, {u"planets|Venus"_s, 7.0}}));
}

// Each row grades Mars once and takes that back. From box 4 with a right answer the box goes 4, 5,
// 4, and the time set by the grade gives way to the earlier one.
void TestStudyProgress::restoreProgressPutsTheCardBack_data()
{
    QTest::addColumn<int>("box"); // 0: no entry
    QTest::addColumn<bool>("hadTime");
    QTest::addColumn<bool>("got");
    QTest::addColumn<int>("restoredBox");

    QTest::newRow("right in 4 with a time") << 4 << true << true << 4;
    // The grade creates both entries. Restoring removes the time, but the box stays as a written
    // 1, which reads the same as no entry.
    QTest::newRow("right, never graded: the time goes again") << 0 << false << true << 1;
    QTest::newRow("wrong in 3") << 3 << true << false << 3;
    // progress() reports the stored 9 as it is; the limit is applied by restore(), which writes 5.
    QTest::newRow("box outside 1 to 5 comes back within") << 9 << false << false << 5;
}

void TestStudyProgress::restoreProgressPutsTheCardBack()
{
    QFETCH(int, box);
    QFETCH(bool, hadTime);
    QFETCH(bool, got);
    QFETCH(int, restoredBox);

    QCborMap boxes{{u"planets|Venus"_s, 3}};
    if (box)
        boxes.insert(u"planets|Mars"_s, box);
    storeBoxes(boxes);
    QCborMap times{{u"planets|Venus"_s, 7.0}};
    if (hadTime)
        times.insert(u"planets|Mars"_s, 1'600'000'000.25);
    QVERIFY(m_preferences->set(u"learnedAt"_s, times));
    // Taken before the grade, so the later comparison covers both cases: an old time put back and
    // a new one removed.
    const Entries timesBefore = stored(u"learnedAt"_s);

    // Must be read before grade(), because it is the state that restore() is handed back.
    const StudyProgress::CardProgress before = m_store->progress(planets, planets.cards[0]);
    QCOMPARE(before.box, box ? box : 1);
    QCOMPARE(before.learnedAt.has_value(), hadTime);
    QVERIFY(m_store->grade(planets, planets.cards[0], got));
    // Changed after the grade, so that the check below would notice if restore() wrote the deck's
    // id here, as grade() does.
    QVERIFY(m_preferences->set(u"lastDeck"_s, u"elsewhere"_s));
    // Created only now, so that it counts the signal of restore() and not that of the grade.
    QSignalSpy changed(m_store.get(), &ProgressStore::progressChanged);
    QVERIFY(m_store->restore(planets, planets.cards[0], before));

    QCOMPARE(stored(u"leitner"_s), Entries({{u"planets|Mars"_s, restoredBox}, {u"planets|Venus"_s, 3}}));
    QCOMPARE(stored(u"learnedAt"_s), timesBefore);
    QCOMPARE(m_store->box(planets, planets.cards[0]), restoredBox);
    QCOMPARE(m_preferences->text(u"lastDeck"_s), u"elsewhere"_s);
    QCOMPARE(changed.size(), 1);
}

// Two cards with the same front but different backs share "d|Same": one right answer on each takes
// the shared box from 1 to 2 to 3.
void TestStudyProgress::cardsWithOneFrontShareTheirEntry()
{
    const Deck twins{
        u"d"_s, u"D"_s, {card(u"Same"_s), Card{u"Same"_s, u"other back"_s, {}, {}, {}, {}, {}, {}}}};
    // Another deck id, another case and a trailing space each make a different key, so all three
    // cards are still in box 1.
    const Deck otherDeck{u"e"_s, u"E"_s, {card(u"Same"_s), card(u"same"_s), card(u"Same "_s)}};

    QVERIFY(m_store->grade(twins, twins.cards[0], true));
    QVERIFY(m_store->grade(twins, twins.cards[1], true));
    QCOMPARE(m_store->box(twins, twins.cards[0]), 3);
    QCOMPARE(m_store->box(twins, twins.cards[1]), 3);
    // The key is exact text, per deck.
    for (const Card &c : otherDeck.cards)
        QCOMPARE(m_store->box(otherDeck, c), 1);
    QCOMPARE(stored(u"leitner"_s), Entries({{u"d|Same"_s, 3}}));
}

// A box must be a whole number and a time a number, each under a text key. An entry that breaks
// this counts as absent and its neighbours stay; a value that is not a map at all counts as empty.
void TestStudyProgress::wrongEntriesAreDroppedAlone_data()
{
    QTest::addColumn<QCborValue>("leitner");
    QTest::addColumn<QCborValue>("learnedAt");
    QTest::addColumn<bool>("marsKept"); // the one right entry, box 5

    QTest::newRow("one text value") << QCborValue(
                                           QCborMap{{u"planets|Mars"_s, 5}, {u"planets|Venus"_s, u"5"_s}})
                                    << QCborValue(QCborMap{{u"planets|Mars"_s, u"yesterday"_s}}) << true;
    QTest::newRow("a fraction in leitner")
        << QCborValue(QCborMap{{u"planets|Mars"_s, 5}, {u"planets|Venus"_s, 2.5}}) << QCborValue(true)
        << true;
    QTest::newRow("a number key") << QCborValue(QCborMap{{u"planets|Mars"_s, 5}, {7, 5}})
                                  << QCborValue(QCborMap{{7, 1.0}}) << true;
    QTest::newRow("not maps") << QCborValue(QCborArray{5, 5}) << QCborValue(u"1700000000"_s) << false;
}

void TestStudyProgress::wrongEntriesAreDroppedAlone()
{
    QFETCH(QCborValue, leitner);
    QFETCH(QCborValue, learnedAt);
    QFETCH(bool, marsKept);
    QVERIFY(m_preferences->set(u"leitner"_s, leitner));
    QVERIFY(m_preferences->set(u"learnedAt"_s, learnedAt));

    // Cards whose entry was dropped read as never graded, which is box 1.
    for (const Card &c : planets.cards)
        QCOMPARE(m_store->box(planets, c), marsKept && c.front == u"Mars"_s ? 5 : 1);
    QCOMPARE(m_store->masteredCount(planets), marsKept ? 1 : 0);

    // Grading Earth writes the maps back, and the wrong entries are gone from them: Earth's new
    // entry stands beside Mars, if that was kept, and is the only time.
    QVERIFY(m_store->grade(planets, planets.cards[2], true));
    Entries boxes{{u"planets|Earth"_s, 2}};
    if (marsKept)
        boxes.insert(u"planets|Mars"_s, 5);
    QCOMPARE(stored(u"leitner"_s), boxes);
    QCOMPARE(stored(u"learnedAt"_s), Entries({{u"planets|Earth"_s, m_now}}));
}

// A card is mastered when its box is above 4. With boxes 5, 5 and 4 that makes 2, and a box of 9
// counts as well.
void TestStudyProgress::countsMastered_data()
{
    QTest::addColumn<QCborMap>("leitner");
    QTest::addColumn<int>("mastered");

    QTest::newRow("never graded") << QCborMap() << 0;
    QTest::newRow("5, 5 and 4") << QCborMap{{u"planets|Mars"_s, 5},
                                            {u"planets|Venus"_s, 5},
                                            {u"planets|Earth"_s, 4}}
                                << 2;
    // 5.0 is accepted as box 5, unlike the 2.5 in the table above, which has a fraction.
    QTest::newRow("whole numbers stored as reals")
        << QCborMap{{u"planets|Mars"_s, 5.0}, {u"planets|Venus"_s, 4.0}} << 1;
    // Only Earth counts: "moons|Mars" belongs to another deck, and "planets|mars" differs from the
    // card's front in case.
    QTest::newRow("other decks' entries")
        << QCborMap{{u"moons|Mars"_s, 5}, {u"planets|mars"_s, 5}, {u"planets|Earth"_s, 9}} << 1;
}

void TestStudyProgress::countsMastered()
{
    QFETCH(QCborMap, leitner);
    QFETCH(int, mastered);
    storeBoxes(leitner);
    QCOMPARE(m_store->masteredCount(planets), mastered);

    // Cards sharing an entry count once each.
    const Deck twice{u"planets"_s, u"P"_s, {card(u"Mars"_s), card(u"Mars"_s)}};
    // Two Mars cards give 2 if their shared entry is above 4, otherwise 0. A missing entry
    // converts to 0.0, so the last row expects 0.
    QCOMPARE(m_store->masteredCount(twice), leitner.value(u"planets|Mars"_s).toDouble() > 4 ? 2 : 0);
}

// A snapshot is the whole truth for boxes but not for times: boxes it lacks are removed, while for
// each time the later of the two stays.
void TestStudyProgress::snapshotReplacesBoxesAndKeepsNewerTimes()
{
    storeBoxes({{u"planets|Mars"_s, 5}, {u"planets|Venus"_s, 2}});
    QVERIFY(m_preferences->set(u"learnedAt"_s,
                               QCborMap{{u"planets|Mars"_s, 200.0}, {u"planets|Venus"_s, 100.0}}));
    QVERIFY(m_preferences->set(u"lastDeck"_s, u"kept"_s));
    // Brings the old boxes into memory, so that the checks after the snapshot would show it if
    // they were still in use.
    QCOMPARE(m_store->masteredCount(planets), 1);
    QSignalSpy changed(m_store.get(), &ProgressStore::progressChanged);

    m_store->sync().onSnapshot(
        {{u"planets|Earth"_s, 5}, {u"planets|Venus"_s, 4}},
        {{u"planets|Mars"_s, 150.0}, {u"planets|Venus"_s, 300.0}, {u"planets|Earth"_s, 50.0}});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(stored(u"leitner"_s), Entries({{u"planets|Earth"_s, 5}, {u"planets|Venus"_s, 4}}));
    // The count of mastered cards is 1 before and after, first for Mars and then for Earth, so
    // this line is what proves that Mars lost its box.
    QCOMPARE(m_store->box(planets, planets.cards[0]), 1);
    QCOMPARE(m_store->masteredCount(planets), 1);
    // Mars keeps 200 over the snapshot's 150, Venus moves from 100 to 300, and Earth, which had no
    // time, gets 50.
    QCOMPARE(stored(u"learnedAt"_s),
             Entries({{u"planets|Mars"_s, 200.0}, {u"planets|Venus"_s, 300.0}, {u"planets|Earth"_s, 50.0}}));
    QCOMPARE(m_preferences->text(u"lastDeck"_s), u"kept"_s);

    m_store->sync().onSnapshot({}, {});
    QCOMPARE(changed.size(), 2);
    // An empty snapshot leaves a stored empty map, not an absent value; stored() could not show
    // the difference.
    QCOMPARE(m_preferences->map(u"leitner"_s), QCborMap());
    QCOMPARE(m_store->masteredCount(planets), 0);
    QCOMPARE(stored(u"learnedAt"_s).size(), 3);
}

// Unlike a local grade, a remote one is not held to boxes 1 to 5 and does not touch lastDeck: 9
// and 0 are stored as they come.
void TestStudyProgress::remoteGradeStoresBoxAsGiven()
{
    QVERIFY(m_preferences->set(u"learnedAt"_s, QCborMap{{u"planets|Mars"_s, 500.0}}));
    QSignalSpy changed(m_store.get(), &ProgressStore::progressChanged);

    // Without a time the stored one stays as it was.
    m_store->sync().onGrade(u"planets|Mars"_s, 9, std::nullopt);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_store->box(planets, planets.cards[0]), 9);
    QCOMPARE(m_store->masteredCount(planets), 1);
    QCOMPARE(stored(u"learnedAt"_s), Entries({{u"planets|Mars"_s, 500.0}}));

    // The box is taken although its time, 400, is older than the stored 500; only the time keeps
    // the later value.
    m_store->sync().onGrade(u"planets|Mars"_s, 0, 400.0);
    m_store->sync().onGrade(u"planets|Venus"_s, 3, 600.5);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(stored(u"leitner"_s), Entries({{u"planets|Mars"_s, 0}, {u"planets|Venus"_s, 3}}));
    QCOMPARE(stored(u"learnedAt"_s), Entries({{u"planets|Mars"_s, 500.0}, {u"planets|Venus"_s, 600.5}}));
    QVERIFY(!m_preferences->text(u"lastDeck"_s));
}

// The hooks are copied out and may outlive the store. They must stay callable then and write
// nothing, even though the Preferences still exist.
void TestStudyProgress::hooksDoNothingOnceStoreIsGone()
{
    const LeitnerSync sync = m_store->sync();
    QVERIFY(sync.onGrade && sync.onSnapshot);
    m_store.reset();
    sync.onGrade(u"planets|Mars"_s, 5, 10.0);
    sync.onSnapshot({{u"planets|Venus"_s, 5}}, {{u"planets|Venus"_s, 10.0}});
    QVERIFY(m_preferences->value(u"leitner"_s).isUndefined());
    QVERIFY(m_preferences->value(u"learnedAt"_s).isUndefined());
}

void TestStudyProgress::seesBoxesWrittenByAnotherProcess()
{
    // The store keeps the decoded map while the stored value is unchanged; another process's
    // writes, even of the same size in quick succession, must still reach box() and masteredCount().
    for (int round = 0; round < 20; ++round) {
        // Puts box 1 in memory and in storage, so that each round starts from a value the child
        // then replaces.
        QVERIFY(m_store->grade(planets, planets.cards[0], false));
        QCOMPARE(m_store->box(planets, planets.cards[0]), 1);
        QCOMPARE(m_store->masteredCount(planets), 0);

        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same program in its "boxes" mode. It writes 3 and then 5, and the store has
        // to answer with the last.
        writer.start(QCoreApplication::applicationFilePath(),
                     {u"boxes"_s, m_folder->path(), u"planets|Mars"_s, u"3"_s, u"5"_s});
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(m_store->box(planets, planets.cards[0]), 5);
        QCOMPARE(m_store->masteredCount(planets), 1);
    }
}

void TestStudyProgress::gradeBuildsOnAnotherProcessesWrite()
{
    // The boxes are in memory when another process writes; the grade that follows must not take
    // its own one-entry change for the whole stored map.
    QCOMPARE(m_store->masteredCount(planets), 0);
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(),
                 {u"boxes"_s, m_folder->path(), u"planets|Mars"_s, u"5"_s});
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitCode(), 0);

    // Grading Venus must add to the child's map. Built on the empty map in memory, it would erase
    // Mars and its box 5.
    QVERIFY(m_store->grade(planets, planets.cards[1], true));
    QCOMPARE(m_store->box(planets, planets.cards[0]), 5);
    QCOMPARE(m_store->box(planets, planets.cards[1]), 2);
    QCOMPARE(m_store->masteredCount(planets), 1);
    // And once more with the boxes in memory: a grade changes its one entry.
    QVERIFY(m_store->grade(planets, planets.cards[0], false));
    QCOMPARE(m_store->masteredCount(planets), 0);
    QCOMPARE(stored(u"leitner"_s), Entries({{u"planets|Mars"_s, 1}, {u"planets|Venus"_s, 2}}));
}

// Rows up to "after a nested entry" are well-formed CBOR, where an unusable value costs only its
// own entry. The later rows are damaged, and there even the good "d|Mars" entry in front of the
// damage is not used.
void TestStudyProgress::readsTheStoredBytes_data()
{
    QTest::addColumn<QString>("front"); // of a card in deck "d"
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("box");

    const QString text = u"Cr\u00e8me \u706b\u661f \U0001F600"_s;
    QTest::newRow("accents, CJK and an emoji")
        << text << QCborMap{{u"d|"_s + text, 5}}.toCborValue().toCbor() << 5;
    // "d|Mars" is 66647c4d617273; written by hand for the forms our own writer never makes.
    const auto mars = [](const char *before, const char *after) {
        return QByteArray::fromHex(before) + QByteArray::fromHex("66647c4d617273") +
               QByteArray::fromHex(after);
    };
    QTest::newRow("whole") << u"Mars"_s << mars("a1", "05") << 5;
    QTest::newRow("key in chunks") << u"Mars"_s << QByteArray::fromHex("a17f62647c644d617273ff04") << 4;
    QTest::newRow("map of unknown length") << u"Mars"_s << mars("bf", "03ff") << 3;
    QTest::newRow("half-precision 3.0") << u"Mars"_s << mars("a1", "f94200") << 3;
    // Negative boxes are read as stored, neither raised to 1 nor dropped.
    QTest::newRow("negative") << u"Mars"_s << mars("a1", "20") << -1;
    QTest::newRow("the last of a key stored twice") << u"Mars"_s << mars("a266647c4d61727302", "04") << 4;
    // Here and in the next row the value is no plain number that fits a signed 64-bit integer, so
    // the entry is dropped and the card reads as box 1.
    QTest::newRow("tagged value") << u"Mars"_s << mars("a1", "c105") << 1;
    QTest::newRow("beyond 64 bits") << u"Mars"_s << mars("a1", "1bffffffffffffffff") << 1;
    QTest::newRow("after a nested entry") << u"Mars"_s << mars("a26178a1617901", "05") << 5;
    // Damage anywhere reads as no boxes at all.
    QTest::newRow("bytes after the map") << u"Mars"_s << mars("a1", "0500") << 1;
    // The head announces two pairs and only one follows.
    QTest::newRow("cut short") << u"Mars"_s << mars("a2", "05") << 1;
    QTest::newRow("a key that is not UTF-8") << u"Mars"_s << mars("a2", "0562c32801") << 1;
    QTest::newRow("a length past the end") << u"Mars"_s << mars("a2", "057a7fffffff") << 1;
}

void TestStudyProgress::readsTheStoredBytes()
{
    QFETCH(QString, front);
    QFETCH(QByteArray, stored);
    QFETCH(int, box);
    // Written past Preferences, and before the store has read anything in this run, so its first
    // look meets exactly these bytes.
    QFile file(m_folder->filePath(u"leitner.cbor"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(stored), stored.size());
    file.close();

    const Deck deck{u"d"_s, u"D"_s, {card(front), card(u"Other"_s)}};
    QCOMPARE(m_store->box(deck, deck.cards[0]), box);
    // No row has an entry for this card, so it is in box 1 whatever the bytes are.
    QCOMPARE(m_store->box(deck, deck.cards[1]), 1);
    QCOMPARE(m_store->masteredCount(deck), box > 4 ? 1 : 0);
    // boxesOf() gives one box per card in the deck's order, and must agree with box().
    QCOMPARE(m_store->boxes().boxesOf(deck), (QList<qint64>{box, 1}));
}

int main(int argc, char **argv)
{
    // Comes before QCoreApplication and Qt Test, which would take these arguments for test names.
    // The directory and the key are required; the boxes start at the fourth argument.
    if (argc >= 4 && qstrcmp(argv[1], "boxes") == 0) {
        QStringList boxes;
        for (int i = 4; i < argc; ++i)
            boxes.append(QString::fromLocal8Bit(argv[i]));
        return runBoxWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), boxes);
    }
    QCoreApplication app(argc, argv);
    TestStudyProgress test;
    // Needed because main() is written by hand; Qt's own test main macros include it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_studyprogress.moc"
