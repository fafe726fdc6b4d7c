/*
 * Hands every quiz run the same services but calls both factories afresh on each open, and leaves
 * the caller as sole owner of the returned run.
 */
#include "QuizLauncher.h"

#include "QuizRun.h"

QuizLauncher::QuizLauncher(const QuizRun::Services &services,
                           std::function<std::unique_ptr<GapTimer>()> makeTimer,
                           std::function<QRandomGenerator()> makeRandom)
    : m_services(services), m_makeTimer(std::move(makeTimer)), m_makeRandom(std::move(makeRandom))
{}

std::unique_ptr<QuizRun> QuizLauncher::open(const Deck &deck) const
{
    return std::make_unique<QuizRun>(deck, m_services, m_makeTimer(), m_makeRandom());
}
