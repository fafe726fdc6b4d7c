// The mastered counts of every tile of the 20,000- and 100,000-card documents (200 and 1,000
// decks), as the home grid asks for them: the goal is under 10 ms for all tiles together at
// 20,000 cards, and a time that grows no faster than the cards.

#include "BenchData.h"
#include "DeckDocument.h"
#include "Http.h"
#include "Preferences.h"
#include "ProgressStore.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A copy of the generated boxes, so grading leaves the generated data alone.
struct Progress
{
    QTemporaryDir folder;
    DeckFile document;
    QNetworkAccessManager network;
    Http http{network};

    explicit Progress(int cards) : document(DeckDocument::read(BenchData::document(cards)).value())
    {
        const QDir source(BenchData::preferencesPath(BenchData::folder(), cards));
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), folder.filePath(name));
    }

    std::unique_ptr<ProgressStore> store(Preferences &preferences)
    {
        return std::make_unique<ProgressStore>(preferences);
    }

    int allTiles(const ProgressStore &store) const
    {
        int mastered = 0;
        for (const Deck &deck : document.decks)
            mastered += store.masteredCount(deck);
        return mastered;
    }
};

void report(benchmark::State &state, const Progress &progress, int mastered)
{
    state.counters["tiles"] = double(progress.document.decks.size());
    state.counters["mastered"] = mastered;
}

// A new process: the first tile reads and decodes the stored map.
void coldStore(benchmark::State &state)
{
    Progress progress(int(state.range(0)));
    int mastered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto preferences = std::make_unique<Preferences>(progress.folder.path());
        auto store = progress.store(*preferences);
        state.ResumeTiming();
        mastered = progress.allTiles(*store);
        benchmark::DoNotOptimize(mastered);
    }
    report(state, progress, mastered);
}

// The grid drawn again with nothing changed.
void unchangedBoxes(benchmark::State &state)
{
    Progress progress(int(state.range(0)));
    Preferences preferences(progress.folder.path());
    auto store = progress.store(preferences);
    int mastered = progress.allTiles(*store);
    for (auto _ : state) {
        mastered = progress.allTiles(*store);
        benchmark::DoNotOptimize(mastered);
    }
    report(state, progress, mastered);
}

// Back on the home screen after a grade: the changed map is decoded once more.
void afterGrade(benchmark::State &state)
{
    Progress progress(int(state.range(0)));
    Preferences preferences(progress.folder.path());
    auto store = progress.store(preferences);
    const Deck &deck = progress.document.decks.first();
    // The grid was drawn before the deck was studied.
    int mastered = progress.allTiles(*store);
    bool got = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!store->grade(deck, deck.cards.first(), got = !got)) {
            state.SkipWithError("the grade was not saved");
            return;
        }
        state.ResumeTiming();
        mastered = progress.allTiles(*store);
        benchmark::DoNotOptimize(mastered);
    }
    report(state, progress, mastered);
}

BENCHMARK(coldStore)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unchangedBoxes)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(afterGrade)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
