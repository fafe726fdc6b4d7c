/*
 * Checks that the theme's colours stand out from each other, by computing contrast ratios from the
 * colour values instead of drawing anything. Each test runs once for the light and once for the
 * dark scheme: it sets the application palette, builds a Theme, then measures pairs of colours
 * with contrast(). Translucent fills go through over() first, because a ratio only has meaning
 * between colours as they are finally seen.
 */
#include "Theme.h"

#include <QGuiApplication>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &colour)
{
    // Undoes the sRGB transfer curve, straight near black and a power curve above it, so that the
    // weights below apply to linear light.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. White and black
// give 1.05 / 0.05 = 21, equal colours give 1.
double contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// A translucent colour as it shows over an opaque one.
QColor over(const QColor &top, const QColor &below)
{
    // The colour below must be opaque, since the result is. White at alpha 0.14 over black gives
    // 0.14 in each channel.
    const double alpha = top.alphaF();
    const auto mix = [alpha](double up, double down) { return up * alpha + down * (1 - alpha); };
    return QColor::fromRgbF(float(mix(top.redF(), below.redF())), float(mix(top.greenF(), below.greenF())),
                            float(mix(top.blueF(), below.blueF())));
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void schemes_data();
    // Qt Test finds a test's rows by the _data suffix, so each test forwards to the shared ones.
    void everyTextOnItsFillReads_data() { schemes_data(); }
    void everyTextOnItsFillReads();
    void pickedOptionShowsAgainstTheWindow_data() { schemes_data(); }
    void pickedOptionShowsAgainstTheWindow();
};

void ThemeTest::schemes_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

// Every pair of text (or symbol) and the fill it is drawn on, as the screens pair them.
void ThemeTest::everyTextOnItsFillReads()
{
    QFETCH(QString, scheme);
    // Comes before the Theme is built; the dark() check then confirms that the scheme took hold
    // before its colours are judged.
    QGuiApplication::setPalette(Theme::palette(scheme));
    const Theme theme;
    QCOMPARE(theme.dark(), scheme == u"dark"_s);
    const QColor window = theme.windowBackground();

    struct Pair
    {
        QString name;
        QColor text;
        QColor fill;
    };
    QList<Pair> pairs = {
        {u"window text"_s, theme.windowTextColor(), theme.windowColor()},
        {u"field text"_s, theme.textColor(), theme.baseColor()},
        {u"placeholder"_s, theme.placeholderTextColor(), theme.baseColor()},
        {u"button text"_s, theme.buttonTextColor(), theme.buttonColor()},
        {u"selection"_s, theme.highlightedTextColor(), theme.highlightColor()},
        {u"tooltip"_s, theme.toolTipTextColor(), theme.toolTipBaseColor()},
        {u"tile name"_s, theme.windowTextColor(), over(theme.tileBackground(), window)},
        {u"card text"_s, theme.windowTextColor(), theme.cardBackground()},
        {u"notice"_s, theme.windowTextColor(), theme.noticeBackground()},
        {u"bar title"_s, theme.windowTextColor(), theme.barBackground()},
        {u"secondary on window"_s, theme.secondaryText(), window},
        {u"secondary on tile"_s, theme.secondaryText(), over(theme.tileBackground(), window)},
        {u"secondary on card"_s, theme.secondaryText(), theme.cardBackground()},
    };
    QList<std::pair<QString, QColor>> tints = {{u"accent"_s, theme.accent()}, {u"teal"_s, theme.teal()},
                                               {u"green"_s, theme.green()},   {u"orange"_s, theme.orange()},
                                               {u"red"_s, theme.red()},       {u"pink"_s, theme.pink()},
                                               {u"blue"_s, theme.blue()}};
    for (int position = 0; position < 8; ++position)
        tints.append({u"option %1"_s.arg(position), theme.optionColor(position)});
    // Each of the 7 named tints and 8 option colours adds four pairs, so with the 13 fixed ones 73
    // pairs are measured per scheme.
    for (const auto &[name, tint] : tints) {
        // Filled buttons, option tiles; tinted labels and outlined buttons on their faint fill.
        pairs.append({u"on "_s + name, theme.onTint(), tint});
        pairs.append({name + u" on window"_s, tint, window});
        pairs.append({name + u" on its faint fill"_s, tint, over(withAlpha(tint, 0.14), window)});
        pairs.append({name + u" on card"_s, tint, theme.cardBackground()});
    }

    // Failures are gathered so that one run names every pair that falls short. 4.5 is the WCAG AA
    // minimum for normal text; exactly 4.5 passes, while 4.496 fails though it prints as 4.50.
    QStringList unreadable;
    for (const Pair &pair : std::as_const(pairs)) {
        const double ratio = contrast(pair.text, pair.fill);
        if (ratio < 4.5)
            unreadable.append(u"%1 %2:1"_s.arg(pair.name).arg(ratio, 0, 'f', 2));
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u", "_s)));
}

// The picked tile's border is drawn at its edge, against the window around it.
void ThemeTest::pickedOptionShowsAgainstTheWindow()
{
    QFETCH(QString, scheme);
    QGuiApplication::setPalette(Theme::palette(scheme));
    const Theme theme;
    // 3 is WCAG's minimum for parts that are not text, such as borders and focus marks.
    QVERIFY(contrast(theme.pickedBorder(), theme.windowBackground()) >= 3);
    QVERIFY(contrast(theme.focusRing(), theme.windowBackground()) >= 3);
}

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
