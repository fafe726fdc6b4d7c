#include "Look.h"

#include "Icons.h"
#include "Theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQuickStyle>

using namespace Qt::StringLiterals;

namespace Look {

const QString colourEmojiFamily = u"Noto Color Emoji"_s;

void apply()
{
    QQuickStyle::setStyle(u"Fusion"_s);
    QGuiApplication::setPalette(Theme::palette(qEnvironmentVariable("QUILLET_COLOR_SCHEME")));
    preferColourEmoji();
    Icons::loadFont();
}

// Qt falls back to the first installed font with a glyph, which for many emoji is a one-colour
// symbol font; the colour font named right after the text font comes before those.
void preferColourEmoji()
{
    if (!QFontDatabase::hasFamily(colourEmojiFamily))
        return;
    QFont font = QGuiApplication::font();
    // The family the font resolves to, not an alias such as "Sans Serif": ahead of an alias the
    // emoji font would draw digits and spaces too.
    font.setFamilies({QFontInfo(font).family(), colourEmojiFamily});
    QGuiApplication::setFont(font);
}

} // namespace Look
