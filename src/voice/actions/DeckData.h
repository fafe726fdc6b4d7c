#pragma once

#include "DeckSource.h"
#include "Error.h"
#include "Records.h"

#include <QCoro/QCoroTask>

// A deck for a voice action.
namespace DeckData {

// The first deck with exactly this id; QuizError::deckNotFound when there is none or it has no
// cards.
QCoro::Task<Result<Deck>> deck(DeckSource &source, QString id);

} // namespace DeckData
