/*
 * Checks that deck documents in JSON are read, refused, warned about and written exactly as
 * expected, and that the records compare and hash by content. Reading is tested mainly from
 * tables: a data slot fills rows of raw JSON with the expected decks, error text or warnings, and
 * one short slot runs the reader on each row. Writing is tested against literal bytes, and then by
 * feeding what was written back to the reader. The tests share no state, so their order does not
 * matter. Error and warning texts are compared in full, so rewording one in the reader means
 * changing the rows here too.
 */
#include "DeckDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// Failure messages show the written form of the records.
char *toString(const Deck &deck)
{
    // The writer takes a whole document, so the deck is wrapped in a one-deck DeckFile.
    // QTest::toString returns an array allocated with new[], which the comparison macro frees
    // after printing it.
    return QTest::toString(DeckDocument::write(DeckFile{{deck}}));
}

// Wraps the card in a deck whose id and name are "?", so a failure message shows those marks
// around the card's own members.
char *toString(const Card &card)
{
    return toString(Deck{u"?"_s, u"?"_s, {card}});
}

namespace {

// Builds a card with all six optional members absent, which is different from empty. The
// initialisers go by position, so a field inserted between the existing ones would shift them.
// Tests start from this card and set only the members they are about.
Card plain(const QString &front, const QString &back)
{
    return Card{front, back, {}, {}, {}, {}, {}, {}};
}

// Packs the hard cases for escaping into one card: line breaks, a tab, quotes, a backslash,
// characters of three and four UTF-8 bytes, and texts that are present but empty.
Card rich()
{
    Card card = plain(u"Which planet is largest?\nA. Mars\nB. Jupiter"_s, u"B"_s);
    card.image = u"https://example.org/images/jupiter.png"_s;
    card.video = u"https://example.org/v/spin.mp4"_s;
    card.backImage = u""_s;
    card.why = u"Jupiter's mass is 318 Earths \u2014 \u6728\u661f \U0001F680"_s;
    // The backslash before "tiny" is a real character followed by a t. It must come back from a
    // round trip as those two characters and not as a tab, while the text below holds a true tab.
    card.whyNot = QMap<QString, QString>{{u"A"_s, u"Mars is \"small\"\\tiny"_s}, {u"B"_s, u""_s}};
    card.keyDoubt = u"Line one\nline two\ttabbed"_s;
    return card;
}

// Splices the given text, unchecked, into the cards array of a single deck with id "a" and name
// "A". It may hold several cards separated by commas, or something that is no card at all. The
// error and warning rows quote the id “a”, so changing it here breaks them.
QByteArray cardsDocument(const QByteArray &cards)
{
    return R"({"decks":[{"id":"a","name":"A","cards":[)" + cards + "]}]}";
}

} // namespace

// Qt Test runs each slot ending in _data first to fill a table, then calls the slot of the same
// name once per row. The pairing is by name alone, so both must be renamed together.
class TestDeckDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsValidDocuments_data();
    void readsValidDocuments();
    void rejectsInvalidDocuments_data();
    void rejectsInvalidDocuments();
    void warnsAboutHandEdits_data();
    void warnsAboutHandEdits();
    void writesMembersInOrderWithSlashesAndUtf8Plain();
    void writesOnlyPresentMembers();
    void dropsUnknownMembersOnWrite();
    void roundTripsRichDocument();
    void comparesAndHashesCards();
    void comparesAndHashesDecks();
};

void TestDeckDocument::readsValidDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<Deck>>("expected");

    QTest::newRow("no decks") << QByteArray(R"({"decks":[]})") << QList<Deck>{};
    // Empty ids and names are accepted by the reader. They only lead to warnings, which the "empty
    // id and name" row further down covers.
    QTest::newRow("deck with no cards and empty texts")
        << QByteArray(R"({"decks":[{"id":"","name":"","cards":[]}]})") << QList<Deck>{{u""_s, u""_s, {}}};
    QTest::newRow("front and back only") << cardsDocument(R"({"front":"Q","back":"A"})")
                                         << QList<Deck>{{u"a"_s, u"A"_s, {plain(u"Q"_s, u"A"_s)}}};

    Card full = plain(u"Q"_s, u"A"_s);
    full.image = u"i"_s;
    full.video = u"v"_s;
    full.backImage = u"b"_s;
    full.why = u"w"_s;
    full.whyNot = QMap<QString, QString>{{u"A"_s, u"no"_s}, {u"C"_s, u"never"_s}};
    full.keyDoubt = u"k"_s;
    // The whyNot letters come as C then A, yet the result equals a map listed as A then C, because
    // QMap keeps its keys sorted.
    QTest::newRow("every member, in any order")
        << cardsDocument(R"({"keyDoubt":"k","whyNot":{"C":"never","A":"no"},"why":"w","backImage":"b",)"
                         R"("video":"v","image":"i","back":"A","front":"Q"})")
        << QList<Deck>{{u"a"_s, u"A"_s, {full}}};

    // A null optional must give the same card as one that leaves the member out. For front and
    // back, null is an error instead, as the "back null" row shows.
    QTest::newRow("null optionals are absent")
        << cardsDocument(R"({"front":"Q","back":"A","image":null,"video":null,"backImage":null,)"
                         R"("why":null,"whyNot":null,"keyDoubt":null})")
        << QList<Deck>{{u"a"_s, u"A"_s, {plain(u"Q"_s, u"A"_s)}}};

    // Only image, why and whyNot are set to empty values; video, backImage and keyDoubt stay
    // absent. The row therefore fails if the reader turns empty into absent or absent into empty.
    Card empty = plain(u""_s, u""_s);
    empty.image = u""_s;
    empty.why = u""_s;
    empty.whyNot = QMap<QString, QString>{};
    QTest::newRow("empty texts and empty whyNot are kept")
        << cardsDocument(R"({"front":"","back":"","image":"","why":"","whyNot":{}})")
        << QList<Deck>{{u"a"_s, u"A"_s, {empty}}};

    // The "image":5 lies inside the unknown member "extra". If the reader took it for the card's
    // own image, the number would make the whole document fail.
    QTest::newRow("unknown members at every level")
        << QByteArray(R"({"version":3,"decks":[{"id":"a","colour":[1,{"x":null}],"name":"A",)"
                      R"("cards":[{"front":"Q","tags":["t"],"back":"A","extra":{"image":5}}]}],"more":{}})")
        << QList<Deck>{{u"a"_s, u"A"_s, {plain(u"Q"_s, u"A"_s)}}};

    // JSON sets no limit on numbers; one that fits no 64-bit integer or double is still ignored.
    QTest::newRow("numbers beyond 64 bits and doubles in unknown members of the document")
        << QByteArray(R"({"big":123456789012345678901234567890,"decks":[],"huge":1e400,"tiny":-1e400})")
        << QList<Deck>{};
    QTest::newRow("numbers beyond 64 bits and doubles in unknown members of a deck")
        << QByteArray(R"({"decks":[{"id":"a","big":-123456789012345678901234567890,"name":"A",)"
                      R"("huge":[1E+400,{"x":-1e400}],"cards":[]}]})")
        << QList<Deck>{{u"a"_s, u"A"_s, {}}};
    // The texts look like numbers that are out of range or badly formed, and one holds an escaped
    // quote and ends in an escaped backslash. Handling of big numbers that misjudged where a text
    // ends would alter them. 18446744073709551616 is 2 to the power 64, one more than an unsigned
    // 64-bit integer holds.
    QTest::newRow("numbers beyond 64 bits and doubles in unknown members of a card, texts untouched")
        << cardsDocument(R"({"front":"1e400 or 01","huge":1e400,"back":"\"-1e400\\",)"
                         R"("big":18446744073709551616,"tiny":-1e400})")
        << QList<Deck>{{u"a"_s, u"A"_s, {plain(u"1e400 or 01"_s, u"\"-1e400\\"_s)}}};

    // The fronts run "2" then "1" and both decks have the id "x", so sorting the cards or merging
    // decks by id would show up here.
    QTest::newRow("document order and duplicate ids kept")
        << QByteArray(R"({"decks":[{"id":"x","name":"First","cards":[{"front":"2","back":"b"},)"
                      R"({"front":"1","back":"a"}]},{"id":"x","name":"Second","cards":[]}]})")
        << QList<Deck>{{u"x"_s, u"First"_s, {plain(u"2"_s, u"b"_s), plain(u"1"_s, u"a"_s)}},
                       {u"x"_s, u"Second"_s, {}}};

    // As simdjson's lookup of a deck's members does; the repeats are not read at all.
    Card first = plain(u"Q"_s, u"A"_s);
    first.whyNot = QMap<QString, QString>{{u"A"_s, u"x"_s}};
    // Several repeats have a type that would be refused in first place, such as "front":2,
    // "cards":{} and "decks":5. The document still reads, which shows that repeats are not even
    // checked for their type.
    QTest::newRow("a member given twice keeps the first")
        << QByteArray(R"({"decks":[{"id":"a","name":"A","cards":[{"front":"Q","back":"A","front":2,)"
                      R"("whyNot":{"A":"x","A":3},"whyNot":null}],"id":"b","cards":{}}],"decks":5})")
        << QList<Deck>{{u"a"_s, u"A"_s, {first}}};

    QTest::newRow("escapes and UTF-8 decoded")
        << cardsDocument("{\"front\":\"caf\\u00e9 \\/ \\\"q\\\"\\n\",\"back\":\"\xe6\x9c\xa8\xe6\x98\x9f "
                         "\xf0\x9f\x9a\x80 \\ud83d\\ude80\"}")
        << QList<Deck>{
               {u"a"_s, u"A"_s, {plain(u"caf\u00e9 / \"q\"\n"_s, u"\u6728\u661f \U0001F680 \U0001F680"_s)}}};

    QTest::newRow("white space around members")
        << QByteArray("\n  {\n\t\"decks\" : [ ]\r\n}\n  ") << QList<Deck>{};
    QTest::newRow("byte-order mark at the start")
        << QByteArray("\xEF\xBB\xBF{\"decks\":[]}") << QList<Deck>{};
    // The same three bytes that are skipped at the start of the document are ordinary content
    // inside a text, at its beginning as well as at its end.
    QTest::newRow("U+FEFF in texts kept")
        << cardsDocument("{\"front\":\"\xEF\xBB\xBFQ\",\"back\":\"A\xEF\xBB\xBF\"}")
        << QList<Deck>{{u"a"_s, u"A"_s, {plain(u"\uFEFFQ"_s, u"A\uFEFF"_s)}}};
}

void TestDeckDocument::readsValidDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<Deck>, expected);

    const Result<DeckFile> document = DeckDocument::read(json);
    // The conditional keeps error() from being asked of a document that did read.
    QVERIFY2(document.ok(), qPrintable(document ? QString() : document.error().description()));
    // Comparing the sizes first keeps the loop's index within both lists. Going deck by deck then
    // lets a failure print just the deck that differs, through toString above.
    QCOMPARE(document->decks.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(document->decks.at(i), expected.at(i));
}

void TestDeckDocument::rejectsInvalidDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("description");

    // Qt Test needs the streamed values to have exactly the column types. The typed parameters
    // turn plain literals into QByteArray, so the rows can pass them directly.
    const auto row = [](const char *name, const QByteArray &json, const QString &description) {
        QTest::newRow(name) << json << description;
    };
    const QString invalid = u"The deck document is invalid: "_s;
    // Meant to be put between a quoted member name and the expected type: “front” + card1 + "a
    // text, not a number." gives “front” in card 1 of deck 1 (“a”) must be a text, not a number.
    // Decks and cards are counted from 1.
    const QString card1 = u" in card 1 of deck 1 (\u201ca\u201d) must be "_s;

    row("top level array", "[]",
        invalid + u"the document must be an object with \u201cdecks\u201d, not an array."_s);
    row("top level text", R"("decks")",
        invalid + u"the document must be an object with \u201cdecks\u201d, not a text."_s);
    row("decks missing", R"({"deck":[]})", invalid + u"\u201cdecks\u201d is missing in the document."_s);
    row("decks null", R"({"decks":null})",
        invalid + u"\u201cdecks\u201d in the document must be an array, not null."_s);
    row("decks an object", R"({"decks":{}})",
        invalid + u"\u201cdecks\u201d in the document must be an array, not an object."_s);
    row("deck not an object", R"({"decks":[[]]})", invalid + u"deck 1 must be an object, not an array."_s);
    row("deck missing id", R"({"decks":[{"name":"A","cards":[]}]})",
        invalid + u"\u201cid\u201d is missing in deck 1."_s);
    // The deck is named by its number alone here, because its id could not be read. Once the id is
    // known it follows in brackets, as in the next row.
    row("deck id a number", R"({"decks":[{"id":7,"name":"A","cards":[]}]})",
        invalid + u"\u201cid\u201d in deck 1 must be a text, not a number."_s);
    row("deck name null", R"({"decks":[{"id":"a","name":null,"cards":[]}]})",
        invalid + u"\u201cname\u201d in deck 1 (\u201ca\u201d) must be a text, not null."_s);
    row("second deck missing cards", R"({"decks":[{"id":"a","name":"A","cards":[]},{"id":"b","name":"B"}]})",
        invalid + u"\u201ccards\u201d is missing in deck 2 (\u201cb\u201d)."_s);
    row("cards an object", R"({"decks":[{"id":"a","name":"A","cards":{}}]})",
        invalid + u"\u201ccards\u201d in deck 1 (\u201ca\u201d) must be an array, not an object."_s);
    row("card not an object", cardsDocument(R"("Q")"),
        invalid + u"card 1 of deck 1 (\u201ca\u201d) must be an object, not a text."_s);
    row("card missing front", cardsDocument(R"({"back":"A"})"),
        invalid + u"\u201cfront\u201d is missing in card 1 of deck 1 (\u201ca\u201d)."_s);
    row("third card missing back",
        cardsDocument(R"({"front":"1","back":"a"},{"front":"2","back":"b"},{"front":"3"})"),
        invalid + u"\u201cback\u201d is missing in card 3 of deck 1 (\u201ca\u201d)."_s);
    row("front a number", cardsDocument(R"({"front":1,"back":"A"})"),
        invalid + u"\u201cfront\u201d"_s + card1 + u"a text, not a number."_s);
    // 1e400 fits no double, but it is still well-formed JSON. The complaint must be about the type
    // of the member and not about the syntax.
    row("front beyond the double range", cardsDocument(R"({"front":1e400,"back":"A"})"),
        invalid + u"\u201cfront\u201d"_s + card1 + u"a text, not a number."_s);
    row("deck id beyond 64 bits",
        R"({"decks":[{"id":-123456789012345678901234567890,"name":"A","cards":[]}]})",
        invalid + u"\u201cid\u201d in deck 1 must be a text, not a number."_s);
    row("back null", cardsDocument(R"({"front":"Q","back":null})"),
        invalid + u"\u201cback\u201d"_s + card1 + u"a text, not null."_s);
    row("image a number", cardsDocument(R"({"front":"Q","back":"A","image":0})"),
        invalid + u"\u201cimage\u201d"_s + card1 + u"a text, not a number."_s);
    row("video an array", cardsDocument(R"({"front":"Q","back":"A","video":["v"]})"),
        invalid + u"\u201cvideo\u201d"_s + card1 + u"a text, not an array."_s);
    row("backImage a Boolean", cardsDocument(R"({"front":"Q","back":"A","backImage":false})"),
        invalid + u"\u201cbackImage\u201d"_s + card1 + u"a text, not a Boolean."_s);
    row("why an object", cardsDocument(R"({"front":"Q","back":"A","why":{}})"),
        invalid + u"\u201cwhy\u201d"_s + card1 + u"a text, not an object."_s);
    row("keyDoubt a number", cardsDocument(R"({"front":"Q","back":"A","keyDoubt":1.5})"),
        invalid + u"\u201ckeyDoubt\u201d"_s + card1 + u"a text, not a number."_s);
    row("whyNot a text", cardsDocument(R"({"front":"Q","back":"A","whyNot":"A"})"),
        invalid + u"\u201cwhyNot\u201d"_s + card1 + u"an object of texts, not a text."_s);
    row("whyNot maps a letter to a number",
        cardsDocument(R"({"front":"Q","back":"A","whyNot":{"A":"x","B":2}})"),
        invalid + u"\u201cwhyNot\u201d \u2192 \u201cB\u201d"_s + card1 + u"a text, not a number."_s);
    // Null is refused for a letter inside whyNot, although null for whyNot itself counts as
    // absent.
    row("whyNot maps a letter to null", cardsDocument(R"({"front":"Q","back":"A","whyNot":{"A":null}})"),
        invalid + u"\u201cwhyNot\u201d \u2192 \u201cA\u201d"_s + card1 + u"a text, not null."_s);
    // B's number comes first in the text, so it is the one reported. Checking after the entries
    // had gone into a sorted map would name A instead.
    row("whyNot's first fault in the document, not in letter order",
        cardsDocument(R"({"front":"Q","back":"A","whyNot":{"C":"x","B":1,"A":2,"A":"y"}})"),
        invalid + u"\u201cwhyNot\u201d \u2192 \u201cB\u201d"_s + card1 + u"a text, not a number."_s);

    // Syntax errors say what is wrong in plain words, at its line and column (in characters).
    const auto syntax = [](const char *name, const QByteArray &json, const QString &where) {
        QTest::newRow(name) << json << u"The deck document is not valid JSON: "_s + where;
    };
    syntax("empty input", "", u"line 1, column 1: the document is empty."_s);
    // The third line holds eleven characters: four spaces, the brace, "id" with its quotes, the
    // colon and a space. An early end is reported one past the last character, hence column 12.
    syntax("cut short on line 3",
           "{\n  \"decks\": [\n    {\"id\": ", u"line 3, column 12: the document ends too early."_s);
    // Finding the place of the fault must also cope with 100,000 open brackets, where code that
    // calls itself once per level could run out of stack. The column is again one past the end.
    syntax("nested deeply and cut short", QByteArray(100'000, '['),
           u"line 1, column 100001: the document ends too early."_s);
    syntax("trailing garbage", "{\"decks\":[]}\n}",
           u"line 2, column 1: unexpected characters after the document."_s);
    syntax("a word for a value", "{\"decks\": [\n  oops\n]}", u"line 2, column 3: expected a value."_s);
    syntax("no comma between members", "{\"decks\":[]\n \"x\":1}",
           u"line 2, column 2: expected ',' or '}' after a member."_s);
    syntax("number where a comma belongs", "{\"decks\":[] 12}",
           u"line 1, column 13: expected ',' or '}' after a member."_s);
    syntax("no comma between items", "{\"decks\":[{} {}]}",
           u"line 1, column 14: expected ',' or ']' after an item."_s);
    // The column is that of the closing bracket, not of the comma before it: the comma is
    // character 13 and the bracket 14.
    syntax("comma before ]", "{\"decks\":[{},]}",
           u"line 1, column 14: expected another item after ',', not ']'."_s);
    syntax("comma before }", "{\"decks\":[],}",
           u"line 1, column 13: expected another member after ',', not '}'."_s);
    syntax("member name without quotes", "{decks:[]}",
           u"line 1, column 2: expected a member name in double quotes."_s);
    syntax("single quotes", "{'decks':[]}",
           u"line 1, column 2: texts and member names take double quotes (\"), not single quotes."_s);
    syntax("no colon", "{\"decks\" []}", u"line 1, column 10: expected ':' after the member name."_s);
    // Where the text begins: its closing quote is missing somewhere after that.
    syntax("text running into the next line", "{\"decks\":[{\"id\":\"a,\n\"name\":\"A\",\"cards\":[]}]}",
           u"line 1, column 17: a text starts here and is missing its closing quote."_s);
    // The é takes two bytes but one column, so the quote that opens the unclosed text is at column
    // 5. Counting bytes would give 6.
    syntax("text running to the end, after a two-byte character", "{\"decks\":[],\n\"\xc3\xa9\":\"x",
           u"line 2, column 5: a text starts here and is missing its closing quote."_s);
    syntax(
        "tab in a text", "{\"decks\":[],\"x\":\"a\tb\"}",
        u"line 1, column 19: a text holds the control character U+0009; write it as an escape such as \\t."_s);
    syntax("backslash that starts no escape", "{\"decks\":[],\"x\":\"C:\\Users\"}",
           u"line 1, column 20: a '\\' in a text starts an escape such as \\n or \\\"; write \\\\ for a "
           u"backslash itself."_s);
    syntax("\\u with three digits", "{\"decks\":[],\"x\":\"\\u12f\"}",
           u"line 1, column 18: '\\u' must be followed by four hexadecimal digits."_s);
    syntax("half a surrogate pair", "{\"decks\":[],\"x\":\"\\ud83dx\"}",
           u"line 1, column 18: '\\ud83d' is half of a surrogate pair and its other half is missing."_s);
    // The byte C3 announces a two-byte character, but 28 is a plain "(" and cannot continue it.
    // The fault is placed at the C3, just after the opening quote in column 17.
    syntax("invalid UTF-8", "{\"decks\":[{\"id\":\"\xc3\x28\",\"name\":\"A\",\"cards\":[]}]}",
           u"line 1, column 18: this character is not UTF-8; save the document as UTF-8."_s);
    syntax("leading zero", "{\"decks\":[],\n\"n\":01}", u"line 2, column 5: '01' is not a valid number."_s);
    syntax("no digit after the point", "{\"decks\":[],\n\"n\":12.}",
           u"line 2, column 5: '12.' is not a valid number."_s);
    syntax("minus alone", "{\"decks\":[-]}", u"line 1, column 11: '-' is not a valid number."_s);
    syntax("number beyond the double range before a fault", "{\"n\":1e400,\n\"decks\":]}",
           u"line 2, column 9: expected a value."_s);
    // The mark at the start takes up no column: the brace is still column 1 and the quote column
    // 2. For the same reason a second mark, two rows below, is reported at column 1.
    syntax("byte-order mark, then a fault", "\xEF\xBB\xBF{'decks':[]}",
           u"line 1, column 2: texts and member names take double quotes (\"), not single quotes."_s);
    const QString misplacedMark =
        u": a byte-order mark (U+FEFF) is allowed only at the very start of the document."_s;
    syntax("byte-order mark after the first brace", "{\xEF\xBB\xBF\"decks\":[]}",
           u"line 1, column 2"_s + misplacedMark);
    syntax("byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF{\"decks\":[]}",
           u"line 1, column 1"_s + misplacedMark);
}

void TestDeckDocument::rejectsInvalidDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, description);

    const Result<DeckFile> document = DeckDocument::read(json);
    QVERIFY(!document.ok());
    QCOMPARE(document.error().description(), description);
}

void TestDeckDocument::warnsAboutHandEdits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("warnings");

    const QString unknown = u" is unknown: the app ignores it and drops it when it writes the document."_s;
    const QString twice = u": the app keeps the first and drops the others."_s;
    const QString card1 = u"card 1 of deck 1 (\u201ca\u201d)"_s;

    QTest::newRow("none for known members, nulls and any whyNot letter")
        << cardsDocument(R"({"front":"Q","back":"A","image":null,"whyNot":{"A":"x","Z9":"y"}})")
        << QStringList{};
    // The "x" inside "colour" gets no warning of its own, since an unknown member is reported
    // without looking into it. "imgae" stands for a slip of the keyboard, which would otherwise
    // lose the picture unnoticed.
    QTest::newRow("unknown members at every level, not what they hold")
        << QByteArray(R"({"version":3,"decks":[{"id":"a","colour":[1,{"x":null}],"name":"A",)"
                      R"("cards":[{"front":"Q","imgae":"https://example.org/a.png","back":"A"}]}]})")
        << QStringList{u"\u201cversion\u201d in the document"_s + unknown,
                       u"\u201ccolour\u201d in deck 1 (\u201ca\u201d)"_s + unknown,
                       u"\u201cimgae\u201d in "_s + card1 + unknown};
    // "front" is given three times but warned about once, and the unknown "note" gets only the
    // warning for unknown members. The deck goes by its first id, “a”. Warnings run from the outer
    // level inwards, so the one for "decks" comes first although its repeat is last in the text.
    QTest::newRow("members given twice, each once")
        << QByteArray(
               R"({"decks":[{"id":"a","id":"b","name":"A","cards":[{"front":"Q","back":"A","front":"R",)"
               R"("front":"S","note":1,"note":2,"whyNot":{"A":"x","A":"y"}}]}],"decks":[]})")
        << QStringList{u"\u201cdecks\u201d is given more than once in the document"_s + twice,
                       u"\u201cid\u201d is given more than once in deck 1 (\u201ca\u201d)"_s + twice,
                       u"\u201cfront\u201d is given more than once in "_s + card1 + twice,
                       u"\u201cnote\u201d in "_s + card1 + unknown,
                       u"\u201cwhyNot\u201d \u2192 \u201cA\u201d is given more than once in "_s + card1 +
                           twice};
    // Each later deck is measured against the first one with that id, so deck 4 points to deck 1
    // and not to deck 3.
    QTest::newRow("decks sharing an id")
        << QByteArray(R"({"decks":[{"id":"x","name":"A","cards":[]},{"id":"y","name":"B","cards":[]},)"
                      R"({"id":"x","name":"C","cards":[]},{"id":"x","name":"D","cards":[]}]})")
        << QStringList{u"deck 3 (\u201cx\u201d) has the same id as deck 1."_s,
                       u"deck 4 (\u201cx\u201d) has the same id as deck 1."_s};
    QTest::newRow("empty id and name")
        << QByteArray(R"({"decks":[{"id":"","name":"","cards":[]}]})")
        << QStringList{u"\u201cid\u201d in deck 1 is empty."_s,
                       u"\u201cname\u201d in deck 1 (\u201c\u201d) is empty."_s};
    // The missing name makes the read fail. The unknown "version" and the repeated "id" would each
    // give a warning otherwise, but a failed read must add none.
    QTest::newRow("none from a document that does not read")
        << QByteArray(R"({"version":3,"decks":[{"id":"a","id":"a","cards":[]}]})") << QStringList{};
}

void TestDeckDocument::warnsAboutHandEdits()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, warnings);

    // The list starts with an entry of its own to show that read() appends to it and does not
    // clear what the caller already had.
    QStringList found{u"from before"_s};
    const Result<DeckFile> document = DeckDocument::read(json, &found);
    QCOMPARE(found, QStringList{u"from before"_s} + warnings);
    // Looking for warnings does not change what is read.
    const Result<DeckFile> plainRead = DeckDocument::read(json);
    QCOMPARE(document.ok(), plainRead.ok());
    // Only a successful read has decks to compare. The row that does not read ends with the
    // comparison of ok() above.
    if (document)
        QCOMPARE(document->decks, plainRead->decks);
}

void TestDeckDocument::writesMembersInOrderWithSlashesAndUtf8Plain()
{
    Card card = plain(u"Caf\u00e9 \U0001F680?"_s, u"a/b \"q\"\n"_s);
    card.image = u"https://example.org/a.png"_s;
    card.video = u"v"_s;
    card.backImage = u"b"_s;
    card.why = u""_s;
    card.whyNot = QMap<QString, QString>{{u"A"_s, u"x"_s}};
    card.keyDoubt = u"k"_s;
    const DeckFile document{{Deck{u"d"_s, u"D"_s, {card}}, Deck{u"e"_s, u"E"_s, {}}}};

    // Fixes the layout byte by byte: two spaces per level, an empty array on one line, a line
    // break at the end, and card members in this fixed order. The empty "why" is written because
    // it is present.
    const QByteArray expected = "{\n"
                                "  \"decks\": [\n"
                                "    {\n"
                                "      \"id\": \"d\",\n"
                                "      \"name\": \"D\",\n"
                                "      \"cards\": [\n"
                                "        {\n"
                                "          \"front\": \"Caf\xc3\xa9 \xf0\x9f\x9a\x80?\",\n"
                                "          \"back\": \"a/b \\\"q\\\"\\n\",\n"
                                "          \"image\": \"https://example.org/a.png\",\n"
                                "          \"video\": \"v\",\n"
                                "          \"backImage\": \"b\",\n"
                                "          \"why\": \"\",\n"
                                "          \"whyNot\": {\n"
                                "            \"A\": \"x\"\n"
                                "          },\n"
                                "          \"keyDoubt\": \"k\"\n"
                                "        }\n"
                                "      ]\n"
                                "    },\n"
                                "    {\n"
                                "      \"id\": \"e\",\n"
                                "      \"name\": \"E\",\n"
                                "      \"cards\": []\n"
                                "    }\n"
                                "  ]\n"
                                "}\n";
    QCOMPARE(DeckDocument::write(document), expected);
}

void TestDeckDocument::writesOnlyPresentMembers()
{
    // Read from the document so null and "" take the reader's path too.
    const Result<DeckFile> document = DeckDocument::read(cardsDocument(
        R"({"front":"Q","back":"A"},{"front":"Q","back":"A","image":null,"whyNot":null,"video":"","keyDoubt":""})"));
    QVERIFY(document.ok());
    const QJsonDocument written = QJsonDocument::fromJson(DeckDocument::write(document.value()));
    const QJsonArray cards = written[u"decks"_s][0][u"cards"_s].toArray();
    // QJsonObject::keys() returns the names sorted, so this shows which members were written but
    // nothing about their order.
    QCOMPARE(cards.at(0).toObject().keys(), (QStringList{u"back"_s, u"front"_s}));
    QCOMPARE(cards.at(1).toObject().keys(), (QStringList{u"back"_s, u"front"_s, u"keyDoubt"_s, u"video"_s}));
    // toString() returns its argument when the value is not a text. A missing or null video would
    // therefore give "not a text", while only a written "" passes.
    QCOMPARE(cards.at(1)[u"video"_s].toString(u"not a text"_s), u""_s);
}

void TestDeckDocument::dropsUnknownMembersOnWrite()
{
    const Result<DeckFile> withUnknown = DeckDocument::read(
        R"({"v":1,"decks":[{"id":"a","x":2,"name":"A","cards":[{"front":"Q","back":"A","note":"n"}]}]})");
    const Result<DeckFile> without = DeckDocument::read(cardsDocument(R"({"front":"Q","back":"A"})"));
    QVERIFY(withUnknown.ok() && without.ok());
    const QByteArray written = DeckDocument::write(withUnknown.value());
    // Equal bytes show that the unknown members leave no trace at any level, not even in the
    // layout.
    QCOMPARE(written, DeckDocument::write(without.value()));
    QVERIFY(!written.contains("\"v\"") && !written.contains("\"x\"") && !written.contains("note"));
}

void TestDeckDocument::roundTripsRichDocument()
{
    Card other = rich();
    other.whyNot.reset();
    other.image.reset();
    // The literal keeps its full length, so the NUL at its start is part of the text. A writer
    // that stopped at a terminator would lose the rest.
    other.front = u"\u0000 nul and \u001f control"_s;
    // Includes a card with two null texts, a deck with nothing in it and two decks sharing an id.
    // Null and empty QStrings compare equal, so the first of these still matches after reading.
    const DeckFile document{
        {Deck{u"space deck/1"_s, u"Space \u2014 \u5b87\u5b99"_s, {rich(), other, plain({}, {})}},
         Deck{u""_s, u""_s, {}}, Deck{u"space deck/1"_s, u"Again"_s, {rich()}}}};

    const QByteArray written = DeckDocument::write(document);
    QVERIFY(!written.contains("\\/"));
    // Only the two control characters are escaped; everything else is plain UTF-8.
    QCOMPARE(written.count("\\u"), 2);
    const Result<DeckFile> back = DeckDocument::read(written);
    QVERIFY2(back.ok(), qPrintable(back ? QString() : back.error().description()));
    QCOMPARE(back->decks, document.decks);
    // Writing what was read gives the same bytes again, so saving an unchanged document does not
    // alter it.
    QCOMPARE(DeckDocument::write(back.value()), written);
    // Three cards, none and one make 4. The second deck with the repeated id is counted like the
    // others.
    QCOMPARE(DeckDocument::cardCount(back.value()), 4);
}

void TestDeckDocument::comparesAndHashesCards()
{
    const Card card = rich();
    // Built anew instead of copied, so equality has to come from the contents and not from shared
    // data.
    Card same = rich();
    QCOMPARE(card, same);
    QCOMPARE(qHash(card), qHash(same));
    QCOMPARE(qHash(card, 42), qHash(same, 42));

    // whyNot maps built in another order are equal and hash alike.
    QMap<QString, QString> reversed;
    reversed.insert(u"B"_s, u""_s);
    reversed.insert(u"A"_s, u"Mars is \"small\"\\tiny"_s);
    same.whyNot = reversed;
    QCOMPARE(card, same);
    QCOMPARE(qHash(card), qHash(same));
    // The set relies on both the hash and the equality, so two equal cards must collapse into one
    // entry.
    QCOMPARE(QSet<Card>({card, same}).size(), 1);

    Card otherDoubt = rich();
    otherDoubt.keyDoubt = u"another note"_s;
    QVERIFY(card != otherDoubt);

    // Absent is not the same as empty.
    Card noImage = plain(u"Q"_s, u"A"_s);
    Card emptyImage = noImage;
    emptyImage.image = u""_s;
    QVERIFY(noImage != emptyImage);
    Card emptyWhyNot = noImage;
    emptyWhyNot.whyNot = QMap<QString, QString>{};
    QVERIFY(noImage != emptyWhyNot);

    // The same text in another field is another card.
    Card asWhy = noImage;
    asWhy.why = u"x"_s;
    Card asKeyDoubt = noImage;
    asKeyDoubt.keyDoubt = u"x"_s;
    QVERIFY(asWhy != asKeyDoubt);
    // Different records may in principle share a hash, but this pair checks that the place of a
    // text counts. A hash that merely combined the texts present would give both cards the same
    // value.
    QVERIFY(qHash(asWhy) != qHash(asKeyDoubt));
}

void TestDeckDocument::comparesAndHashesDecks()
{
    const Deck deck{u"d"_s, u"D"_s, {plain(u"1"_s, u"a"_s), plain(u"2"_s, u"b"_s)}};
    const Deck copy = deck;
    QCOMPARE(deck, copy);
    QCOMPARE(qHash(deck), qHash(copy));

    // The same two cards in the other order make a different deck, both for equality and for the
    // hash.
    const Deck reordered{u"d"_s, u"D"_s, {plain(u"2"_s, u"b"_s), plain(u"1"_s, u"a"_s)}};
    QVERIFY(deck != reordered);
    QVERIFY(qHash(deck) != qHash(reordered));
    // The extra brackets are needed because the preprocessor would otherwise split the macro's
    // argument at the commas inside the braces. This and the next two lines each change one thing
    // only: the cards, the name, then the id.
    QVERIFY(deck != (Deck{u"d"_s, u"D"_s, {plain(u"1"_s, u"a"_s)}}));
    QVERIFY(deck != (Deck{u"d"_s, u"Other"_s, deck.cards}));
    QVERIFY(deck != (Deck{u"e"_s, u"D"_s, deck.cards}));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeckDocument)
#include "tst_deckdocument.moc"
