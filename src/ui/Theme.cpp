/*
 * Builds the application's two palettes and answers each colour getter by reading the palette
 * installed at that moment. palette() chooses which one the application starts with; after that
 * dark() judges the variant from the lightness of the installed Window colour, and most getters
 * pick one of two constants by it. No colour is cached here, so the event filter has only to emit
 * changed() when the application palette changes for bindings to read the new values.
 */
#include "Theme.h"

#include <QEvent>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// Tints are text on the window and fills under onTint text alike, so each reaches 4.5:1 both
// ways: deep tints under white on light, bright tints under black on dark.
const QColor lightAccent(0x00, 0x5b, 0xbf);
const QColor darkAccent(0x30, 0x97, 0xff);
const QColor lightOnTint(Qt::white);
const QColor darkOnTint(Qt::black);

// Window must stay below half lightness, because dark() recognises this palette by that colour
// alone.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x1c, 0x1c, 0x1e);
    const QColor base(0x2c, 0x2c, 0x2e);
    const QColor text(0xf2, 0xf2, 0xf7);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, base);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, darkAccent);
    palette.setColor(QPalette::HighlightedText, darkOnTint);
    palette.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9f));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4a));
    palette.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::Mid, QColor(0x2c, 0x2c, 0x2e));
    palette.setColor(QPalette::Dark, QColor(0x12, 0x12, 0x14));
    palette.setColor(QPalette::Shadow, Qt::black);
    // setColor() without a group writes the role in all colour groups, so these Disabled entries
    // have to follow the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x63, 0x63, 0x66));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x63, 0x63, 0x66));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x63, 0x63, 0x66));
    return palette;
}

// Window must stay at half lightness or above for dark() to be false. Roles not set here, such as
// Mid and Shadow, keep what the default-constructed palette gives them.
QPalette lightPalette()
{
    QPalette palette;
    const QColor window(0xf2, 0xf2, 0xf7);
    const QColor text(0x1c, 0x1c, 0x1e);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0xfa, 0xfa, 0xfc));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, lightAccent);
    palette.setColor(QPalette::HighlightedText, lightOnTint);
    palette.setColor(QPalette::PlaceholderText, QColor(0x6c, 0x6c, 0x70));
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

QPalette current()
{
    return QGuiApplication::palette();
}

} // namespace

// Without an application object there is nothing to filter, and changed() is then never emitted by
// this instance.
Theme::Theme(QObject *parent) : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

// Names are compared exactly, so any string but "dark" and "light" follows the desktop. That case
// reads the application's current palette, so the result means the desktop's choice only before
// one of ours is installed.
QPalette Theme::palette(const QString &scheme)
{
    if (scheme == u"dark"_s)
        return darkPalette();
    if (scheme == u"light"_s)
        return lightPalette();
    // Without a desktop palette of its own the platform gives Qt's grey default; ours reads better.
    const QPalette desktop = QGuiApplication::palette();
    // HSL lightness is the mean of the largest and smallest channel: our dark window 1c1c1e gives
    // about 0.11, our light window f2f2f7 about 0.96.
    return desktop.color(QPalette::Window).lightnessF() < 0.5 ? darkPalette() : lightPalette();
}

// A filter on the application object also sees events bound for other objects, hence the test of
// `watched`. The event is passed on, not consumed.
bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        Q_EMIT changed();
    return QObject::eventFilter(watched, event);
}

bool Theme::dark() const
{
    return current().color(QPalette::Window).lightnessF() < 0.5;
}

QColor Theme::accent() const
{
    return dark() ? darkAccent : lightAccent;
}

QColor Theme::onTint() const
{
    return dark() ? darkOnTint : lightOnTint;
}

QColor Theme::pickedBorder() const
{
    return current().color(QPalette::WindowText);
}

QColor Theme::focusRing() const
{
    return accent();
}

// The same pair that the two palettes above use for PlaceholderText, written out again, so a
// change there does not reach this one.
QColor Theme::secondaryText() const
{
    return dark() ? QColor(0x98, 0x98, 0x9f) : QColor(0x6c, 0x6c, 0x70);
}

// The fourth number is alpha: about 90% opaque on dark (e6) and 85% on light (d9), so the window
// shows through a little.
QColor Theme::tileBackground() const
{
    return dark() ? QColor(0x2c, 0x2c, 0x2e, 0xe6) : QColor(0xff, 0xff, 0xff, 0xd9);
}

QColor Theme::cardBackground() const
{
    return dark() ? QColor(0x2c, 0x2c, 0x2e) : QColor(0xff, 0xff, 0xff);
}

QColor Theme::tileBorder() const
{
    return dark() ? QColor(0xff, 0xff, 0xff, 0x14) : QColor(0x00, 0x00, 0x00, 0x12);
}

QColor Theme::tileHoverBackground() const
{
    return dark() ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xfa, 0xfa, 0xfc);
}

QColor Theme::tilePressedBackground() const
{
    return dark() ? QColor(0x48, 0x48, 0x4a) : QColor(0xe5, 0xe5, 0xea);
}

QColor Theme::noticeBackground() const
{
    return dark() ? QColor(0x4a, 0x3b, 0x12) : QColor(0xff, 0xf4, 0xd6);
}

QColor Theme::barBackground() const
{
    return dark() ? QColor(0x24, 0x24, 0x26) : QColor(0xf9, 0xf9, 0xfb);
}

QColor Theme::windowBackground() const
{
    return current().color(QPalette::Window);
}

// The enumerator is the array index, without a range check: both tables must keep the order of
// SystemColor, Teal first and Indigo last, and a new enumerator needs an entry in each.
QColor Theme::system(SystemColor color) const
{
    // Light and dark variants, as the accent: readable on the window and under onTint.
    static const QColor light[] = {{0x00, 0x69, 0x73}, {0x1d, 0x6e, 0x30}, {0xb2, 0x2e, 0x00},
                                   {0xbb, 0x00, 0x12}, {0x85, 0x42, 0xa6}, {0x00, 0x40, 0xdd},
                                   {0xb9, 0x0d, 0x3c}, {0x36, 0x34, 0xa3}};
    static const QColor darkVariant[] = {{0x40, 0xb5, 0xc2}, {0x30, 0xb0, 0x50}, {0xff, 0x8c, 0x1a},
                                         {0xff, 0x5d, 0x54}, {0xc7, 0x6f, 0xf4}, {0x30, 0x97, 0xff},
                                         {0xff, 0x5b, 0x7c}, {0x8c, 0x8a, 0xed}};
    return dark() ? darkVariant[color] : light[color];
}

QColor Theme::optionColor(int position) const
{
    // Counts the colours, which holds only while Indigo is the last enumerator.
    constexpr int colours = Indigo + 1;
    // C++ keeps the sign of the dividend in %, so a negative position needs the second step: -1
    // gives -1, then 7 (Indigo), while 8 gives 0 (Teal) again.
    return system(SystemColor(((position % colours) + colours) % colours));
}

QColor Theme::role(QPalette::ColorRole role)
{
    return current().color(role);
}
