/*
 * Runs each voice action in this process by building the matching intent and passing it the one
 * set of services filled in at construction.
 */
#include "LocalVoiceActions.h"

#include "ContinuousQuizIntent.h"
#include "QuizMeIntent.h"
#include "StopQuizIntent.h"

LocalVoiceActions::LocalVoiceActions(
    DeckSource &decks, Preferences &preferences, ProgressStore &progress, QRandomGenerator random,
    std::function<void(const Deck &deck, const QString &introduction)> startQuiz,
    std::function<void()> stopQuiz)
    : m_random(random), m_services{decks,    preferences,          progress,
                                   m_random, std::move(startQuiz), std::move(stopQuiz)}
{}

QCoro::Task<Result<IntentResult>> LocalVoiceActions::quizMe(DeckEntity deck, std::optional<QString> answer)
{
    // The intent is a temporary gone on return while its task may still wait; perform() copies it
    // before the first wait.
    return QuizMeIntent{std::move(deck), std::move(answer)}.perform(m_services);
}

QCoro::Task<Result<IntentResult>> LocalVoiceActions::nonstopQuiz(DeckEntity deck)
{
    return ContinuousQuizIntent{std::move(deck)}.perform(m_services);
}

QCoro::Task<Result<IntentResult>> LocalVoiceActions::stopQuiz()
{
    return StopQuizIntent{}.perform(m_services);
}
