/*
 * In-process form of the voice actions: the constructor gathers the data sources and the two quiz
 * callbacks into one bundle that each action passes on.
 */
#pragma once

#include "VoiceActions.h"
#include "VoiceServices.h"

// The voice actions performed in this process, on its decks, progress and quiz.
class LocalVoiceActions final : public VoiceActions
{
public:
    LocalVoiceActions(DeckSource &decks, Preferences &preferences, ProgressStore &progress,
                      QRandomGenerator random,
                      std::function<void(const Deck &deck, const QString &introduction)> startQuiz,
                      std::function<void()> stopQuiz);

    QCoro::Task<Result<IntentResult>> quizMe(DeckEntity deck, std::optional<QString> answer) override;
    QCoro::Task<Result<IntentResult>> nonstopQuiz(DeckEntity deck) override;
    QCoro::Task<Result<IntentResult>> stopQuiz() override;

private:
    // Keep this above m_services, which is built from it: members are constructed in declaration
    // order.
    QRandomGenerator m_random;
    VoiceServices m_services;
};
