#pragma once

#include "DeckEntity.h"
#include "Error.h"
#include "IntentResult.h"
#include "VoiceServices.h"

#include <QCoro/QCoroTask>

// Starts the nonstop voice quiz over a deck. The quiz says the dialog before its first card, so
// whoever performed the action shows the dialog rather than say it over the quiz.
struct ContinuousQuizIntent
{
    DeckEntity deck;

    // Nothing starts when the deck does not load.
    QCoro::Task<Result<IntentResult>> perform(VoiceServices services) const;
};
