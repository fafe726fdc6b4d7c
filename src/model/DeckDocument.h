#pragma once

#include "Error.h"
#include "Records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// The exact form of decks.json: a strict reader and the writer every commit uses.
namespace DeckDocument {

// Reads a whole document; any fault rejects it, with a description naming the member and its place.
// When `warnings` is given and the document reads, one sentence is added to it for each thing a
// hand edit may have got wrong: a member that is unknown or given twice in one object (the first
// is kept), an id two decks share, an empty id or name. Looking for them slows the read.
Result<DeckFile> read(QByteArrayView bytes, QStringList *warnings = nullptr);

// Lets go of the reader's buffers on this thread unless the document was small: they take many
// times its size. Reading again re-allocates them.
void releaseBuffers();

// Pretty-printed, members in their fixed order, absent fields left out, slashes unescaped, UTF-8 text.
QByteArray write(const DeckFile &document);

// Number of cards across all decks.
qsizetype cardCount(const DeckFile &document);

} // namespace DeckDocument
