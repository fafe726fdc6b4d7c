#pragma once

#include "DeckEntity.h"
#include "Error.h"
#include "IntentResult.h"
#include "VoiceServices.h"

#include <QCoro/QCoroTask>
#include <optional>

// One spoken question from a deck, and the check of its spoken answer: a two-call exchange. The
// first call (no answer) keeps the question under "pendingVoiceCard" and asks it; the next call
// with an answer takes it away, checks the answer and moves the card's box.
struct QuizMeIntent
{
    // {"deckID", "front", "back"} of the question asked and not yet answered; it survives restarts.
    static inline const QString pendingKey = QStringLiteral("pendingVoiceCard");

    DeckEntity deck;
    std::optional<QString> answer;

    // Asks a random card among the deck's weakest (leaving out those whose front shows a picture or
    // a video, unless the deck has nothing else), or, given an answer to the pending question,
    // says whether it was right. An answer with no pending question is dropped for a new question.
    QCoro::Task<Result<IntentResult>> perform(VoiceServices services) const;

    // Both folded (SpokenText::folded); then equal, or the answer holds the whole back, or the back
    // holds the answer when both have at least 4 characters. Containment is a plain substring test.
    // A back with nothing left folded (symbols only) must equal the answer, both SpokenText::caseless.
    static bool matches(const QString &answer, const QString &back);
};
