/*
 * Runs the stop callback, then answers with a fixed dialog.
 */
#include "StopQuizIntent.h"

using namespace Qt::StringLiterals;

QCoro::Task<Result<IntentResult>> StopQuizIntent::perform(VoiceServices services) const
{
    services.stopQuiz();
    co_return IntentResult::dialog(u"Quiz stopped."_s);
}
