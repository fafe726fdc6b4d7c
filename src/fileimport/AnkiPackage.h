#pragma once

#include "Error.h"
#include "ImportedSet.h"

#include <QString>

// Cards from an Anki package (.apkg, .colpkg): a zip holding a SQLite collection, in the newest
// packages compressed with zstd as well (collection.anki21b). Each note's
// first field is the front and its second the back, reduced from HTML to text; the deck holding
// the most cards gives the name.
namespace AnkiPackage {

// The collection is unpacked to a temporary file before SQLite opens it; a package that would
// unpack to more is refused, so a small zip cannot fill the disk.
inline constexpr qint64 maxCollectionBytes = qint64(1) << 30;

Result<ImportedSet> read(const QString &path, qint64 maxCollection = maxCollectionBytes);

} // namespace AnkiPackage
