/*
 * Loads the deck afresh by the id in the intent, then starts the quiz with it; a load error is
 * returned before anything starts.
 */
#include "ContinuousQuizIntent.h"

#include "DeckData.h"

using namespace Qt::StringLiterals;

QCoro::Task<Result<IntentResult>> ContinuousQuizIntent::perform(VoiceServices services) const
{
    // Copied before the first wait: the task may outlive the intent.
    const ContinuousQuizIntent intent = *this;
    const Result<Deck> loaded = co_await DeckData::deck(services.decks, intent.deck.id);
    if (!loaded)
        co_return loaded.error();
    // The name comes from the intent's entity, not from the deck just loaded.
    const QString dialog = u"Starting "_s + intent.deck.name +
                           u". I'll read a card, give you a moment, then say the answer. Use next to skip, "
                           u"pause to stop."_s;
    services.startQuiz(loaded.value(), dialog);
    co_return IntentResult::dialog(dialog);
}
