#pragma once

class DeckStore;
class Navigation;
class QQuickWindow;

// For start-up and open benchmarks: prints "first-frame" once the window has drawn a frame that
// shows the deck tiles, and again once it has drawn the first screen opened over them (a study
// screen with its first card, or a quiz with its first question).
void reportFirstFrame(QQuickWindow &window, const DeckStore &store, const Navigation &navigation);
