#pragma once

#include <QString>

class Preferences;
class QQuickWindow;

// The window's size and place, kept in "windowGeometry" across restarts.
namespace WindowGeometry {

inline const QString key = QStringLiteral("windowGeometry");

// Gives the window the size it had, and its place when that is still on a screen (a monitor since
// unplugged would hide it); nothing when none was kept or it does not read.
void restore(QQuickWindow &window, const Preferences &preferences);

// Keeps the window's current size and place; prints why when that fails.
void save(const QQuickWindow &window, Preferences &preferences);

} // namespace WindowGeometry
