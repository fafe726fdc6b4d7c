/*
 * Checks that stored values survive restarts, concurrent writers, kills, abandoned locks, damaged
 * files and a full disk. The same program is also its own child process: startChild() and
 * killedGraderLosesNoAcknowledgedGrade() start it again with a mode word, and main() then runs one
 * of the writer loops instead of the tests. Parent and child share the test's temporary folder,
 * the child's exit state and, for graders, the lines printed after each saved grade. Many results
 * are read back through a new Preferences on the same folder, so that the comparison is with the
 * files and not with the writer's memory.
 */
#include "Preferences.h"
#include "ProgressStore.h"
#include "SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Used by the child as its loop count and by the parent as its expectation: two writers must leave
// 2 * 300 = 600 entries.
constexpr int updatesPerWriter = 300;
// 4 MiB, so that writing one value takes long enough for a kill to land inside it.
constexpr qsizetype bigValueSize = 4 * 1024 * 1024;

// Child mode "update DIR TAG": adds TAG-0 … TAG-n to the map under "shared", one update each.
int runUpdater(const QString &directory, const QString &tag)
{
    Preferences preferences(directory);
    for (int i = 0; i < updatesPerWriter; ++i) {
        // The new map is built from the value handed to the callback, not from an earlier read;
        // otherwise the other writer's entries added in between would be lost. On the first call
        // nothing is stored, and toMap() of an undefined value gives an empty map.
        const Result<void> written = preferences.update(u"shared"_s, [&](const QCborValue &stored) {
            QCborMap map = stored.toMap();
            map.insert(tag + u'-' + QString::number(i), i);
            return QCborValue(map);
        });
        if (!written)
            return 1;
    }
    return 0;
}

// Child mode "rewrite DIR": writes big values of one repeated byte until it is killed.
int runRewriter(const QString &directory)
{
    Preferences preferences(directory);
    for (int i = 0;; ++i) {
        // The letter changes with each write, e.g. i = 27 gives 'b', so a file mixed from two
        // writes would contain two different letters.
        if (!preferences.set(u"big"_s, QByteArray(bigValueSize, char('a' + i % 26))))
            return 1;
    }
}

enum Damage
{
    cutByOneByte,
    oneBoxNotAnInteger,
    emptied,
    notCbor
};

// Child mode "grade DIR TAG": grades new cards until killed, printing each one once it is saved.
int runGrader(const QString &directory, const QString &tag)
{
    Preferences preferences(directory);
    // The callable returns the same number each time, so what is stored does not depend on when
    // the test runs.
    ProgressStore store(preferences, [] { return 1.7e9; });
    // The id "d" is part of the stored keys: the parent looks the cards up as "d|" followed by the
    // printed front.
    const Deck deck{u"d"_s, u"D"_s};
    for (int i = 0;; ++i) {
        const QString front = tag + u'-' + QString::number(i);
        // A failed grade ends the child with code 1, which the parent tells from a kill by the
        // exit status.
        if (!store.grade(deck, Card{front, u"A"_s}, true))
            return 1;
        std::printf("%s\n", qPrintable(front));
        // Output to a pipe is buffered in full blocks, so without the flush a kill would discard
        // lines for grades already saved. A kill between saving and printing only leaves a grade
        // the parent does not ask for.
        std::fflush(stdout);
    }
}

// The child belongs to parent and is deleted with it at the latest. Its output is forwarded to the
// test's own, so it cannot be read here; start() returns before the child is running, and callers
// wait as they need.
QProcess *startChild(QObject *parent, const QStringList &arguments)
{
    auto *child = new QProcess(parent);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->start(QCoreApplication::applicationFilePath(), arguments);
    return child;
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsOnlyTheStoredKind_data();
    void readsOnlyTheStoredKind();
    void damagedFileIsSetAsideNotWrittenOver_data();
    void damagedFileIsSetAsideNotWrittenOver();
    void writesReplaceWholeValue();
    void removes();
    void severalKeysChangeAsOne();
    void failedWriteSaysWhyAndChangesNothing();
    void valuesSurviveRestart();
    void seesChangesOfAnotherInstance();
    void concurrentUpdatesLoseNothing();
    void killedWriterLeavesWholeValue();
    void lockOfNoLiveHolderCostsNoWait_data();
    void lockOfNoLiveHolderCostsNoWait();
    void liveHolderIsWaitedFor();
    void fullDiskLosesNoAcknowledgedGrade();
    void removesStaleTemporaries();
    void killedGraderLosesNoAcknowledgedGrade();

private:
    // Optional so that init() can replace it before each test function and data row.
    std::optional<QTemporaryDir> m_folder;
    QString directory() const { return m_folder->path(); }
};

void TestPreferences::init()
{
    // emplace() first destroys the previous folder, which deletes its files, so each test starts
    // with nothing stored.
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
}

void TestPreferences::readsOnlyTheStoredKind_data()
{
    QTest::addColumn<QCborValue>("stored");
    QTest::addColumn<bool>("isData");
    QTest::addColumn<bool>("isMap");
    QTest::addColumn<bool>("isText");

    // The length is given because the first byte is zero; read as a C string the literal would be
    // empty.
    QTest::newRow("bytes") << QCborValue(QByteArray("\x00\xff", 2)) << true << false << false;
    // Empty data is still data: data() must return an optional that holds an empty array, not an
    // empty optional.
    QTest::newRow("empty bytes") << QCborValue(QByteArray()) << true << false << false;
    QTest::newRow("map") << QCborValue(QCborMap{{u"k"_s, 1}}) << false << true << false;
    QTest::newRow("text") << QCborValue(u"planets"_s) << false << false << true;
    QTest::newRow("Boolean") << QCborValue(true) << false << false << false;
    QTest::newRow("integer") << QCborValue(5) << false << false << false;
    QTest::newRow("array") << QCborValue(QCborArray{1, 2}) << false << false << false;
}

void TestPreferences::readsOnlyTheStoredKind()
{
    QFETCH(QCborValue, stored);
    QFETCH(bool, isData);
    QFETCH(bool, isMap);
    QFETCH(bool, isText);

    Preferences preferences(directory());
    QVERIFY(preferences.set(u"key"_s, stored));
    QCOMPARE(preferences.data(u"key"_s).has_value(), isData);
    QCOMPARE(preferences.map(u"key"_s).has_value(), isMap);
    QCOMPARE(preferences.text(u"key"_s).has_value(), isText);
    // value() returns what is stored whatever its kind, so it also covers the Boolean, integer and
    // array rows, for which the three typed readers give nothing.
    QCOMPARE(preferences.value(u"key"_s), stored);
    if (isData)
        QCOMPARE(*preferences.data(u"key"_s), stored.toByteArray());

    QVERIFY(!preferences.data(u"missing"_s));
    QVERIFY(!preferences.map(u"missing"_s));
    QVERIFY(!preferences.text(u"missing"_s));
    QVERIFY(preferences.value(u"missing"_s).isUndefined());
}

void TestPreferences::damagedFileIsSetAsideNotWrittenOver_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<int>("boxesKept"); // of the 300 stored, after the next grade

    enum
    {
        cutByOneByte,
        oneBoxNotAnInteger,
        emptied,
        notCbor
    };
    QTest::newRow("cut by one byte") << int(cutByOneByte) << 0;
    QTest::newRow("emptied") << int(emptied) << 0;
    QTest::newRow("not CBOR") << int(notCbor) << 0;
    // This map still parses, so only Q7's entry is lost: 300 - 1 = 299.
    QTest::newRow("one box 2.5") << int(oneBoxNotAnInteger) << 299;
}

// A file that does not read is moved aside whole before the next grade, the user is told, and
// progress starts afresh; inside a map that reads only the wrong entry is dropped.
void TestPreferences::damagedFileIsSetAsideNotWrittenOver()
{
    QFETCH(int, damage);
    QFETCH(int, boxesKept);

    const Deck deck{u"planets"_s, u"Planets"_s};
    QCborMap boxes;
    for (int i = 0; i < 300; ++i)
        boxes.insert(StudyProgress::key(deck, Card{u"Q%1"_s.arg(i), u"A"_s}), 1 + i % 5);
    // Q7 is already in the map, so this insert replaces its value and the count stays 300.
    if (damage == oneBoxNotAnInteger)
        boxes.insert(StudyProgress::key(deck, Card{u"Q7"_s, u"A"_s}), 2.5);
    QByteArray bytes = boxes.toCborValue().toCbor();
    // Without its last byte the encoded map breaks off before its end, so it does not parse
    // although nearly all of it is intact.
    if (damage == cutByOneByte)
        bytes.chop(1);
    else if (damage == emptied)
        bytes.clear();
    else if (damage == notCbor)
        bytes = "not cbor at all \xff";
    const QString path = directory() + u"/leitner.cbor"_s;
    {
        // The block closes the file, so the bytes are on disk before the store below reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    Preferences preferences(directory());
    ProgressStore store(preferences, [] { return 1.7e9; });
    // A right answer moves a new card to box 2 and the second one to box 3. Finding 3 below shows
    // that the second grade built on the saved first one instead of starting afresh again.
    QVERIFY(store.grade(deck, Card{u"new"_s, u"A"_s}, true));
    QVERIFY(store.grade(deck, Card{u"new"_s, u"A"_s}, true));
    const LeitnerSync::Boxes found = StudyProgress::readBoxes(Preferences(directory()));
    // The card "new" is taken off the count to leave those of the 300 that were kept.
    qInfo("grades made 2, acknowledged 2; boxes stored 300, found afterwards %lld",
          qlonglong(found.size() - 1));
    QCOMPARE(found.size(), boxesKept + 1);
    QCOMPARE(found.value(StudyProgress::key(deck, Card{u"new"_s, u"A"_s})), 3);

    const QStringList aside = QDir(directory()).entryList({u"leitner.damaged-*.cbor"_s}, QDir::Files);
    // Two grades were made, but the damaged file must be moved aside once: the second grade
    // already finds a good one.
    QCOMPARE(aside.size(), boxesKept ? 0 : 1);
    QCOMPARE(store.damageNotice().isEmpty(), boxesKept != 0);
    if (!aside.isEmpty()) {
        QVERIFY2(
            QRegularExpression(u"^leitner\\.damaged-\\d{8}-\\d{6}\\.cbor$"_s).match(aside.first()).hasMatch(),
            qPrintable(aside.first()));
        QFile kept(directory() + u'/' + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The file set aside must be byte for byte the damaged one, so nothing that might still be
        // recovered is lost.
        QCOMPARE(kept.readAll(), bytes);
        QVERIFY2(store.damageNotice().contains(aside.first()), qPrintable(store.damageNotice()));
    }
}

void TestPreferences::writesReplaceWholeValue()
{
    Preferences preferences(directory());
    QVERIFY(preferences.set(u"leitner"_s, QCborMap{{u"a"_s, 1}, {u"b"_s, 2}}));
    // The second map must replace the first, not merge with it: "a" and "b" are gone afterwards.
    // The text that follows shows that a key may also change its kind.
    QVERIFY(preferences.set(u"leitner"_s, QCborMap{{u"c"_s, 3}}));
    QCOMPARE(preferences.map(u"leitner"_s), QCborMap({{u"c"_s, 3}}));
    QVERIFY(preferences.set(u"leitner"_s, u"now a text"_s));
    QVERIFY(!preferences.map(u"leitner"_s));
    QCOMPARE(preferences.text(u"leitner"_s), u"now a text"_s);
}

void TestPreferences::removes()
{
    Preferences preferences(directory());
    QVERIFY(preferences.set(u"pendingVoiceCard"_s, QCborMap{{u"front"_s, u"Q"_s}}));
    QVERIFY(preferences.set(u"lastDeck"_s, u"planets"_s));
    QVERIFY(preferences.remove(u"pendingVoiceCard"_s));
    QVERIFY(preferences.value(u"pendingVoiceCard"_s).isUndefined());
    // A new instance has to read the folder, so this shows the removal reached the disk and not
    // only the first instance's memory.
    QVERIFY(Preferences(directory()).value(u"pendingVoiceCard"_s).isUndefined());
    QCOMPARE(preferences.text(u"lastDeck"_s), u"planets"_s);
    // Removing a key that was never stored counts as success.
    QVERIFY(preferences.remove(u"never stored"_s));
    // An undefined value returned from the callback removes the key.
    QVERIFY(preferences.update(u"lastDeck"_s, [](const QCborValue &) { return QCborValue(); }));
    QVERIFY(!preferences.text(u"lastDeck"_s));
}

void TestPreferences::severalKeysChangeAsOne()
{
    Preferences preferences(directory());
    QVERIFY(preferences.set(u"a"_s, 1));
    // "a" goes from 1 to 2 and "b" is created. "c" is named but not returned, and as it was never
    // stored it stays undefined.
    QVERIFY(preferences.update({u"a"_s, u"b"_s, u"c"_s}, [](const Preferences::Values &stored) {
        // Each key comes as it is stored; one left out keeps its value.
        return Preferences::Values{{u"a"_s, stored.value(u"a"_s).toInteger() + 1}, {u"b"_s, u"new"_s}};
    }));
    QCOMPARE(preferences.value(u"a"_s), QCborValue(2));
    QCOMPARE(preferences.text(u"b"_s), u"new"_s);
    QVERIFY(preferences.value(u"c"_s).isUndefined());
}

// A folder where a value's file belongs refuses every write of it, even for root.
void TestPreferences::failedWriteSaysWhyAndChangesNothing()
{
    Preferences preferences(directory());
    QVERIFY(preferences.set(u"kept"_s, u"before"_s));
    QVERIFY(QDir(directory()).mkdir(u"blocked.cbor"_s));

    const Result<void> written = preferences.set(u"blocked"_s, 7);
    QVERIFY(!written);
    QCOMPARE(written.error().kind(), Error::Kind::Storage);
    QVERIFY(!written.error().description().isEmpty());
    // Both keys are named but only the blocked one is given a new value; its failure must leave
    // "kept" as it was.
    QVERIFY(!preferences.update({u"kept"_s, u"blocked"_s}, [](const Preferences::Values &) {
        return Preferences::Values{{u"blocked"_s, 8}};
    }));
    QCOMPARE(preferences.text(u"kept"_s), u"before"_s);
    // No temporary file or lock is left behind.
    QCOMPARE(QDir(directory()).entryList({u"*.cbor.*"_s}, QDir::Files | QDir::Hidden), QStringList());
}

void TestPreferences::valuesSurviveRestart()
{
    const QByteArray document = "{\"decks\":[]}";
    const QCborMap boxes{{u"planets|Mars"_s, 5}, {u"planets|Q \u00e9"_s, 1}};
    // A quarter is exact in binary, so the value can be compared for equality after the round
    // trip.
    const QCborMap times{{u"planets|Mars"_s, 1.7e9 + 0.25}};
    {
        // The block ends the first instance before the next one opens the folder, as a restart
        // would.
        Preferences preferences(directory());
        QVERIFY(preferences.set(u"decksCache"_s, document));
        QVERIFY(preferences.set(u"leitner"_s, boxes));
        QVERIFY(preferences.set(u"learnedAt"_s, times));
        QVERIFY(preferences.set(u"lastDeck"_s, u"planets"_s));
        QVERIFY(preferences.set(u"quizAutoNext"_s, true));
        // The slash, the dots and the colon would lead out of the folder or into a subfolder if
        // the key were used as a path unchanged.
        QVERIFY(preferences.set(u"key/with ../odd:chars"_s, 7));
    }
    const Preferences restarted(directory());
    QCOMPARE(restarted.data(u"decksCache"_s), document);
    QCOMPARE(restarted.map(u"leitner"_s), boxes);
    // Boxes must come back as integers and times as doubles, since readers tell the kinds apart.
    QVERIFY(restarted.map(u"leitner"_s)->value(u"planets|Mars"_s).isInteger());
    QCOMPARE(restarted.map(u"learnedAt"_s), times);
    QVERIFY(restarted.map(u"learnedAt"_s)->value(u"planets|Mars"_s).isDouble());
    QCOMPARE(restarted.text(u"lastDeck"_s), u"planets"_s);
    QCOMPARE(restarted.value(u"quizAutoNext"_s), QCborValue(true));
    QCOMPARE(restarted.value(u"key/with ../odd:chars"_s), QCborValue(7));
    // Every key stays inside the folder.
    QVERIFY(QDir(directory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void TestPreferences::seesChangesOfAnotherInstance()
{
    Preferences reader(directory());
    Preferences writer(directory());
    QVERIFY(reader.value(u"box"_s).isUndefined());
    // Values of one size written in quick succession: a stale cached read would show up here.
    for (int i = 0; i < 200; ++i) {
        QVERIFY(writer.set(u"box"_s, QCborMap{{u"k"_s, 10 + i % 10}}));
        // Taken after the first write, so the two writes that follow must change it. With i = 7
        // the reader sees 17 and then 37; 27 is replaced before it is read.
        const quint64 before = reader.revision(u"box"_s);
        QCOMPARE(reader.map(u"box"_s), QCborMap({{u"k"_s, 10 + i % 10}}));
        QVERIFY(writer.set(u"box"_s, QCborMap{{u"k"_s, 20 + i % 10}}));
        QVERIFY(writer.set(u"box"_s, QCborMap{{u"k"_s, 30 + i % 10}}));
        QCOMPARE(reader.map(u"box"_s), QCborMap({{u"k"_s, 30 + i % 10}}));
        QVERIFY(reader.revision(u"box"_s) != before);
    }
    QVERIFY(writer.remove(u"box"_s));
    QVERIFY(reader.value(u"box"_s).isUndefined());
}

void TestPreferences::concurrentUpdatesLoseNothing()
{
    // Both children are started before either is waited for, so their updates overlap.
    QProcess *first = startChild(this, {u"update"_s, directory(), u"first"_s});
    QProcess *second = startChild(this, {u"update"_s, directory(), u"second"_s});
    for (QProcess *child : {first, second}) {
        // Exit code 1 would mean that an update reported failure, which is checked apart from lost
        // entries.
        QVERIFY(child->waitForFinished(120'000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }
    const QCborMap shared = Preferences(directory()).map(u"shared"_s).value_or(QCborMap());
    // A smaller count would mean that one writer had stored a map built from a stale read.
    QCOMPARE(shared.size(), 2 * updatesPerWriter);
    for (int i = 0; i < updatesPerWriter; ++i) {
        QCOMPARE(shared.value(u"first-"_s + QString::number(i)), QCborValue(i));
        QCOMPARE(shared.value(u"second-"_s + QString::number(i)), QCborValue(i));
    }
}

void TestPreferences::killedWriterLeavesWholeValue()
{
    Preferences preferences(directory());
    for (int round = 0; round < 5; ++round) {
        QProcess *child = startChild(this, {u"rewrite"_s, directory()});
        QVERIFY(child->waitForStarted());
        // Let it get through some writes so the kill lands in the middle of one.
        const auto firstValue = preferences.data(u"big"_s);
        // In the first round nothing is stored and any value will do; later the value must differ
        // from the one just read, so this child is known to be writing.
        QTRY_VERIFY(preferences.data(u"big"_s).has_value() && preferences.data(u"big"_s) != firstValue);
        child->kill();
        QVERIFY(child->waitForFinished());
        // A normal exit here would mean that a write had failed and the child had ended by itself
        // before the kill.
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);

        const std::optional<QByteArray> value = Preferences(directory()).data(u"big"_s);
        QVERIFY(value);
        QCOMPARE(value->size(), bigValueSize);
        // The first byte must fill the whole value, so it comes from one write. front() needs a
        // value that is not empty, which the size check before it ensures.
        QCOMPARE(value->count(value->front()), bigValueSize);
        // The dead writer's lock does not block the next write.
        QVERIFY(preferences.set(u"big"_s, QByteArray("small")));
        QCOMPARE(preferences.data(u"big"_s), QByteArray("small"));
        delete child;
    }
}

namespace {

// `flock` from util-linux holding the lock of `key`, in one process that becomes `command` once it
// holds it (so that no child of it keeps the lock after it is killed).
std::unique_ptr<QProcess> holdLock(const QString &directory, const QString &key, const QString &command)
{
    auto holder = std::make_unique<QProcess>();
    holder->start(u"flock"_s, {u"--no-fork"_s, directory + u'/' + key + u".cbor.lock"_s, u"-c"_s,
                               u"echo held; "_s + command});
    // "held" is printed only once flock has the lock, so the caller never goes on too early. A
    // null result means that no such line came within 10 s.
    if (!holder->waitForReadyRead(10'000) || holder->readLine() != "held\n")
        return nullptr;
    return holder;
}

} // namespace

void TestPreferences::lockOfNoLiveHolderCostsNoWait_data()
{
    QTest::addColumn<bool>("killedHolder"); // else an empty lock file left over
    QTest::newRow("holder killed while holding it") << true;
    QTest::newRow("empty lock file left over") << false;
}

// A lock whose holder is gone is taken at once, even when its file is fresh and says nothing of
// who held it. The bound is well below the ten seconds such a lock used to cost.
void TestPreferences::lockOfNoLiveHolderCostsNoWait()
{
    QFETCH(bool, killedHolder);
    std::unique_ptr<QProcess> holder;
    if (killedHolder) {
        // With exec the shell becomes sleep. Run as a child, sleep would inherit the locked
        // descriptor and keep the lock after the kill.
        holder = holdLock(directory(), u"box"_s, u"exec sleep 60"_s);
        QVERIFY(holder);
        holder->kill();
        // Waits until the holder is really gone, so that its exit is not part of the measured
        // time.
        QVERIFY(holder->waitForFinished());
    } else {
        QFile leftOver(directory() + u"/box.cbor.lock"_s);
        QVERIFY(leftOver.open(QIODevice::WriteOnly));
    }
    Preferences preferences(directory());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(preferences.set(u"box"_s, 3));
    QVERIFY2(timer.elapsed() < 5'000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(preferences.value(u"box"_s), QCborValue(3));
}

// A write waits for a live holder to let go.
void TestPreferences::liveHolderIsWaitedFor()
{
    const QString mark = directory() + u"/released"_s;
    // The mark is made while the lock is still held, so finding it after set() returns shows that
    // the write waited the half second out.
    const std::unique_ptr<QProcess> holder = holdLock(directory(), u"box"_s, u"sleep 0.5; touch "_s + mark);
    QVERIFY(holder);
    QVERIFY(Preferences(directory()).set(u"box"_s, 3));
    QVERIFY(QFile::exists(mark));
    QVERIFY(holder->waitForFinished());
}

// Grades until a small disk is full: every grade acknowledged is found afterwards, the failures
// say why, and once space is free again the next grade keeps them all.
void TestPreferences::fullDiskLosesNoAcknowledgedGrade()
{
    SmallDisk disk(directory(), 64 * 1024);
    if (!disk.mounted())
        QSKIP("This process may not mount a tmpfs");
    const QString filler = directory() + u"/filler"_s;
    {
        // Takes 16 of the 64 KiB now; deleting it later is how the test makes room again.
        QFile file(filler);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(16 * 1024, 'x')), 16 * 1024);
    }

    Preferences preferences(directory() + u"/preferences"_s);
    ProgressStore store(preferences, [] { return 1.7e9; });
    const Deck deck{u"planets"_s, u"Planets"_s};
    // The front is part of the key in both the boxes and the learned times. At over 200 bytes
    // each, 150 cards need more than 60,000 bytes, which the roughly 48 KiB left cannot hold.
    const auto card = [](int i) { return Card{u"%1 "_s.arg(i) + QString(200, u'q'), u"A"_s}; };
    constexpr int made = 150;
    QList<int> acknowledged;
    QString failure;
    // Grading goes on after a failure, so the acknowledged numbers need not be consecutive;
    // failure keeps the last reason.
    for (int i = 0; i < made; ++i) {
        if (const Result<void> graded = store.grade(deck, card(i), true); graded)
            acknowledged.append(i);
        else
            failure = graded.error().description();
    }
    // The disk has to fill up midway: after more than 10 saved grades, but before all 150.
    QVERIFY2(acknowledged.size() > 10 && acknowledged.size() < made,
             qPrintable(QString::number(acknowledged.size())));
    QVERIFY2(failure.contains(u"No space left on device"_s),
             qPrintable(failure + QString::number(acknowledged.size())));
    QVERIFY2(store.saveFailure().contains(u"No space left on device"_s), qPrintable(store.saveFailure()));

    // Each call reads the folder through a new instance and counts the acknowledged cards that
    // have both box 2 and a learned time. The list is captured by reference, so the card appended
    // later is counted too.
    const auto found = [&] {
        const Preferences restarted(preferences.directory());
        const LeitnerSync::Boxes boxes = StudyProgress::readBoxes(restarted);
        const LeitnerSync::LearnedTimes times = StudyProgress::readLearnedAt(restarted);
        int count = 0;
        for (int i : std::as_const(acknowledged))
            count += boxes.value(StudyProgress::key(deck, card(i))) == 2 &&
                     times.contains(StudyProgress::key(deck, card(i)));
        return count;
    };
    qInfo("grades made %d, acknowledged %lld, found afterwards %d", made, qlonglong(acknowledged.size()),
          found());
    QCOMPARE(found(), acknowledged.size());

    QVERIFY(QFile::remove(filler));
    // Number 150 was not used by the loop, which ended at 149, so this is a new card that needs
    // extra space.
    QVERIFY(store.grade(deck, card(made), true));
    acknowledged.append(made);
    QCOMPARE(found(), acknowledged.size());
    // The successful grade must also clear the earlier failure message.
    QCOMPARE(store.saveFailure(), QString());
}

void TestPreferences::removesStaleTemporaries()
{
    const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-2 * 60 * 60);
    const QStringList names{u"counters.cbor.AbC123"_s, u"leitner.cbor.XyZ789"_s, u"leitner.cbor.lock"_s,
                            u"notes.txt.AbC123"_s};
    for (const QString &name : names) {
        QFile file(directory() + u'/' + name);
        // Setting a file's time needs the file to be open.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One temporary is fresh: a write under way in another process.
        if (name != u"leitner.cbor.XyZ789"_s)
            QVERIFY(file.setFileTime(twoHoursAgo, QFileDevice::FileModificationTime));
    }
    // Constructing the object is enough to clean up. Of the four files only counters.cbor.AbC123
    // goes: the others are fresh, a lock, or not named after a .cbor file.
    const Preferences preferences(directory());
    QCOMPARE(QDir(directory()).entryList(QDir::Files, QDir::Name),
             (QStringList{u"leitner.cbor.XyZ789"_s, u"leitner.cbor.lock"_s, u"notes.txt.AbC123"_s}));
}

// Graders killed at random moments: every file still reads and every grade a grader reported
// saved is found.
void TestPreferences::killedGraderLosesNoAcknowledgedGrade()
{
    constexpr int kills = 50;
    // The fixed seed repeats the same delays in each run, from 0 to 4,999 microseconds.
    QRandomGenerator random(42);
    QStringList acknowledged;
    for (int round = 0; round < kills; ++round) {
        // Not made by startChild(), because this child's output must stay readable here instead of
        // being forwarded.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {u"grade"_s, directory(), u"r"_s + QString::number(round)});
        // Waits for the first printed grade, so each round is killed with at least one
        // acknowledged.
        QVERIFY(child.waitForReadyRead());
        QThread::usleep(random.bounded(5000));
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The output ends in a line break, so the split leaves an empty last piece that is
        // skipped.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                acknowledged.append(QString::fromUtf8(line));
        }
    }
    Preferences preferences(directory());
    for (const QString &key : {u"leitner"_s, u"learnedAt"_s, u"lastDeck"_s})
        QVERIFY2(!preferences.value(key).isUndefined(), qPrintable(key));
    const LeitnerSync::Boxes boxes = StudyProgress::readBoxes(preferences);
    qsizetype found = 0;
    // Each comparison adds 1 or 0. The round number in the tag keeps fronts distinct, e.g. "r3-0",
    // so each card was graded right once and must be in box 2.
    for (const QString &front : std::as_const(acknowledged))
        found += boxes.value(u"d|"_s + front) == 2;
    qInfo("kills %d, grades acknowledged %lld, found afterwards %lld, grades stored %lld", kills,
          qlonglong(acknowledged.size()), qlonglong(found), qlonglong(boxes.size()));
    QCOMPARE(found, acknowledged.size());
    // Had a kill left a file that does not read, the next grader would have set it aside under
    // such a name.
    QCOMPARE(QDir(directory()).entryList({u"*.damaged-*"_s}, QDir::Files), QStringList());
}

// The child modes are checked before QTest sees the arguments, which it would take for names of
// test functions. The counts include the program's name, so "update" with a folder and a tag makes
// 4.
int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "update") == 0)
        return runUpdater(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && qstrcmp(argv[1], "grade") == 0)
        return runGrader(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && qstrcmp(argv[1], "rewrite") == 0)
        return runRewriter(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestPreferences test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences.moc"
