// Memory a loaded deck document holds, over the document's size. As the app does: the bytes read,
// read into records, the reader's buffers let go, the bytes dropped; then the growth of the
// resident memory (and of the heap in use) since before the bytes were read. Each document is
// read in a process of its own, as memory that an earlier read freed would hide what a later one
// needs.
//
//   bench_memory                 every document, one process each, as a table
//   bench_memory short|realistic CARDS   one document in this process

#include "BenchData.h"
#include "DeckDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Held
{
    qint64 resident = 0;
    qint64 heap = 0;
};

Held heldNow()
{
    Held held;
    QFile statm(u"/proc/self/statm"_s);
    if (statm.open(QIODevice::ReadOnly))
        held.resident = statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
    const struct mallinfo2 info = mallinfo2();
    held.heap = qint64(info.uordblks + info.hblkhd);
    return held;
}

// Prints "documentBytes residentGrowth heapGrowth".
int measureOne(BenchData::Texts texts, int cards)
{
    const Held before = heldNow();
    qsizetype documentBytes = 0;
    Result<DeckFile> document = [&] {
        const QByteArray bytes = BenchData::document(cards, texts);
        documentBytes = bytes.size();
        Result<DeckFile> read = DeckDocument::read(bytes);
        DeckDocument::releaseBuffers();
        return read;
    }();
    if (!document) {
        std::fprintf(stderr, "%s\n", qPrintable(document.error().description()));
        return 1;
    }
    const Held after = heldNow();
    if (DeckDocument::cardCount(document.value()) != cards) {
        std::fprintf(stderr, "the document holds %lld cards, not %d\n",
                     qlonglong(DeckDocument::cardCount(document.value())), cards);
        return 1;
    }
    std::printf("%lld %lld %lld\n", qlonglong(documentBytes), qlonglong(after.resident - before.resident),
                qlonglong(after.heap - before.heap));
    return 0;
}

int measureAll(const QString &program)
{
    std::printf("%-9s %7s %10s %10s %10s %10s %8s %8s\n", "texts", "cards", "doc_MB", "doc_B/card", "rss_MB",
                "rss_B/card", "rss/doc", "heap/doc");
    for (const auto texts : {BenchData::Texts::Realistic, BenchData::Texts::Short}) {
        const QString name = texts == BenchData::Texts::Short ? u"short"_s : u"realistic"_s;
        for (const int cards : BenchData::memoryCardCounts) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            one.start(program, {name, QString::number(cards)});
            if (!one.waitForFinished(-1) || one.exitCode() != 0)
                return 1;
            const QList<QByteArray> figures = one.readAllStandardOutput().trimmed().split(' ');
            const double document = figures.value(0).toDouble();
            const double resident = figures.value(1).toDouble();
            const double heap = figures.value(2).toDouble();
            std::printf("%-9s %7d %10.1f %10.0f %10.1f %10.0f %8.2f %8.2f\n", qPrintable(name), cards,
                        document / 1e6, document / cards, resident / 1e6, resident / cards,
                        resident / document, heap / document);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 1)
        return measureAll(application.applicationFilePath());
    bool isNumber = false;
    const int cards = arguments.value(2).toInt(&isNumber);
    if (arguments.size() != 3 || !isNumber ||
        (arguments[1] != u"short"_s && arguments[1] != u"realistic"_s)) {
        std::fprintf(stderr, "usage: bench_memory [short|realistic CARDS]\n");
        return 2;
    }
    return measureOne(arguments[1] == u"short"_s ? BenchData::Texts::Short : BenchData::Texts::Realistic,
                      cards);
}
