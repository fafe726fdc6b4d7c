#pragma once

#include "DeckEntity.h"
#include "DeckSource.h"
#include "Error.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

// The decks offered to whoever calls the voice actions, read from a DeckSource.
namespace DeckQuery {

// Every deck of the document, in document order.
QCoro::Task<Result<QList<DeckEntity>>> all(DeckSource &source);

// The decks whose id is one of `ids`, in document order; ids the document lacks are skipped.
QCoro::Task<Result<QList<DeckEntity>>> entities(DeckSource &source, QStringList ids);

// The deck a spoken name means: among the names that fit it (the same words, some of the name's
// words in order, the name among more words, or a slip of a letter in four), the closest one,
// the first in document order on a tie. Case, diacritics and punctuation do not count.
std::optional<DeckEntity> closest(const QList<DeckEntity> &decks, const QString &spokenName);

} // namespace DeckQuery
