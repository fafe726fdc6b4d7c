// readCardFile on a CSV of N cards and an Anki package of N notes (N = 1,000 and 10,000): the time
// and the peak memory the read adds to the process should grow about linearly with N.

#include "CardFile.h"
#include "PackageMaker.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QString front(int i)
{
    return u"Question %1: what does \"palabra %1\" mean, in a word or two?"_s.arg(i);
}

QString back(int i)
{
    return u"word %1, term %1; caf\u00E9"_s.arg(i);
}

// The peak resident memory of the process since the last reset, in kB.
qint64 peakKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Linux sets the peak back to the memory in use now when "5" is written here.
void resetPeak()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

qint64 residentKilobytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4;
}

void readFile(benchmark::State &state, const QString &path)
{
    qint64 added = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = residentKilobytes();
        const Result<ImportedSet> set = readCardFile(path);
        added = std::max(added, peakKilobytes() - before);
        if (!set || set->cards.size() != state.range(0)) {
            state.SkipWithError(set ? "wrong card count" : qPrintable(set.error().description()));
            return;
        }
        benchmark::DoNotOptimize(set);
    }
    state.counters["peak_added_MB"] = double(added) / 1024.0;
    resetPeak();
    state.counters["resident_MB"] = double(residentKilobytes()) / 1024.0;
    state.counters["per_card"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void csv(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cards.csv"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return state.SkipWithError("no temporary file");
    file.write("front,back\n");
    for (int i = 0; i < state.range(0); ++i)
        file.write(u"\"%1\",%2\n"_s.arg(QString(front(i)).replace(u"\""_s, u"\"\""_s), back(i)).toUtf8());
    file.close();
    readFile(state, path);
}

void package(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cards.apkg"_s);
    QList<PackageMaker::Note> notes;
    for (int i = 0; i < state.range(0); ++i)
        notes.append({{u"<div>%1</div>"_s.arg(front(i)), u"<b>%1</b><br>&nbsp;"_s.arg(back(i))}, 1});
    if (!PackageMaker::writeZip(
            path, {{u"collection.anki21"_s, PackageMaker::collection(notes, {{1, u"Words"_s}})}}))
        return state.SkipWithError("no package");
    readFile(state, path);
}

} // namespace

BENCHMARK(csv)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(package)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
