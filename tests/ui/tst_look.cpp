#include "Look.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

namespace {

// The families that draw the glyph runs of `text` set in `font`.
QStringList drawingFamilies(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs)
        families.append(run.rawFont().familyName());
    return families;
}

} // namespace

class LookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void emojiDrawInColour_data();
    void emojiDrawInColour();
    void otherTextKeepsItsFont();
};

void LookTest::initTestCase()
{
    if (!QFontDatabase::hasFamily(Look::colourEmojiFamily))
        QSKIP("the colour emoji font is not installed");
    Look::apply();
}

void LookTest::emojiDrawInColour_data()
{
    QTest::addColumn<QString>("emoji");
    // The first two have glyphs in one-colour symbol fonts that Qt's own fallback finds first.
    QTest::newRow("sun") << u"\u2600"_s;
    QTest::newRow("star") << u"\u2b50"_s;
    QTest::newRow("grinning face") << u"\U0001f600"_s;
    QTest::newRow("ringed planet") << u"\U0001fa90"_s;
    QTest::newRow("thumbs up, skin tone") << u"\U0001f44d\U0001f3fd"_s;
}

// As a label of any screen sets it: the application font, in a size of its own.
void LookTest::emojiDrawInColour()
{
    QFETCH(QString, emoji);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport QtQuick.Controls\nLabel { font.pixelSize: 16; font.weight: Font.DemiBold }",
        {});
    std::unique_ptr<QObject> label(component.create());
    QVERIFY2(label, qPrintable(component.errorString()));
    const QFont font = label->property("font").value<QFont>();
    QCOMPARE(drawingFamilies(emoji, font), QStringList{Look::colourEmojiFamily});
}

// Named ahead of an alias, the emoji font would take the digits, spaces and signs it also has.
void LookTest::otherTextKeepsItsFont()
{
    const QStringList families = drawingFamilies(u"12 cards \u00b7 3 mastered #1"_s, QGuiApplication::font());
    QVERIFY2(!families.contains(Look::colourEmojiFamily), qPrintable(families.join(u", "_s)));
}

QTEST_MAIN(LookTest)
#include "tst_look.moc"
