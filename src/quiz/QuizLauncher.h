#pragma once

#include "GapTimer.h"
#include "QuizRun.h"

#include <QRandomGenerator>
#include <functional>
#include <memory>

// Makes the quiz run for a deck when its screen opens, on the root's store, speaker, preferences
// and HTTP client; each run gets a pause and a random source of its own.
class QuizLauncher
{
public:
    QuizLauncher(const QuizRun::Services &services, std::function<std::unique_ptr<GapTimer>()> makeTimer,
                 std::function<QRandomGenerator()> makeRandom);

    // A new run over a copy of `deck`.
    std::unique_ptr<QuizRun> open(const Deck &deck) const;

private:
    QuizRun::Services m_services;
    std::function<std::unique_ptr<GapTimer>()> m_makeTimer;
    std::function<QRandomGenerator()> m_makeRandom;
};
