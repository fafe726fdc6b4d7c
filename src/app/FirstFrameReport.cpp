#include "FirstFrameReport.h"

#include "DeckStore.h"

#include <QQuickWindow>
#include <atomic>
#include <cstdio>
#include <memory>

void reportFirstFrame(QQuickWindow &window, const DeckStore &store)
{
    // The render thread may emit these; the frame that was synchronised after the decks arrived
    // is the first to show tiles.
    auto synced = std::make_shared<std::atomic_bool>(false);
    auto reported = std::make_shared<std::atomic_bool>(false);
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [synced, &store] {
            if (store.deckCount() > 0)
                synced->store(true);
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [synced, reported] {
            if (synced->load() && !reported->exchange(true)) {
                std::fputs("first-frame\n", stdout);
                std::fflush(stdout);
            }
        },
        Qt::DirectConnection);
}
