#pragma once

#include "DeckSource.h"
#include "Error.h"
#include "Records.h"

#include <QCoro/QCoroTask>

// The deck document as the voice actions read it, without the app's deck store, so they work while
// no window is open.
namespace DeckData {

// The cached document when it reads (no request is made then), else one download, which is
// cached once it reads. A transport or read failure is returned as it is.
QCoro::Task<Result<DeckFile>> loadFile(DeckSource source);

// The first deck with exactly this id; QuizError::deckNotFound when there is none or it has no
// cards.
QCoro::Task<Result<Deck>> deck(DeckSource source, QString id);

} // namespace DeckData
