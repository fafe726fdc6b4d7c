/*
 * Tests the two functions of CardExtractor that need no web view: decode(), which turns a JSON
 * record into a Result or into nothing, and script(), which writes a brand name into script text.
 * The decoding test is driven by a table whose rows pair one record with the Result expected of
 * it, an empty optional standing for a record that must be refused. The script test only looks at
 * the text it gets back; no script is run.
 */
#include "CardExtractor.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The expected results travel through a QTest data column, which takes only types declared to the
// meta-type system.
Q_DECLARE_METATYPE(std::optional<CardExtractor::Result>)

class CardExtractorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesOnlyTheWholeRecord_data();
    void decodesOnlyTheWholeRecord();
    void brandCannotChangeTheScript();
};

void CardExtractorTest::decodesOnlyTheWholeRecord_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<CardExtractor::Result>>("expected");

    const CardExtractor::Result two{u"Set"_s, 2, {Card{u"a"_s, u"1"_s}, Card{u"b"_s, u"2"_s}}, false};
    QTest::newRow("whole")
        << R"({"title":"Set","count":2,"cards":[{"front":"a","back":"1"},{"front":"b","back":"2"}],"blocked":false})"_ba
        << std::optional(two);
    QTest::newRow("none found, blocked") << R"({"title":"","count":0,"cards":[],"blocked":true})"_ba
                                         << std::optional(CardExtractor::Result{{}, 0, {}, true});
    QTest::newRow("markup stays text")
        << R"({"title":"<b>x</b>","count":1,"cards":[{"front":"<img src=x>","back":"&amp;"}],"blocked":false})"_ba
        << std::optional(
               CardExtractor::Result{u"<b>x</b>"_s, 1, {Card{u"<img src=x>"_s, u"&amp;"_s}}, false});

    // The rows from here on are refused outright: one wrong, absent or surplus member gives no
    // Result at all, not a partial one.
    const std::optional<CardExtractor::Result> none;
    QTest::newRow("not JSON") << "Looking"_ba << none;
    QTest::newRow("an array") << "[]"_ba << none;
    QTest::newRow("no title") << R"({"count":0,"cards":[],"blocked":false})"_ba << none;
    QTest::newRow("no blocked") << R"({"title":"","count":0,"cards":[]})"_ba << none;
    QTest::newRow("count as text") << R"({"title":"","count":"0","cards":[],"blocked":false})"_ba << none;
    QTest::newRow("count as fraction") << R"({"title":"","count":1.5,"cards":[],"blocked":false})"_ba << none;
    QTest::newRow("blocked as number") << R"({"title":"","count":0,"cards":[],"blocked":0})"_ba << none;
    // Both members are well formed on their own, but a count of 3 over a single card contradicts
    // the list.
    QTest::newRow("count not the cards")
        << R"({"title":"","count":3,"cards":[{"front":"a","back":"1"}],"blocked":false})"_ba << none;
    QTest::newRow("card without back")
        << R"({"title":"","count":1,"cards":[{"front":"a"}],"blocked":false})"_ba << none;
    QTest::newRow("card with a picture")
        << R"({"title":"","count":1,"cards":[{"front":"a","back":"1","image":"http://x/y.png"}],"blocked":false})"_ba
        << none;
    QTest::newRow("card side as number")
        << R"({"title":"","count":1,"cards":[{"front":"a","back":1}],"blocked":false})"_ba << none;
    QTest::newRow("a member more") << R"({"title":"","count":0,"cards":[],"blocked":false,"x":1})"_ba << none;
    // 0xC3 opens a two-byte sequence and the quote after it is no continuation byte. The row is an
    // ordinary literal because a raw one would keep the escape as four characters.
    QTest::newRow("ill-formed UTF-8")
        << "{\"title\":\"\xC3\",\"count\":0,\"cards\":[],\"blocked\":false}"_ba << none;
}

void CardExtractorTest::decodesOnlyTheWholeRecord()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<CardExtractor::Result>, expected);
    QCOMPARE(CardExtractor::decode(json), expected);
}

// The brand is a setting; written into the script, it stays a literal of the title rule.
void CardExtractorTest::brandCannotChangeTheScript()
{
    // The quote and the parenthesis in this name would end a string literal and start a call if
    // they were copied as they are.
    const QString script = CardExtractor::script(u"x.com') + alert(1) + ('\\"_s);
    QVERIFY(!script.contains(u"alert(1)"_s));
    QVERIFY(script.contains(u"x\\\\u002ecom\\\\u0027\\\\u0029"_s));
}

QTEST_GUILESS_MAIN(CardExtractorTest)
#include "tst_cardextractor.moc"
