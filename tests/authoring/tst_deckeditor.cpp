/*
 * Checks how a deck's id is made from its name: letters and digits are kept in lower case, outside
 * ASCII too, spaces become hyphens, and symbols and other whitespace are dropped.
 */
#include "DeckEditor.h"

#include <QTest>

using namespace Qt::StringLiterals;

class DeckEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDeckId_data();
    void newDeckId();
};

void DeckEditorTest::newDeckId_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::newRow("words and digits") << u"Cloud Security 101"_s << u"cloud-security-101"_s;
    // "&" and "+" vanish, but the spaces on both sides of "+" each leave a hyphen, hence two.
    QTest::newRow("symbols dropped, runs of - kept") << u"R&D + QA"_s << u"rd--qa"_s;
    QTest::newRow("leading and trailing spaces") << u"  A  b "_s << u"--a--b-"_s;
    QTest::newRow("letters outside ASCII") << u"Ünïcode"_s << u"ünïcode"_s;
    QTest::newRow("other whitespace dropped") << u"a\tb\u00a0c\nd"_s << u"abcd"_s;
    QTest::newRow("digits of other scripts") << u"Deck ٣"_s << u"deck-٣"_s;
    // A name can therefore yield an empty id.
    QTest::newRow("only symbols") << u"!?*"_s << QString();
}

void DeckEditorTest::newDeckId()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QCOMPARE(DeckEditor::newDeckId(name), id);
}

QTEST_GUILESS_MAIN(DeckEditorTest)
#include "tst_deckeditor.moc"
