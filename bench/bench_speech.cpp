// Read-aloud latency on the real engines (run inside scripts/headless-session for a sound server):
// from speak to the engine reporting that it started, from stop to the engine falling silent, and
// what making the read-aloud object costs the start-up (the engine itself is made on its own thread).

#include "CardSpeaker.h"
#include "Preferences.h"
#include "SpeechEngine.h"
#include "TextToSpeechSynthesiser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString line = u"Which planet is known as the red planet"_s;

bool waitFor(QSignalSpy &spy, int count)
{
    QElapsedTimer bound;
    bound.start();
    while (spy.size() < count && bound.elapsed() < 30'000)
        spy.wait(100);
    return spy.size() >= count;
}

// Cold: a new engine each time, so the first line pays for making it.
void speakToStartCold(benchmark::State &state, const QString &engine)
{
    for (auto _ : state) {
        SpeechEngine speech(engine);
        TextToSpeechSynthesiser synthesiser(speech);
        QSignalSpy started(&synthesiser, &Synthesiser::started);
        QSignalSpy finished(&synthesiser, &Synthesiser::finished);
        QElapsedTimer timer;
        timer.start();
        synthesiser.say(line);
        if (!waitFor(started, 1)) {
            state.SkipWithError("the engine never started");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        synthesiser.stop();
    }
}

// Warm: the engine made; each line starts from silence.
void speakToStartWarm(benchmark::State &state, const QString &engine)
{
    SpeechEngine speech(engine);
    TextToSpeechSynthesiser synthesiser(speech);
    QSignalSpy started(&synthesiser, &Synthesiser::started);
    QSignalSpy finished(&synthesiser, &Synthesiser::finished);
    synthesiser.say(u"Warm up"_s);
    if (!waitFor(finished, 1)) {
        state.SkipWithError("the engine never finished");
        return;
    }
    for (auto _ : state) {
        const int before = int(finished.size());
        QElapsedTimer timer;
        timer.start();
        synthesiser.say(u"Mars"_s);
        if (!waitFor(started, before + 1)) {
            state.SkipWithError("the engine never started");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!waitFor(finished, before + 1)) {
            state.SkipWithError("the engine never finished");
            return;
        }
    }
}

// The engine itself, from stop to its Ready: when the sound really ends.
void stopToSilence(benchmark::State &state, const QString &engine)
{
    QTextToSpeech tts(engine);
    for (auto _ : state) {
        QSignalSpy states(&tts, &QTextToSpeech::stateChanged);
        tts.say(line);
        while (tts.state() != QTextToSpeech::Speaking && states.wait(5'000)) {
        }
        QElapsedTimer timer;
        timer.start();
        tts.stop();
        while (tts.state() == QTextToSpeech::Speaking && states.wait(5'000)) {
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

// What the first screen pays when it binds CardSpeaker: the object, its engine thread and a read of
// "speakCards"; no engine is made.
void firstUseOfTheSpeaker(benchmark::State &state)
{
    QTemporaryDir folder;
    Preferences preferences(folder.path());
    for (auto _ : state) {
        SpeechEngine speech;
        CardSpeaker speaker(preferences, std::make_unique<TextToSpeechSynthesiser>(speech));
        benchmark::DoNotOptimize(speaker.enabled());
    }
}

} // namespace

BENCHMARK_CAPTURE(speakToStartCold, flite, u"flite"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(speakToStartCold, speechd, u"speechd"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(speakToStartWarm, flite, u"flite"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(speakToStartWarm, speechd, u"speechd"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(stopToSilence, flite, u"flite"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(stopToSilence, speechd, u"speechd"_s)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(firstUseOfTheSpeaker)->Unit(benchmark::kMicrosecond);
