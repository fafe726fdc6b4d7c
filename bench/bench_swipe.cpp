// Swipe smoothness: the study screen on a picture card, dragged left and right by a scripted mouse
// for two seconds (a move every 8 ms, never past the grading distance, so the card stays), while
// the window's frameSwapped intervals are recorded. Prints the frame count, the median, the 95th
// percentile and the worst interval. Run under Xvfb for real GL drawing:
//   xvfb-run -a -s "-screen 0 1280x900x24" build-bench/bench/bench_swipe <media folder>
#include "AppCore.h"
#include "DeckDocument.h"
#include "FindItem.h"
#include "RepositoryServer.h"
#include "ScreenHarness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_StudyPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

double percentile(std::vector<double> sorted, double share)
{
    return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bench_swipe <folder with photo.jpg>\n", stderr);
        return 2;
    }
    QTemporaryDir folder;
    RepositoryServer server(u"owner"_s, folder.path());
    server.setMediaFolder(QString::fromLocal8Bit(argv[1]));
    if (!server.listen().ok())
        return 1;
    Card pictured{u"Which photo is this?"_s, u"The test photo"_s};
    pictured.image = server.baseUrl().toString() + u"/media/photo.jpg"_s;
    QFile file(folder.filePath(u"decks.json"_s));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(DeckDocument::write(DeckFile{{Deck{u"photos"_s, u"Photos"_s, {pictured, pictured}}}}));
    file.close();

    ScreenHarness screen(server.decksUrl());
    QQuickWindow &window = screen.window();
    if (!screen.start())
        return 1;
    QString errors;
    QQuickItem *view = window.contentItem();
    if (!screen.openStudy(u"photos"_s, &errors)) {
        std::fprintf(stderr, "%s\n", qPrintable(errors));
        return 1;
    }
    // Until the photo is drawn.
    QQuickItem *picture = nullptr;
    for (int i = 0; i < 500 && !(picture && picture->isVisible()); ++i) {
        QTest::qWait(10);
        picture = findItem(view, u"picture"_s);
    }
    if (!picture || !picture->isVisible()) {
        std::fputs("the photo did not load\n", stderr);
        return 1;
    }
    QTest::qWait(500);

    QQuickItem *stack = findItem(view, u"cardStack"_s);
    const QPoint centre = stack->mapToScene(stack->boundingRect().center()).toPoint();
    std::vector<double> intervals;
    QElapsedTimer clock;
    qint64 lastSwap = -1;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastSwap >= 0)
            intervals.push_back(double(now - lastSwap) / 1e6);
        lastSwap = now;
    });

    QTest::mousePress(&window, Qt::LeftButton, {}, centre);
    clock.start();
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, &window, [&] {
        const double seconds = double(clock.elapsed()) / 1000;
        // Out to 100 points each way and back, once a second, with a little vertical wander.
        const double phase = 2 * std::numbers::pi * seconds;
        const QPoint offset(int(std::lround(100 * std::sin(phase))),
                            int(std::lround(20 * std::sin(2 * phase))));
        QTest::mouseMove(&window, centre + offset, 0);
    });
    mover.start(8ms);
    while (clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    mover.stop();
    QTest::mouseRelease(&window, Qt::LeftButton, {}, centre);

    if (intervals.size() < 2) {
        std::fputs("no frames were drawn\n", stderr);
        return 1;
    }
    const auto worst = std::max_element(intervals.begin(), intervals.end());
    const auto worstAt = std::distance(intervals.begin(), worst);
    std::sort(intervals.begin(), intervals.end());
    std::printf("frames %zu over 2 s, interval median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
                "(after frame %td)\n",
                intervals.size() + 1, percentile(intervals, 0.5), percentile(intervals, 0.95),
                intervals.back(), worstAt + 1);
    return 0;
}
