// The voice actions on the 20,000-card document (200 decks) with a stored box for every card:
// The offline copy read through OfflineDecks, and `quillet voice` from the end of a typed utterance to its
// dialog starting to be spoken on the real engine (run inside scripts/headless-session for a sound
// server). Goal for both: under half a second.

#include "BenchData.h"
#include "DeckDocument.h"
#include "DeckStore.h"
#include "GapTimer.h"
#include "Http.h"
#include "LocalVoiceActions.h"
#include "OfflineDecks.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "SpeechEngine.h"
#include "TextToSpeechSynthesiser.h"
#include "UtteranceSource.h"
#include "VoiceDispatcher.h"
#include "VoiceQuizEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int cards = 20'000;

// The generated boxes and the document as the cache, in a folder of their own.
struct CachedDecks
{
    QTemporaryDir folder;
    QNetworkAccessManager network;
    Http http{network};
    std::unique_ptr<Preferences> preferences;
    DeckFile document;

    CachedDecks()
    {
        const QDir source(BenchData::preferencesPath(BenchData::folder(), cards));
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), folder.filePath(name));
        preferences = std::make_unique<Preferences>(folder.path());
        const QByteArray bytes = BenchData::document(cards);
        if (!preferences->setData(DeckStore::cacheKey, bytes))
            qFatal("the deck cache could not be stored");
        document = DeckDocument::read(bytes).value();
    }
    // Nowhere: a request would fail the run.
    OfflineDecks source()
    {
        return OfflineDecks{*preferences, http, QUrl(u"http://127.0.0.1:1/decks.json"_s)};
    }
};

void offlineCopy(benchmark::State &state)
{
    CachedDecks decks;
    for (auto _ : state) {
        std::optional<Result<QList<Deck>>> loaded;
        OfflineDecks source = decks.source();
        QCoro::waitFor([&]() -> QCoro::Task<> { loaded.emplace(co_await source.decks()); }());
        if (!*loaded) {
            state.SkipWithError(qPrintable(loaded->error().description()));
            return;
        }
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["MB"] = double(BenchData::document(cards).size()) / 1e6;
}

// Typed lines handed over when the benchmark says so.
class Keyboard final : public UtteranceSource
{
public:
    void next(Expect, const QStringList &) override { wanted = true; }
    void type(const QString &line)
    {
        wanted = false;
        Q_EMIT heard(line);
    }
    bool wanted = false;
};

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 30'000);
}

// One iteration: "Quiz me on DECK in Quillet" until its question starts to be spoken (the time
// measured), then an answer until its verdict starts (the counter answer_ms). Each line is said to
// its end, as a listener would hear it, before the next utterance is typed.
void utteranceToSpeech(benchmark::State &state, const QString &engineName)
{
    CachedDecks decks;
    SpeechEngine engine(engineName);
    auto *speech = new TextToSpeechSynthesiser(engine);
    ProgressStore progress(*decks.preferences);
    OfflineDecks source = decks.source();
    VoiceQuizEngine quiz(progress, std::make_unique<TextToSpeechSynthesiser>(engine),
                         std::make_unique<SteadyGapTimer>(), QRandomGenerator(1));
    LocalVoiceActions actions(
        source, *decks.preferences, progress, QRandomGenerator(2),
        [&quiz](const Deck &deck, const QString &introduction) { quiz.start(deck, introduction); },
        [&quiz] { quiz.stop(); });
    Keyboard keyboard;
    VoiceDispatcher dispatcher(keyboard, source, std::unique_ptr<Synthesiser>(speech), actions, &quiz);
    QSignalSpy started(speech, &Synthesiser::started);
    QSignalSpy finished(speech, &Synthesiser::finished);
    QSignalSpy errors(&dispatcher, &VoiceDispatcher::errorPrinted);
    dispatcher.start();

    // The engine is made on the first line, a cost paid once per process.
    const auto saidWithin = [&](const QString &line) -> std::optional<double> {
        const qsizetype before = started.size();
        if (!waitFor([&] { return keyboard.wanted; }))
            return std::nullopt;
        QElapsedTimer timer;
        timer.start();
        keyboard.type(line);
        if (!waitFor([&] { return started.size() > before || !errors.isEmpty(); }) || !errors.isEmpty())
            return std::nullopt;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!waitFor([&] { return finished.size() > before; }))
            return std::nullopt;
        return seconds;
    };
    const QString command = u"Quiz me on %1 in Quillet"_s.arg(decks.document.decks.constFirst().name);
    if (!saidWithin(command) || !saidWithin(u"no idea"_s)) {
        state.SkipWithError("no line was spoken");
        return;
    }

    double answerSeconds = 0;
    for (auto _ : state) {
        const std::optional<double> question = saidWithin(command);
        const std::optional<double> verdict = saidWithin(u"no idea"_s);
        if (!question || !verdict) {
            state.SkipWithError(errors.isEmpty() ? "no line was spoken"
                                                 : qPrintable(errors.constFirst().constFirst().toString()));
            return;
        }
        state.SetIterationTime(*question);
        answerSeconds += *verdict;
    }
    state.counters["answer_ms"] = answerSeconds * 1e3 / double(state.iterations());
}

} // namespace

BENCHMARK(offlineCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(utteranceToSpeech, flite, u"flite"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(utteranceToSpeech, speechd, u"speechd"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
