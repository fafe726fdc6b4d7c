#pragma once

#include "DeckEntity.h"
#include "Error.h"
#include "IntentResult.h"

#include <QCoro/QCoroTask>
#include <optional>

// The three voice actions, performed in this process or by the running app over the bus.
class VoiceActions
{
public:
    virtual ~VoiceActions() = default;

    virtual QCoro::Task<Result<IntentResult>> quizMe(DeckEntity deck, std::optional<QString> answer) = 0;
    virtual QCoro::Task<Result<IntentResult>> nonstopQuiz(DeckEntity deck) = 0;
    virtual QCoro::Task<Result<IntentResult>> stopQuiz() = 0;
};
