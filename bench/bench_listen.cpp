// Offline recognition costs: loading the models, switching the grammar, and the time from the end
// of the sound to the hypothesis, for a command phrase (grammar) and an answer (general model).
// The speech is made with flite at start; run inside scripts/headless-session or anywhere flite is.

#include "QuilletShortcuts.h"
#include "RecognisedUtterances.h"
#include "SpeechRecogniser.h"
#include "WavReader.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList commands =
    QuilletShortcuts::commandPhrases({u"Planets"_s, u"French Verbs"_s, u"World Capitals"_s});

struct Speech
{
    QTemporaryDir folder;
    QString command = record(u"quiz me on world capitals in quillet"_s, u"command.wav"_s);
    QString answer = record(u"the french revolution"_s, u"answer.wav"_s);

    QString record(const QString &text, const QString &name)
    {
        const QString path = folder.filePath(name);
        QProcess flite;
        flite.start(u"flite"_s, {u"-voice"_s, u"slt"_s, u"-t"_s, text, u"-o"_s, path});
        return flite.waitForFinished(60000) && flite.exitCode() == 0 ? path : QString();
    }
};

Speech &speech()
{
    static Speech made;
    return made;
}

SpeechRecogniser &recogniser()
{
    static std::unique_ptr<SpeechRecogniser> made = std::move(SpeechRecogniser::create()).value();
    return *made;
}

void modelLoad(benchmark::State &state)
{
    for (auto _ : state) {
        auto made = SpeechRecogniser::create();
        if (!made) {
            state.SkipWithError("no model");
            return;
        }
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(modelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// Another phrase list each time (decks changed), its words already known; the same list again;
// a list with words the dictionary lacks, which grows the dictionary and rebuilds the searches.
void grammarSwitch(benchmark::State &state)
{
    SpeechRecogniser &r = recogniser();
    const QStringList other =
        QuilletShortcuts::commandPhrases({u"Planets"_s, u"French Verbs"_s, u"World Rivers"_s});
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(r.expectCommands(flip ? commands : other));
    }
}
BENCHMARK(grammarSwitch)->Unit(benchmark::kMillisecond);

void grammarSame(benchmark::State &state)
{
    SpeechRecogniser &r = recogniser();
    (void)r.expectCommands(commands);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.expectCommands(commands));
}
BENCHMARK(grammarSame)->Unit(benchmark::kMicrosecond);

void grammarNewWords(benchmark::State &state)
{
    SpeechRecogniser &r = recogniser();
    int round = 0;
    for (auto _ : state) {
        // Letters only: each round's deck name is new to the dictionary.
        QString deck = u"Zorblax"_s;
        for (int n = ++round; n; n /= 26)
            deck.append(QChar(u'a' + n % 26));
        benchmark::DoNotOptimize(r.expectCommands(QuilletShortcuts::commandPhrases({deck})));
    }
}
BENCHMARK(grammarNewWords)->Unit(benchmark::kMillisecond)->Iterations(10);

void expect(SpeechRecogniser &r, bool command)
{
    if (command)
        (void)r.expectCommands(commands);
    else
        r.expectDictation();
}

// The whole recording decoded at once (--listen-file).
void decodeRecording(benchmark::State &state, bool command)
{
    SpeechRecogniser &r = recogniser();
    const auto samples = WavReader::read(command ? speech().command : speech().answer);
    if (!samples) {
        state.SkipWithError("no speech");
        return;
    }
    expect(r, command);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.recognise(samples.value()));
    state.counters["audio_s"] = double(samples->size()) / SpeechRecogniser::sampleRate;
}
BENCHMARK_CAPTURE(decodeRecording, grammar, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRecording, dictation, false)->Unit(benchmark::kMillisecond);

// As from the microphone: 20 ms chunks, decoded as they come, then silence until the recogniser
// hears the end. Timed from the chunk that ends the utterance to the hypothesis; the silence that
// ends it (0.7 s) comes on top.
void endOfSpeechToHypothesis(benchmark::State &state, bool command)
{
    SpeechRecogniser &r = recogniser();
    auto samples = WavReader::read(command ? speech().command : speech().answer);
    if (!samples) {
        state.SkipWithError("no speech");
        return;
    }
    SpeechRecogniser::Samples sound = samples.value();
    sound.append(SpeechRecogniser::Samples(2 * SpeechRecogniser::sampleRate, 0));
    constexpr qsizetype chunk = SpeechRecogniser::sampleRate / 50;
    expect(r, command);
    for (auto _ : state) {
        r.begin();
        QElapsedTimer timer;
        for (qsizetype at = 0; at < sound.size(); at += chunk) {
            timer.start();
            const auto part = std::span<const qint16>(sound).subspan(size_t(at));
            if (r.feed(part.first(std::min<size_t>(chunk, part.size()))) == SpeechRecogniser::Progress::Ended)
                break;
        }
        benchmark::DoNotOptimize(r.finish());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK_CAPTURE(endOfSpeechToHypothesis, grammar, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(endOfSpeechToHypothesis, dictation, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// next() to heard through RecognisedUtterances, models loaded and grammar built: the hop to the
// decoding thread and back, reading the file and decoding it.
void recordingToHeard(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        RecognisedUtterances source(QStringList{speech().command, speech().command});
        QSignalSpy heard(&source, &UtteranceSource::heard);
        source.next(UtteranceSource::Expect::Command, commands);
        if (!heard.wait(30000)) {
            state.SkipWithError("nothing heard");
            return;
        }
        state.ResumeTiming();
        source.next(UtteranceSource::Expect::Command, commands);
        if (!heard.wait(30000)) {
            state.SkipWithError("nothing heard");
            return;
        }
    }
}
BENCHMARK(recordingToHeard)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
