/*
 * Writes the window's frame position and its size to the preferences as one CBOR map, and applies
 * them again later, size before place.
 */
#include "WindowGeometry.h"

#include "Preferences.h"

#include <QCborMap>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>

using namespace Qt::StringLiterals;

void WindowGeometry::restore(QQuickWindow &window, const Preferences &preferences)
{
    const std::optional<QCborMap> kept = preferences.map(key);
    if (!kept)
        return;
    // A missing or non-numeric entry reads as 0, which the check below turns away.
    const QSize size(int(kept->value("width"_L1).toInteger()), int(kept->value("height"_L1).toInteger()));
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // A kept 300x900 with a minimum of 400x300 opens as 400x900.
    window.resize(size.expandedTo(window.minimumSize()).boundedTo(window.maximumSize()));
    const QPoint place(int(kept->value("x"_L1).toInteger()), int(kept->value("y"_L1).toInteger()));
    // Only the frame's top left corner is tested: with one screen whose free area is 1920x1080
    // from 0,0, a kept x of 2000 restores the size alone.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (std::any_of(screens.cbegin(), screens.cend(),
                    [&](const QScreen *screen) { return screen->availableGeometry().contains(place); }))
        window.setFramePosition(place);
}

void WindowGeometry::save(const QQuickWindow &window, Preferences &preferences)
{
    // The frame's corner, to match setFramePosition in restore; mixing it with the client position
    // would shift the window by its title bar.
    const QPoint place = window.framePosition();
    const QCborMap geometry{{"x"_L1, place.x()},
                            {"y"_L1, place.y()},
                            {"width"_L1, window.width()},
                            {"height"_L1, window.height()}};
    const Result<void> saved = preferences.set(key, geometry);
    if (!saved)
        std::fprintf(stderr, "quillet: the window's size was not kept: %s\n",
                     saved.error().description().toLocal8Bit().constData());
}
