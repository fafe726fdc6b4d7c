/*
 * Tests how imported cards become a change to the deck document, and how that change is worded.
 * Two table tests cover the helpers of ImportScreen that derive a deck id from a name and a source
 * label from a link. The others build an ImportChanges from a name, cards and a label, read its
 * commit message and saved text against a document, and then apply it to that document. The order
 * matters: the wording counts what is still to be added, so it has to be read before applyTo().
 */
#include "ImportChanges.h"
#include "ImportScreen.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Both ends are included: numbered(1, 3) gives Front 1, Front 2 and Front 3, each with the back of
// its number.
QList<Card> numbered(int from, int to)
{
    QList<Card> cards;
    for (int i = from; i <= to; ++i)
        cards.append(Card{u"Front %1"_s.arg(i), u"Back %1"_s.arg(i)});
    return cards;
}

} // namespace

class ImportChangesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slugOfName_data();
    void slugOfName();
    void sourceLabelOfLink_data();
    void sourceLabelOfLink();
    void newDeckKeepsEveryCardThenMergesNone();
    void mergeAppendsOnlyNewFrontsUnderTheStoredName();
    void changeIsWordedForTheFetchedDocument();
};

void ImportChangesTest::slugOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");

    QTest::newRow("spaces around") << u"  Spanish Verbs "_s << u"spanish-verbs"_s;
    QTest::newRow("tabs around") << u"\tBiology\t"_s << u"biology"_s;
    QTest::newRow("letters of any script") << u"\u00c7a va 2"_s << u"\u00e7a-va-2"_s;
    // Each space becomes a hyphen of its own and the sign vanishes without one, so the two spaces
    // leave two hyphens.
    QTest::newRow("two spaces, a dropped sign") << u"R&D  Notes"_s << u"rd--notes"_s;
    // A name without a letter or digit yields an empty id, not a made-up one.
    QTest::newRow("nothing left") << u"???"_s << QString();
}

void ImportChangesTest::slugOfName()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QCOMPARE(ImportScreen::slug(name), id);
}

void ImportChangesTest::sourceLabelOfLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("label");

    QTest::newRow("address") << u"https://cards.example.org/set/1"_s << u"cards.example.org"_s;
    // Without a scheme the text has no host to show, so the general label stands in.
    QTest::newRow("no scheme") << u"example.org/set/1"_s << u"the web"_s;
    QTest::newRow("empty") << QString() << u"the web"_s;
    // The link is taken as typed, without trimming, so the leading space costs it its host.
    QTest::newRow("space before, as typed") << u" https://example.org/"_s << u"the web"_s;
}

void ImportChangesTest::sourceLabelOfLink()
{
    QFETCH(QString, link);
    QFETCH(QString, label);
    QCOMPARE(ImportScreen::sourceLabel(link), label);
}

void ImportChangesTest::newDeckKeepsEveryCardThenMergesNone()
{
    QList<Card> cards = numbered(1, 29);
    // 29 numbered cards and this repeat make 30. A new deck takes them all, so a repeated front is
    // not dropped within one import.
    cards.append(cards.first()); // a front the set repeats
    const ImportChanges changes(u" Spanish Verbs"_s, cards, u"H"_s);
    DeckFile document{{Deck{u"other"_s, u"Other"_s, numbered(1, 2)}}};

    QCOMPARE(changes.commitMessage(document), u"feat: import deck spanish-verbs (30 cards) from H"_s);
    QCOMPARE(changes.savedText(document),
             u"Saved 30 cards as Spanish Verbs \u2014 live on all your devices in about a minute"_s);
    changes.applyTo(document);
    QCOMPARE(document.decks.size(), 2);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments. The stored name has lost the leading space it was given.
    QCOMPARE(document.decks.last(), (Deck{u"spanish-verbs"_s, u"Spanish Verbs"_s, cards}));

    // The deck now exists, so the same change takes the merging path: all 30 cards, the repeated
    // one included, count as already there, and applying again must leave the list as it was.
    QCOMPARE(changes.commitMessage(document), u"feat: import 0 cards into spanish-verbs from H"_s);
    QCOMPARE(changes.savedText(document), u"Added 0 new cards to Spanish Verbs (30 already there)"_s);
    changes.applyTo(document);
    QCOMPARE(document.decks.last().cards, cards);
}

void ImportChangesTest::mergeAppendsOnlyNewFrontsUnderTheStoredName()
{
    // The deck holds three of the ten fronts, one with another back; the first deck of the id is used.
    QList<Card> held = {Card{u"Front 2"_s, u"Old back"_s}, Card{u"Front 5"_s, u"Back 5"_s},
                        Card{u"Front 9"_s, u"Back 9"_s}, Card{u"Kept"_s, u"As it was"_s}};
    // Two decks share the id, which shows that a merge goes into the first and leaves the second
    // empty.
    DeckFile document{{Deck{u"biology"_s, u"Biology"_s, held}, Deck{u"biology"_s, u"Second"_s, {}}}};
    const ImportChanges changes(u"BIOLOGY"_s, numbered(1, 10), u"cards.example.org"_s);

    // Ten cards are offered and Front 2, 5 and 9 are held, which leaves 7. Kept is not among those
    // offered and counts on neither side.
    QCOMPARE(changes.commitMessage(document), u"feat: import 7 cards into biology from cards.example.org"_s);
    QCOMPARE(changes.savedText(document), u"Added 7 new cards to Biology (3 already there)"_s);
    changes.applyTo(document);
    // The held cards stay in front, unchanged and in their order, so Front 2 keeps its old back;
    // the new ones follow in the order of the import.
    QList<Card> expected = held;
    for (int i : {1, 3, 4, 6, 7, 8, 10})
        expected.append(Card{u"Front %1"_s.arg(i), u"Back %1"_s.arg(i)});
    QCOMPARE(document.decks.first(), (Deck{u"biology"_s, u"Biology"_s, expected}));
    QVERIFY(document.decks.last().cards.isEmpty());
}

// The change is worded for the document it is applied to, not for the one the screen showed: a
// deck someone created meanwhile is merged into, and the message says so.
void ImportChangesTest::changeIsWordedForTheFetchedDocument()
{
    const ImportChanges changes(u"Biology"_s, numbered(1, 3), u"H"_s);
    DocumentPublisher::Change change = changes.change();

    DeckFile fetched{{Deck{u"biology"_s, u"Biology"_s, numbered(1, 1)}}};
    QVERIFY(!change.alreadyApplied(fetched));
    // apply() alters the document it is given and returns the two texts, counted before the cards
    // went in: one of three was held, so 2 are new.
    const Result<DocumentPublisher::Applied> applied = change.apply(fetched);
    QVERIFY(applied);
    QCOMPARE(applied->message, u"feat: import 2 cards into biology from H"_s);
    QCOMPARE(applied->saved, u"Added 2 new cards to Biology (1 already there)"_s);
    QCOMPARE(fetched.decks.first().cards, numbered(1, 3));

    // Once applied, the document that commit made counts as made; one that lost its cards does not.
    QVERIFY(change.alreadyApplied(fetched));
    // A copy, so that removing a card here leaves the fetched document complete.
    DeckFile trimmed = fetched;
    trimmed.decks.first().cards.removeLast();
    QVERIFY(!change.alreadyApplied(trimmed));
}

QTEST_GUILESS_MAIN(ImportChangesTest)
#include "tst_importchanges.moc"
