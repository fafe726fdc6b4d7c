/*
 * Loads the icon font from a fixed system path and turns the screens' symbol names into its
 * characters. The family name found on loading is shared by loadFont and fontFamily, and stays
 * empty until a load succeeds. Looking up a glyph uses the table alone, so it returns a character
 * even when the font could not be loaded.
 */
#include "Icons.h"

#include <QFontDatabase>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const QString fontPath =
    u"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_s;

// Returned by reference so that loadFont can fill it in; the static lives as long as the process.
QString &loadedFamily()
{
    static QString family;
    return family;
}

// Symbol names the screens use -> Material Icons code points.
const QHash<QString, char16_t> &table()
{
    // Built on the first lookup. A value is one UTF-16 unit, so a code point above 0xffff would
    // not fit. Names may share a glyph, as the two seals do, but each name should appear once.
    static const QHash<QString, char16_t> symbols = {
        {u"rectangle.on.rectangle.angled"_s, 0xe41d},     // style
        {u"plus"_s, 0xe145},                              // add
        {u"square.and.arrow.down"_s, 0xf090},             // download
        {u"gearshape"_s, 0xe8b8},                         // settings
        {u"arrow.clockwise"_s, 0xe5d5},                   // refresh
        {u"list.bullet.clipboard"_s, 0xe85d},             // assignment
        {u"checkmark.seal"_s, 0xef76},                    // verified
        {u"checkmark.seal.fill"_s, 0xef76},               // verified
        {u"checkmark.circle"_s, 0xe92d},                  // check_circle_outline
        {u"checkmark.circle.fill"_s, 0xe86c},             // check_circle
        {u"xmark.circle"_s, 0xe888},                      // highlight_off
        {u"xmark.octagon.fill"_s, 0xe160},                // report
        {u"exclamationmark.triangle"_s, 0xe002},          // warning
        {u"wifi.slash"_s, 0xe648},                        // wifi_off
        {u"photo.badge.exclamationmark"_s, 0xe3ad},       // broken_image
        {u"arrow.right"_s, 0xe5c8},                       // arrow_forward
        {u"arrow.uturn.backward"_s, 0xe166},              // undo
        {u"arrow.up.circle.fill"_s, 0xf182},              // arrow_circle_up
        {u"speaker.wave.2.fill"_s, 0xe050},               // volume_up
        {u"speaker.wave.2.circle.fill"_s, 0xe050},        // volume_up
        {u"speaker.slash.fill"_s, 0xe04f},                // volume_off
        {u"stop.circle.fill"_s, 0xef71},                  // stop_circle
        {u"forward.fill"_s, 0xe01f},                      // fast_forward
        {u"forward"_s, 0xeac9},                           // keyboard_double_arrow_right
        {u"checkmark"_s, 0xe5ca},                         // check
        {u"xmark"_s, 0xe5cd},                             // close
        {u"chevron.backward"_s, 0xe5cb},                  // chevron_left
        {u"infinity.circle"_s, 0xeb3d},                   // all_inclusive
        {u"questionmark.circle"_s, 0xe8fd},               // help_outline
        {u"bubble.left.and.text.bubble.right"_s, 0xe0bf}, // forum
        {u"circle.inset.filled"_s, 0xe837},               // radio_button_checked
    };
    return symbols;
}

} // namespace

bool Icons::loadFont()
{
    // An empty family means no load has succeeded yet: a failed one is tried again on the next
    // call, a successful one is not repeated.
    if (loadedFamily().isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(fontPath);
        if (id < 0)
            return false;
        // With no family reported, value(0) gives an empty string instead of reading past the
        // list, and the result below is false.
        loadedFamily() = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return !loadedFamily().isEmpty();
}

QString Icons::fontFamily() const
{
    // Loads on demand, so the family is right even if nothing loaded the font earlier; on failure
    // the name stays empty.
    loadFont();
    return loadedFamily();
}

QString Icons::glyph(const QString &symbol)
{
    const auto found = table().constFind(symbol);
    // The name "gearshape" gives a string of the single character 0xe8b8.
    return found == table().cend() ? QString() : QString(QChar(*found));
}
