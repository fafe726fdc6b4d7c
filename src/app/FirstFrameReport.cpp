#include "FirstFrameReport.h"

#include "DeckStore.h"
#include "Navigation.h"

#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// What a frame first showed: set as the frame is synchronised, printed once it is on screen.
struct Moment
{
    std::atomic_bool synced = false;
    std::atomic_bool reported = false;

    void printOnceSwapped()
    {
        if (synced.load() && !reported.exchange(true)) {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        }
    }
};

struct Moments
{
    Moment tiles;
    Moment screen;
};

} // namespace

void reportFirstFrame(QQuickWindow &window, const DeckStore &store, const Navigation &navigation)
{
    // The render thread may emit these; the UI thread waits while a frame is synchronised, so
    // what the store and the navigation hold then is what that frame draws.
    auto moments = std::make_shared<Moments>();
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [moments, &store, &navigation] {
            if (store.deckCount() > 0)
                moments->tiles.synced.store(true);
            if (navigation.screen() != Navigation::Screen::Home)
                moments->screen.synced.store(true);
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [moments] {
            moments->tiles.printOnceSwapped();
            moments->screen.printOnceSwapped();
        },
        Qt::DirectConnection);
}
