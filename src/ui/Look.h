#pragma once

#include <QString>

// The style, colour scheme and fonts every window of the process uses: the app and the developer
// tools alike. Call once after the QGuiApplication exists and before any QML loads.
namespace Look {

extern const QString colourEmojiFamily;

// QUILLET_COLOR_SCHEME=dark|light forces a scheme; otherwise the desktop palette decides.
void apply();

// Emoji draw from the colour emoji font where it is installed, other text as before.
void preferColourEmoji();

} // namespace Look
