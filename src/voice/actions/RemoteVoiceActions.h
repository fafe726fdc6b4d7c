#pragma once

#include "VoiceActions.h"

#include <QDBusConnection>

// The voice actions performed by the process that owns the app's bus name (VoiceBusService), so
// its quiz and its media controls are the ones that play.
class RemoteVoiceActions final : public VoiceActions
{
public:
    explicit RemoteVoiceActions(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QCoro::Task<Result<IntentResult>> quizMe(DeckEntity deck, std::optional<QString> answer) override;
    QCoro::Task<Result<IntentResult>> nonstopQuiz(DeckEntity deck) override;
    QCoro::Task<Result<IntentResult>> stopQuiz() override;

private:
    QDBusConnection m_bus;
};
