/*
 * Tests the reading of delimited text in its separate steps: split() cuts text into records by a
 * given delimiter, detectDelimiter() picks that delimiter, and read() goes from raw bytes to cards
 * and notes. Broken fields are checked through both split() and read(), which must report the same
 * error. Apart from the last test, each slot runs once for each row of its _data table.
 */
#include "DelimitedText.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;

using Rows = QList<QStringList>;

class TestDelimitedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsRecords_data();
    void splitsRecords();
    void stopsAtBrokenFields_data();
    void stopsAtBrokenFields();
    void detectsDelimiter_data();
    void detectsDelimiter();
    void readsCards_data();
    void readsCards();
    void refusesTextThatIsNotUtf8();
};

void TestDelimitedText::splitsRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("plain, no final line end") << u"a,b\nc,d"_s << Rows{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
    // A carriage return alone ends a record, and CRLF ends one record, not two.
    QTest::newRow("CRLF and lone CR")
        << u"a,b\r\nc,d\re,f\r\n"_s << Rows{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}, {u"e"_s, u"f"_s}};
    // Inside quotes a doubled quote stands for one, and a CRLF comes out as a plain line feed.
    QTest::newRow("delimiter, quotes and line breaks quoted")
        << u"\"a,1\",\"say \"\"hi\"\"\"\n\"two\r\nlines\",\"x\ny\"\n"_s
        << Rows{{u"a,1"_s, u"say \"hi\""_s}, {u"two\nlines"_s, u"x\ny"_s}};
    QTest::newRow("blank lines give no record")
        << u"\n\na,b\n\n\r\nc,d\n\n"_s << Rows{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}};
    // A line holding just "" is a record with one empty field, whereas a blank line gives none.
    QTest::newRow("empty fields kept")
        << u"a,\n,b\n\"\"\n"_s << Rows{{u"a"_s, u""_s}, {u""_s, u"b"_s}, {u""_s}};
    // A quote opens a quoted field only as its first character, so the one after 5 is text. What
    // follows a closing quote is added to the field, so "a"b gives ab.
    QTest::newRow("bare quote and text after a closing quote kept")
        << u"5\" screen,\"a\"b\n"_s << Rows{{u"5\" screen"_s, u"ab"_s}};
    QTest::newRow("other delimiters are text") << u"a;b\tc"_s << Rows{{u"a;b\tc"_s}};
}

void TestDelimitedText::splitsRecords()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    const DelimitedText::Records records = DelimitedText::split(text, u',');
    QVERIFY(!records.error);
    QCOMPARE(records.rows, rows);
}

void TestDelimitedText::stopsAtBrokenFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // One character over the limit, the shortest field that must be refused.
    const QString huge(DelimitedText::maxFieldLength + 1, u'x');
    QTest::newRow("unclosed quote") << u"a,b\nc,\"d\ne\nf,g\n"_s
                                    << u"the quoted field that starts on line 2 is not closed."_s;
    QTest::newRow("one huge field") << u"a,b\nc,"_s + huge
                                    << u"line 2 has a field longer than 100000 characters."_s;
    QTest::newRow("unclosed quote before a huge rest")
        << u"\"a\n"_s + huge << u"line 1 has a field longer than 100000 characters."_s;
}

void TestDelimitedText::stopsAtBrokenFields()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const DelimitedText::Records records = DelimitedText::split(text, u',');
    QVERIFY(records.error);
    QCOMPARE(records.error->description(), error);
    // read() finds the delimiter itself, so this also shows that detection doesn't hide the error
    // or change its line.
    QCOMPARE(DelimitedText::read(text.toUtf8()).error().description(), error);
}

void TestDelimitedText::detectsDelimiter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("delimiter");

    // Commas and tabs both appear once on each line, so the tab has to win the tie.
    QTest::newRow("tab, with commas in the text") << u"a, b\tc\nd\te, f\n"_s << QChar(u'\t');
    QTest::newRow("semicolon, with commas in some rows") << u"perro;dog, hound\ngato;cat\n"_s << QChar(u';');
    QTest::newRow("comma, with a semicolon in one row") << u"perro,dog; hound\ngato,cat\n"_s << QChar(u',');
    // Counting quoted text would give each line one comma and one semicolon; only the semicolon
    // separates fields.
    QTest::newRow("comma inside quotes does not count") << u"\"a,b\";c\n\"d,e\";f\n"_s << QChar(u';');
    // The quote never closes, so this record is incomplete, yet its comma is the only evidence
    // there is.
    QTest::newRow("a record cut short by its quote still counts") << u"a,\"b\n"_s << QChar(u',');
    QTest::newRow("both on every line: semicolon") << u"a;b,c\nd;e,f\n"_s << QChar(u';');
}

void TestDelimitedText::detectsDelimiter()
{
    QFETCH(QString, text);
    QFETCH(QChar, delimiter);
    QCOMPARE(DelimitedText::detectDelimiter(text), delimiter);
}

void TestDelimitedText::readsCards_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Card>>("cards");
    QTest::addColumn<QStringList>("notes");

    const QList<Card> two{{u"perro"_s, u"dog"_s}, {u"gato"_s, u"cat"_s}};
    QTest::newRow("front/back header skipped")
        << "Front,Back\nperro,dog\ngato,cat\n"_ba << two << QStringList();
    QTest::newRow("question/answer header skipped, any case")
        << " QUESTION ;answer\nperro;dog\ngato;cat"_ba << two << QStringList();
    // The same words further down are an ordinary card, so only the first row may be taken for a
    // header.
    QTest::newRow("header only on the first row")
        << "perro,dog\nfront,back\n"_ba << QList<Card>{{u"perro"_s, u"dog"_s}, {u"front"_s, u"back"_s}}
        << QStringList();
    // The literal is split after the mark because a hex escape runs on through any hex digits that
    // follow, and the "f" of "front" would be taken as one.
    QTest::newRow("UTF-8 byte-order mark, CRLF") << "\xEF\xBB\xBF"
                                                    "front,back\r\nperro,dog\r\ngato,cat\r\n"_ba
                                                 << two << QStringList();
    // The encoder writes the byte-order mark first, which tells the reader that the bytes are not
    // UTF-8.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray(utf16.encode(u"perro\tdog\ngato\tcat\n\u00F1and\u00FA\tbird\n"_s))
        << (two + QList<Card>{{u"\u00F1and\u00FA"_s, u"bird"_s}}) << QStringList();
    QTest::newRow("sides trimmed, extra columns ignored")
        << "  perro , dog ,noun\ngato,cat,noun,x\n"_ba << two << QStringList();
    // The three are "alone" with one field, ",nothing" with an empty front, and "empty,  " whose
    // back is blank once trimmed.
    QTest::newRow("rows without both sides counted")
        << "perro,dog\nalone\n,nothing\ngato,cat\nempty,  \n"_ba << two
        << QStringList{u"3 rows without both a front and a back were left out"_s};
    QTest::newRow("one row without a back")
        << "perro,dog\ngato,cat\nalone,\n"_ba << two
        << QStringList{u"1 row without both a front and a back was left out"_s};
}

void TestDelimitedText::readsCards()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Card>, cards);
    QFETCH(QStringList, notes);
    const Result<ImportedSet> set = DelimitedText::read(bytes);
    QVERIFY2(set, set ? "" : qPrintable(set.error().description()));
    QCOMPARE(set->cards, cards);
    QCOMPARE(set->notes, notes);
}

void TestDelimitedText::refusesTextThatIsNotUtf8()
{
    // 0xE9 starts a three-byte sequence in UTF-8, and the comma after it can't continue one, so
    // the bytes are invalid.
    const Result<ImportedSet> set = DelimitedText::read("caf\xE9,coffee\n"_ba); // Latin-1
    QVERIFY(!set);
    QCOMPARE(set.error().kind(), Error::Kind::Document);
    QVERIFY(set.error().description().contains(u"not UTF-8"_s));
}

QTEST_GUILESS_MAIN(TestDelimitedText)
#include "tst_delimitedtext.moc"
