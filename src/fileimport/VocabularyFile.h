#pragma once

#include "Error.h"
#include "ImportedSet.h"

#include <QByteArray>

// Cards from a KDE vocabulary file (.kvtml, versions 1 and 2): each entry's first translation is
// the front, the second the back, or, where there is no second, the first one's comment. The
// file's title is the deck name.
namespace VocabularyFile {

Result<ImportedSet> read(const QByteArray &bytes);

} // namespace VocabularyFile
