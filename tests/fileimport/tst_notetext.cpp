/*
 * Checks what NoteText::fromHtml makes of a note's HTML: the plain text, and how many pictures and
 * sounds were left out of it. Each row gives one input with its expected text and two counts, and
 * the test runs once a row and compares all three fields.
 */
#include "NoteText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestNoteText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reducesHtml_data();
    void reducesHtml();
};

void TestNoteText::reducesHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("sounds");

    QTest::newRow("plain") << u"dog"_s << u"dog"_s << 0 << 0;
    QTest::newRow("inline tags dropped")
        << u"<b>big</b> <span style=\"color:red\">dog</span>"_s << u"big dog"_s << 0 << 0;
    // Tags match in either case, and a div breaks the line before and after itself, but two divs
    // side by side share one break: four and five are one newline apart, not two.
    QTest::newRow("br and blocks break lines") << u"one<br>two<BR/>three<div>four</div><div>five</div>six"_s
                                               << u"one\ntwo\nthree\nfour\nfive\nsix"_s << 0 << 0;
    // The br fills the middle div without adding a break of its own, so two newlines come out, not
    // three.
    QTest::newRow("an empty line stays")
        << u"<div>one</div><div><br></div><div>two</div>"_s << u"one\n\ntwo"_s << 0 << 0;
    QTest::newRow("source white space collapses")
        << u"  a\n  lot\tof   space  "_s << u"a lot of space"_s << 0 << 0;
    // A name that isn't known stays as written, ampersand and semicolon included.
    QTest::newRow("entities decoded")
        << u"&lt;b&gt; &amp; &quot;q&quot; &#233;t&#xE9; &mdash; caf&eacute; &Ntilde;&yuml;&unknown;"_s
        << u"<b> & \"q\" \u00E9t\u00E9 \u2014 caf\u00E9 \u00D1\u00FF&unknown;"_s << 0 << 0;
    QTest::newRow("nbsp keeps its space") << u"a&nbsp;&nbsp;b"_s << u"a  b"_s << 0 << 0;
    QTest::newRow("not entities stay")
        << u"R&D &#xZZ; &#0; a & b &;"_s << u"R&D &#xZZ; &#0; a & b &;"_s << 0 << 0;
    // The space after cat ends the text once the sound is gone, so it is trimmed.
    QTest::newRow("pictures and sounds left out and counted")
        << u"<img src=\"a.jpg\">cat [sound:cat.mp3]<IMG SRC='b.png'/>[sound:purr.ogg]"_s << u"cat"_s << 2
        << 2;
    QTest::newRow("media only") << u"<img src=\"a.jpg\">"_s << u""_s << 1 << 0;
    QTest::newRow("script and style dropped with their content")
        << u"<style>.x{}</style>word<script>alert(1)</script>"_s << u"word"_s << 0 << 0;
    QTest::newRow("unclosed tag and sound kept as text")
        << u"a [sound:b <c"_s << u"a [sound:b <c"_s << 0 << 0;
}

void TestNoteText::reducesHtml()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(int, pictures);
    QFETCH(int, sounds);
    const NoteText note = NoteText::fromHtml(html);
    QCOMPARE(note.text, text);
    QCOMPARE(note.pictures, pictures);
    QCOMPARE(note.sounds, sounds);
}

QTEST_GUILESS_MAIN(TestNoteText)
#include "tst_notetext.moc"
