#pragma once

#include "Error.h"

// The one failure of the voice actions' own: the deck asked for is not in the document, or has no
// cards. Other failures are the document's load errors, passed on as they are.
namespace QuizError {

inline Error deckNotFound()
{
    return Error::notFound(
        QStringLiteral("I couldn't find that deck. Open Quillet once to refresh your decks."));
}

} // namespace QuizError
