#pragma once

class DeckStore;
class QQuickWindow;

// For start-up benchmarks: prints "first-frame" once the window has drawn a frame that shows
// the deck tiles.
void reportFirstFrame(QQuickWindow &window, const DeckStore &store);
