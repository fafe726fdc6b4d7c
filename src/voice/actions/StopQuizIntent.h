#pragma once

#include "Error.h"
#include "IntentResult.h"
#include "VoiceServices.h"

#include <QCoro/QCoroTask>

// Stops the nonstop voice quiz; it answers the same when none runs.
struct StopQuizIntent
{
    QCoro::Task<Result<IntentResult>> perform(VoiceServices services) const;
};
