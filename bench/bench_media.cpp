// Card media benchmark: time from `source` set to the first frame on screen, and memory held, for
// a 2000 × 2000 JPEG and a 50-frame GIF served from the image client's caches; then memory while
// flipping through a deck of 200 picture cards. Run under Xvfb or offscreen:
//   bench_media <folder with bench_media_animation.gif>
#include "AnimatedImageView.h"
#include "ImageLoader.h"
#include "RemoteImageModel.h"
#include "RepositoryServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double residentMegabytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / 1e6;
}

// A photo-like picture: gradients under noise, so JPEG cannot shrink it to nothing.
void writePhoto(const QString &path, int size, quint32 seed)
{
    QImage image(size, size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const int noise = int(random.bounded(48));
            line[x] = qRgb((x * 255 / size + noise) & 0xff, (y * 255 / size + noise) & 0xff,
                           (seed * 37 + noise) & 0xff);
        }
    }
    image.save(path, "JPEG", 85);
}

struct Showing
{
    double milliseconds;
    double heldMegabytes;
};

// One RemoteImage's worth of work: normalise, fetch (cache), decode, hand to the view, paint.
Showing show(QQuickWindow &window, ImageLoader &loader, const QString &source)
{
    const double before = residentMegabytes();
    QElapsedTimer clock;
    clock.start();
    auto model = std::make_unique<RemoteImageModel>(loader);
    auto *view = new AnimatedImageView(window.contentItem());
    view->setSize(QSizeF(600, 600));
    QObject::connect(model.get(), &RemoteImageModel::stateChanged, view,
                     [&] { view->setImage(model->image()); });
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    model->setSource(source);
    while (!model->image() && !model->failed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    swapped.clear();
    while (swapped.isEmpty())
        swapped.wait(1000);
    const double decoded = model->image() ? double(model->image()->firstFrame().sizeInBytes()) / 1e6 : 0;
    const Showing result{double(clock.nsecsElapsed()) / 1e6, std::max(decoded, residentMegabytes() - before)};
    delete view;
    return result;
}

void report(const char *what, QList<Showing> runs)
{
    std::sort(runs.begin(), runs.end(), [](auto a, auto b) { return a.milliseconds < b.milliseconds; });
    double held = 0;
    for (const Showing &run : runs)
        held = std::max(held, run.heldMegabytes);
    std::printf("%-44s median %7.2f ms  min %7.2f ms  max %7.2f ms  held %6.1f MB\n", what,
                runs[runs.size() / 2].milliseconds, runs.first().milliseconds, runs.last().milliseconds,
                held);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_media <folder with bench_media_animation.gif>\n");
        return 2;
    }
    QTemporaryDir work;
    const QString media = work.filePath(u"media"_s);
    QDir().mkpath(media);
    QFile::copy(QString::fromLocal8Bit(argv[1]) + u"/bench_media_animation.gif"_s,
                media + u"/animation.gif"_s);
    writePhoto(media + u"/large.jpg"_s, 2000, 1);
    constexpr int deckSize = 200;
    for (int card = 0; card < deckSize; ++card)
        writePhoto(media + u"/card%1.jpg"_s.arg(card), 1000, quint32(card + 2));
    std::printf("2000 x 2000 JPEG: %.1f MB encoded; 50-frame GIF: %.1f MB; deck pictures: %.2f MB each\n",
                QFileInfo(media + u"/large.jpg"_s).size() / 1e6,
                QFileInfo(media + u"/animation.gif"_s).size() / 1e6,
                QFileInfo(media + u"/card0.jpg"_s).size() / 1e6);

    RepositoryServer server(u"vantrel"_s, work.path());
    server.setMediaFolder(media);
    if (!server.listen().ok())
        return 1;
    const QString base = server.baseUrl().toString() + u"/media/"_s;

    QQuickWindow window;
    window.resize(640, 640);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    const QString cacheFolder = work.filePath(u"cache"_s);
    ImageLoader loader(cacheFolder, ImageServices::configured());
    for (const auto &[name, label] :
         {std::pair{u"large.jpg"_s, "2000 x 2000 JPEG"}, {u"animation.gif"_s, "50-frame GIF"}}) {
        show(window, loader, base + name); // first showing: from the network into the caches
        QList<Showing> memory;
        for (int run = 0; run < 15; ++run)
            memory.append(show(window, loader, base + name));
        report(qPrintable(QString::fromLatin1(label) + u", memory cache"_s), memory);
        QList<Showing> disk;
        for (int run = 0; run < 15; ++run) {
            // A new client: only the disk cache holds it.
            ImageLoader restarted(cacheFolder, ImageServices::configured());
            disk.append(show(window, restarted, base + name));
        }
        report(qPrintable(QString::fromLatin1(label) + u", disk cache (new client)"_s), disk);
    }

    // Flipping through the deck twice: the second round is served from the caches. Memory must
    // level off: the memory cache holds at most 50 MB of bodies and only the shown card is decoded.
    ImageLoader deckLoader(work.filePath(u"deck-cache"_s), ImageServices::configured());
    std::printf("deck of %d cards, flipped twice:\n", deckSize);
    const double start = residentMegabytes();
    for (int round = 0; round < 2; ++round) {
        for (int card = 0; card < deckSize; ++card) {
            show(window, deckLoader, base + u"card%1.jpg"_s.arg(card));
            if ((card + 1) % 50 == 0)
                std::printf("  round %d, card %3d: resident %.1f MB (+%.1f), memory cache %.1f MB\n",
                            round + 1, card + 1, residentMegabytes(), residentMegabytes() - start,
                            deckLoader.memoryCacheSize() / 1e6);
        }
    }
    std::printf("network requests for the deck: %d\n", [&] {
        int total = 0;
        for (int card = 0; card < deckSize; ++card)
            total += server.requestCount(u"/media/card%1.jpg"_s.arg(card));
        return total;
    }());
    return 0;
}
