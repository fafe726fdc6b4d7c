#pragma once

// The style, colour scheme and icon font every window of the process uses: the app and the
// developer tools alike. Call once after the QGuiApplication exists and before any QML loads.
namespace Look {

// QUILLET_COLOR_SCHEME=dark|light forces a scheme; otherwise the desktop palette decides.
void apply();

} // namespace Look
