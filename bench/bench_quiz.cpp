// QuizBuilder::questions and QuizRun::ordered on decks of 1,000 and 10,000 cards, every other one
// lettered, the backs drawn from 3,000 texts: the time per card should stay flat, so the whole
// grows about tenfold from the small deck to the large one, not a hundredfold.

#include "CardSpeaker.h"
#include "GapTimer.h"
#include "Http.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "QuizBuilder.h"
#include "QuizRun.h"
#include "SpeechEngine.h"
#include "StudyProgress.h"
#include "TextToSpeechSynthesiser.h"

#include <QCborMap>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int backTexts = 3'000;
const QString letteredFront = u"Question %1: which of these is right?\nA. First option %1\nB. Answer %2\n"
                              u"C. Third option %1\nD. Fourth option %1"_s;

// Card i takes back text i mod 3,000: even cards are lettered ("B. Answer k"), odd ones plain
// ("Answer k", one card in ten with an accent), so the 10,000-card deck has 3,000 distinct backs.
Deck deckOf(int cards)
{
    Deck deck{u"bench"_s, u"Bench"_s, {}};
    deck.cards.reserve(cards);
    for (int i = 0; i < cards; ++i) {
        const QString number = QString::number(i);
        const QString back = QString::number(i % backTexts);
        if (i % 2 == 0) {
            deck.cards.append(Card{letteredFront.arg(number, back), u"B. Answer "_s + back});
        } else {
            const QString word = i % 10 == 1 ? u"R\u00e9ponse"_s : u"Answer"_s;
            deck.cards.append(Card{u"Question %1: what is the answer?"_s.arg(number), word + u' ' + back});
        }
    }
    return deck;
}

void questions(benchmark::State &state)
{
    const Deck deck = deckOf(int(state.range(0)));
    QRandomGenerator random(1);
    qsizetype made = 0;
    for (auto _ : state) {
        const QList<QuizQuestion> built = QuizBuilder::questions(deck, random);
        made = built.size();
        benchmark::DoNotOptimize(built.constData());
    }
    state.counters["questions"] = double(made);
    state.counters["per_card"] =
        benchmark::Counter(double(deck.cards.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(questions)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quiz's asking order: the questions again, each card's box from a stored map that holds a
// box for every other card, and the sort.
void ordered(benchmark::State &state)
{
    const Deck deck = deckOf(int(state.range(0)));
    QTemporaryDir folder;
    Preferences preferences(folder.path());
    QCborMap boxes;
    for (qsizetype i = 0; i < deck.cards.size(); i += 2)
        boxes.insert(StudyProgress::key(deck, deck.cards[i]), 1 + i % 5);
    if (!preferences.set(StudyProgress::boxesKey, boxes)) {
        state.SkipWithError("the boxes were not stored");
        return;
    }
    QNetworkAccessManager network;
    Http http(network);
    ProgressStore store(preferences);
    SpeechEngine speech(u"flite"_s);
    CardSpeaker speaker(preferences, std::make_unique<TextToSpeechSynthesiser>(speech));
    QuizRun run(deck, QuizRun::Services{store, speaker, preferences, http, {}},
                std::make_unique<SteadyGapTimer>(), QRandomGenerator(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(run.ordered().size());
    state.counters["per_card"] =
        benchmark::Counter(double(deck.cards.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(ordered)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
