/*
 * Tests the import of card files from the file on disk to the finished set or the error text. Most
 * tests write a file into one shared temporary folder and pass its path to readCardFile(); the
 * Debian tests read installed files, and the size limit test calls AnkiPackage::read() directly.
 * Each slot ending in _data fills a table, and QTest runs the slot of the same name once for each
 * row, which fetches its columns by name. Error texts are compared whole, so a change of wording
 * in the importer has to be repeated here.
 */
#include "AnkiPackage.h"
#include "CardFile.h"
#include "PackageMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <zstd.h>

using namespace Qt::StringLiterals;

using Entries = QList<std::pair<QString, QByteArray>>;
using PackageMaker::DeckTable;
using PackageMaker::Note;

namespace {

// Where Debian's kdeedu-kvtml-data puts its vocabulary files.
const QString vocabularyFolder = u"/usr/share/apps/kvtml"_s;

// Gives an empty path when the file can't be opened or takes fewer bytes than asked. The file is
// closed on return, so its bytes are flushed before the importer opens it.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Expected error for a file that was understood but gave no card; `name` is the file name without
// its folder.
QString noCard(const QString &name)
{
    return u"Couldn't import %1: it holds no card with both a front and a back."_s.arg(name);
}

// Expected error for bytes that contradict the encoding the XML declares. The refusal table and
// the walk over Debian's files both use it.
QString misencodedError(const QString &name)
{
    return u"Couldn't import %1: it is not UTF-8 text, which it says it is (save it as UTF-8 and import it "
           "again)."_s.arg(name);
}

} // namespace

// QTest runs the private slots as tests and pairs each with its _data slot by name, so a renamed
// test needs both names changed.
class TestCardFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsPackages_data();
    void readsPackages();
    void refusesBadPackages_data();
    void refusesBadPackages();
    void capsTheUnpackedCollection_data();
    void capsTheUnpackedCollection();
    void readsDebianVocabularyFiles_data();
    void readsDebianVocabularyFiles();
    void readsEveryDebianVocabularyFile();
    void readsOtherFiles_data();
    void readsOtherFiles();
    void refusesUnreadableFiles_data();
    void refusesUnreadableFiles();

private:
    // Lives as long as the test object and is deleted with it. Rows that reuse a name, such as
    // spanish.apkg, overwrite the file of the row before.
    QTemporaryDir m_dir;
};

void TestCardFile::readsPackages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<Card>>("cards");
    QTest::addColumn<QStringList>("notes");

    // Both notes lie in deck 7. The third field of the second note must not reach its card, as the
    // first two fields make the sides.
    const QList<Note> spanish{{{u"perro"_s, u"dog"_s}, 7}, {{u"gato"_s, u"cat"_s, u"extra field"_s}, 7}};
    const QList<Card> spanishCards{{u"perro"_s, u"dog"_s}, {u"gato"_s, u"cat"_s}};
    // The sets below are expected to be called "Spanish", the last part of the deck's path.
    const QList<std::pair<qint64, QString>> decks{{1, u"Default"_s}, {7, u"Languages::Spanish"_s}};

    QTest::newRow("collection.anki2, decks as JSON")
        << u"spanish.apkg"_s
        << Entries{{u"collection.anki2"_s, PackageMaker::collection(spanish, decks)}, {u"media"_s, "{}"}}
        << u"Spanish"_s << spanishCards << QStringList();

    // A readable collection with one card of its own. An importer that picked it over the newer
    // entry would return "Please update" instead of the two Spanish cards, and the row would fail.
    const QByteArray stub =
        PackageMaker::collection({{{u"Please update"_s, u"to read this"_s}}}, {{1, u"Default"_s}});
    QTest::newRow("collection.anki21 beside the old name's stub, a decks table")
        << u"spanish.apkg"_s
        << Entries{{u"collection.anki2"_s, stub},
                   {u"collection.anki21"_s, PackageMaker::collection(spanish, decks, DeckTable::Table)}}
        << u"Spanish"_s << spanishCards << QStringList();

    // The same collection as in the row above, but as a zstd frame inside the zip, so it has to be
    // unpacked twice.
    QTest::newRow("collection.anki21b, zstd, beside the old name's stub")
        << u"spanish.apkg"_s
        << Entries{{u"collection.anki2"_s, stub},
                   {u"collection.anki21b"_s,
                    PackageMaker::zstd(PackageMaker::collection(spanish, decks, DeckTable::Table))}}
        << u"Spanish"_s << spanishCards << QStringList();

    // Larger than zstd's output buffer, so reading it drains full buffers.
    QList<Note> many;
    // Filled in step with the notes, as the comparison also checks the order of the cards.
    QList<Card> manyCards;
    for (int i = 0; i < 5000; ++i) {
        many.append({{u"front %1"_s.arg(i), u"back %1"_s.arg(i)}, 1});
        manyCards.append({u"front %1"_s.arg(i), u"back %1"_s.arg(i)});
    }
    const QByteArray large = PackageMaker::collection(many, {{1, u"Many"_s}}, DeckTable::Table);
    // Guards the row itself: if the collection ever fitted into one output buffer, the test would
    // fail here rather than quietly stop covering the loop over buffers.
    QVERIFY(large.size() > qsizetype(ZSTD_DStreamOutSize()));
    QTest::newRow("collection.anki21b of many buffers")
        << u"many.apkg"_s << Entries{{u"collection.anki21b"_s, PackageMaker::zstd(large)}} << u"Many"_s
        << manyCards << QStringList();

    // Deck 2 holds two of the three cards, so its name wins over "Default". The cards of both
    // decks are still expected, in the order of the notes.
    const QList<Note> mixed{
        {{u"cell"_s, u"unit of life"_s}, 2}, {{u"Hello"_s, u"Hi"_s}, 1}, {{u"atom"_s, u"?"_s}, 2}};
    QTest::newRow(".colpkg named by the deck with most cards")
        << u"collection.colpkg"_s
        << Entries{{u"collection.anki21"_s,
                    PackageMaker::collection(mixed, {{1, u"Default"_s}, {2, u"Biology"_s}},
                                             DeckTable::Table)}}
        << u"Biology"_s
        << QList<Card>{{u"cell"_s, u"unit of life"_s}, {u"Hello"_s, u"Hi"_s}, {u"atom"_s, u"?"_s}}
        << QStringList();

    // In the first note the tags go, <br> becomes a line break, and the sound and picture are
    // dropped, leaving "der Hund\n(m.)" and "the dog". The second note's front is only a picture,
    // so nothing remains of it, and the third has no second field. That makes two pictures, one
    // sound and two notes left out.
    const QList<Note> html{
        {{u"<b>der</b> Hund<br>(m.)"_s, u"the dog [sound:hund.mp3]<img src=\"dog.jpg\">"_s}, 1},
        {{u"<img src=\"cat.png\">"_s, u"the cat"_s}, 1},
        {{u"only a front"_s}, 1},
    };
    // The collection names no decks, so the set takes the file's name without its suffix.
    QTest::newRow("HTML reduced, media and notes without both sides counted")
        << u"German words.apkg"_s << Entries{{u"collection.anki2"_s, PackageMaker::collection(html, {})}}
        << u"German words"_s << QList<Card>{{u"der Hund\n(m.)"_s, u"the dog"_s}}
        << QStringList{u"2 pictures and 1 sound were left out"_s,
                       u"2 notes without both a front and a back were left out"_s};
}

void TestCardFile::readsPackages()
{
    QFETCH(QString, fileName);
    QFETCH(Entries, entries);
    QFETCH(QString, name);
    QFETCH(QList<Card>, cards);
    QFETCH(QStringList, notes);
    const QString path = m_dir.filePath(fileName);
    QVERIFY(PackageMaker::writeZip(path, entries));

    const Result<ImportedSet> set = readCardFile(path);
    // The conditional keeps error() from being called on a set that was read; the same guard
    // stands in the other tests that expect success.
    QVERIFY2(set, set ? "" : qPrintable(set.error().description()));
    QCOMPARE(set->name, name);
    QCOMPARE(set->cards, cards);
    QCOMPARE(set->notes, notes);
}

void TestCardFile::refusesBadPackages_data()
{
    QTest::addColumn<Entries>("entries"); // none: the file is not a zip
    QTest::addColumn<QString>("error");

    const QString prefix = u"Couldn't import bad.apkg: "_s;
    // The words in parentheses here and in the rows below come from libzip, zstd, SQLite and Qt,
    // so these rows also depend on the libraries' wording.
    QTest::newRow("not a zip") << Entries{} << prefix + u"it is not a zip archive (Not a zip archive)."_s;
    QTest::newRow("no collection")
        << Entries{{u"media"_s, "{}"}}
        << prefix + u"it holds no collection (collection.anki2, collection.anki21 or collection.anki21b)."_s;
    QTest::newRow("newest format, not zstd") << Entries{{u"collection.anki21b"_s, "not zstd at all"}}
                                             << prefix + u"it is damaged (Unknown frame descriptor)."_s;
    // Half of a valid frame starts correctly and then ends, which must be told apart from bytes
    // that were never zstd, as in the row above.
    const QByteArray packed = PackageMaker::zstd(PackageMaker::collection({{{u"a"_s, u"b"_s}}}, {}));
    QTest::newRow("newest format, cut short")
        << Entries{{u"collection.anki21b"_s, packed.first(packed.size() / 2)}}
        << prefix + u"it is damaged (its collection is cut short)."_s;
    // The zip and its entry name are fine here, so the error has to come from opening the
    // database.
    QTest::newRow("collection that is not SQLite")
        << Entries{{u"collection.anki2"_s, QByteArray(4096, 'x')}}
        << prefix + u"its collection does not read (file is not a database Unable to execute statement)."_s;
    // The front is only a picture and is empty once reduced, so the single note gives no card.
    QTest::newRow("no notes with both sides")
        << Entries{{u"collection.anki2"_s, PackageMaker::collection({{{u"<img src=a.png>"_s, u"b"_s}}}, {})}}
        << noCard(u"bad.apkg"_s);
}

void TestCardFile::refusesBadPackages()
{
    QFETCH(Entries, entries);
    QFETCH(QString, error);
    const QString path = m_dir.filePath(u"bad.apkg"_s);
    // A row without entries gets a plain file instead of an archive. Its text starts with "PK", as
    // zip files do, so those two letters must not be enough to pass.
    if (entries.isEmpty())
        QVERIFY(!write(m_dir, u"bad.apkg"_s, "PK but not really a zip").isEmpty());
    else
        QVERIFY(PackageMaker::writeZip(path, entries));

    const Result<ImportedSet> set = readCardFile(path);
    QVERIFY(!set);
    // Damage of every sort in the table is reported as a fault of the document.
    QCOMPARE(set.error().kind(), Error::Kind::Document);
    QCOMPARE(set.error().description(), error);
}

void TestCardFile::capsTheUnpackedCollection_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("zstd");

    QTest::newRow("deflated") << u"collection.anki2"_s << false;
    // Here the zip entry itself is small, and the size only grows when the zstd frame inside it is
    // unpacked. In the row above the zip's own compression hides the size.
    QTest::newRow("zstd inside") << u"collection.anki21b"_s << true;
}

void TestCardFile::capsTheUnpackedCollection()
{
    QFETCH(QString, entry);
    QFETCH(bool, zstd);
    // 8 MB of zeros pack to a few kilobytes: the size on disk tells nothing.
    const QByteArray zeros(8 << 20, '\0');
    const QString path = m_dir.filePath(u"bomb.apkg"_s);
    QVERIFY(PackageMaker::writeZip(path, {{entry, zstd ? PackageMaker::zstd(zeros) : zeros}}));
    // Well under the limit of 1,048,576 bytes used below, so a check of the packed file's size
    // could not produce the expected error.
    QVERIFY(QFileInfo(path).size() < 100'000);

    // Called directly in order to pass a limit of 1 MB, an eighth of what the zeros unpack to. The
    // error therefore lacks the "Couldn't import" opening that readCardFile() errors carry. Zeros
    // are no SQLite file either, so the expected text also shows that the limit is reported first.
    const Result<ImportedSet> set = AnkiPackage::read(path, 1 << 20);
    QVERIFY(!set);
    QCOMPARE(set.error().description(), u"its collection unpacks to more than 1 MB."_s);
}

void TestCardFile::readsDebianVocabularyFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Card>("first");
    QTest::addColumn<qsizetype>("count");

    // The expected name keeps its .kvtml, unlike that of new.kvtml in readsOtherFiles_data(),
    // whose set is called just "new".
    QTest::newRow("version 2, two translations")
        << u"bg/animals.kvtml"_s << u"animals.kvtml"_s
        << Card{u"\u043C\u0435\u0447\u043A\u0430"_s,
                u"\u0413\u043E\u043B\u044F\u043C\u043E, \u043A\u0430\u0444\u044F\u0432\u043E \u0438 "
                u"\u0441\u043F\u0438 "
                u"\u043F\u0440\u0435\u0437 \u0437\u0438\u043C\u0430\u0442\u0430"_s}
        << qsizetype(55);
    // With a single translation the comment becomes the back; where there is a second translation,
    // the comment is ignored. A count of -1 means the number of cards is not checked.
    QTest::newRow("version 2, one translation and its comment")
        << u"ca/animals_pri.kvtml"_s << u"Animals"_s
        << Card{u"\u00F3s"_s, u"Animal gran i pesant, que es passa l'hivern dormint"_s} << qsizetype(-1);
}

void TestCardFile::readsDebianVocabularyFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(Card, first);
    QFETCH(qsizetype, count);
    const QString path = QDir(vocabularyFolder).filePath(file);
    // The files belong to a system package, so a machine without it skips the row instead of
    // failing it.
    if (!QFileInfo::exists(path))
        QSKIP("Debian's kdeedu-kvtml-data is not installed (scripts/bootstrap installs it).");

    const Result<ImportedSet> set = readCardFile(path);
    QVERIFY2(set, set ? "" : qPrintable(set.error().description()));
    QCOMPARE(set->name, name);
    QCOMPARE(set->cards.constFirst(), first);
    if (count >= 0)
        QCOMPARE(set->cards.size(), count);
}

void TestCardFile::readsEveryDebianVocabularyFile()
{
    if (!QFileInfo::exists(vocabularyFolder))
        QSKIP("Debian's kdeedu-kvtml-data is not installed (scripts/bootstrap installs it).");
    // Every file reads, or says why not: entries with no second side (the word lists such as
    // en/hard.kvtml, the version 1 files of nb/),
    // or Latin-1 bytes in a file that says it is UTF-8 (sv/animals.kvtml).
    int withCards = 0;
    int withoutCards = 0;
    int misencoded = 0;
    QDirIterator files(vocabularyFolder, {u"*.kvtml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        const Result<ImportedSet> set = readCardFile(file.filePath());
        if (set) {
            // A set that was read must have a name, whether or not the file gives a title.
            QVERIFY2(!set->name.isEmpty(), qPrintable(file.filePath()));
            ++withCards;
        } else if (set.error().description() == noCard(file.fileName())) {
            ++withoutCards;
        } else {
            // Any error that is not the missing-card one must be the encoding one. A third kind
            // ends the test here and shows its text.
            QCOMPARE(set.error().description(), misencodedError(file.fileName()));
            ++misencoded;
        }
    }
    // The lower bounds matter: with an empty folder the loop would never run and everything above
    // would pass.
    QVERIFY(withCards > 250);
    QVERIFY(withoutCards > 0);
    QVERIFY(misencoded <= 1);
}

void TestCardFile::readsOtherFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<Card>>("cards");

    // The header row gives no card, and the set is named by the file without its suffix.
    QTest::newRow("CSV named by the file") << u"Spanish Verbs.csv"_s << "front,back\nser,to be\n"_ba
                                           << u"Spanish Verbs"_s << QList<Card>{{u"ser"_s, u"to be"_s}};
    // The comma stays inside the front, which shows that the tab separates the columns.
    QTest::newRow("TSV, upper-case suffix")
        << u"words.TSV"_s << "a, b\tc\n"_ba << u"words"_s << QList<Card>{{u"a, b"_s, u"c"_s}};
    QTest::newRow("text with semicolons")
        << u"list.txt"_s << "a;b\n"_ba << u"list"_s << QList<Card>{{u"a"_s, u"b"_s}};
    // <o> is the front and the first <t> the back, so "home" is dropped. Baum has an empty
    // translation and gives no card.
    QTest::newRow("vocabulary, version 1 with its title")
        << u"old.kvtml"_s
        << "<?xml version=\"1.0\"?>\n<kvtml title=\"Old words\"><e><o>Haus</o><t>house</t><t>home</t></e>"
           "<e><o>Baum</o><t></t></e></kvtml>"_ba
        << u"Old words"_s << QList<Card>{{u"Haus"_s, u"house"_s}};
    // The second translation is the back, its comment is left out, and the file's name stands in
    // for the title.
    QTest::newRow("vocabulary, version 2 without a title")
        << u"new.kvtml"_s
        << "<kvtml version=\"2.0\"><entries><entry id=\"0\"><translation "
           "id=\"0\"><text>Haus</text></translation>"
           "<translation id=\"1\"><text>house</text><comment>not "
           "this</comment></translation></entry></entries>"
           "</kvtml>"_ba
        << u"new"_s << QList<Card>{{u"Haus"_s, u"house"_s}};
}

void TestCardFile::readsOtherFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QList<Card>, cards);
    // Should write() fail, its empty path goes to the importer and the check below fails.
    const Result<ImportedSet> set = readCardFile(write(m_dir, fileName, bytes));
    QVERIFY2(set, set ? "" : qPrintable(set.error().description()));
    QCOMPARE(set->name, name);
    QCOMPARE(set->cards, cards);
}

void TestCardFile::refusesUnreadableFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes"); // none: the file is not made
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown type")
        << u"cards.pdf"_s << "%PDF"_ba
        << u"Couldn't import cards.pdf: Quillet imports .csv, .tsv, .txt, .kvtml, .apkg and "
           ".colpkg files."_s;
    // A null array, unlike the ""_ba of the next row, which is empty but not null and so makes a
    // file of zero bytes.
    QTest::newRow("missing") << u"gone.csv"_s << QByteArray()
                             << u"Couldn't import gone.csv: there is no such file."_s;
    QTest::newRow("empty") << u"empty.kvtml"_s << ""_ba << u"Couldn't import empty.kvtml: it is empty."_s;
    QTest::newRow("header only") << u"header.csv"_s << "front,back\n"_ba << noCard(u"header.csv"_s);
    QTest::newRow("damaged XML") << u"cut.kvtml"_s << "<kvtml version=\"2.0\">\n<entries><entry>"_ba
                                 << u"Couldn't import cut.kvtml: it is not well-formed XML: Premature end of "
                                    "document. (line 2)."_s;
    // 0xF6 is ö in Latin-1. In UTF-8 it can't stand before an "r", so the declared encoding is
    // wrong.
    QTest::newRow("vocabulary in Latin-1 that says UTF-8")
        << u"latin.kvtml"_s
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml><e><o>bj\xF6rn</o><t>bear</t></e></kvtml>"_ba
        << misencodedError(u"latin.kvtml"_s);
    // The same byte under the right declaration. The entry has no <t>, so the expected complaint
    // about cards shows that the text itself was decoded.
    QTest::newRow("vocabulary in Latin-1 that says so")
        << u"latin1.kvtml"_s
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<kvtml><e><o>bj\xF6rn</o></e></kvtml>"_ba
        << noCard(u"latin1.kvtml"_s);
    QTest::newRow("other XML")
        << u"page.kvtml"_s << "<html><body/></html>"_ba
        << u"Couldn't import page.kvtml: it is not a KDE vocabulary file (its root element "
           "is not kvtml)."_s;
}

void TestCardFile::refusesUnreadableFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // Has to ask isNull(), as isEmpty() would also be true for the empty file and leave it unmade.
    const QString path = bytes.isNull() ? m_dir.filePath(fileName) : write(m_dir, fileName, bytes);
    const Result<ImportedSet> set = readCardFile(path);
    QVERIFY(!set);
    QCOMPARE(set.error().description(), error);
}

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCardFile)
#include "tst_cardfile.moc"
