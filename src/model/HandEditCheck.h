#pragma once

#include "Records.h"

#include <QStringList>

namespace simdjson::dom {
class element;
}

// What a hand edit of decks.json may have got wrong in a document that reads: members that the
// reader ignores, members given twice (it keeps the first), decks that share an id, empty ids and
// names. Adds one sentence for each to `warnings`. Apart from the reader, so that the app's reads
// are compiled as if it were not there.
void checkHandEdits(const simdjson::dom::element &root, const DeckFile &document, QStringList &warnings);
