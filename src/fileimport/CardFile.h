#pragma once

#include "Error.h"
#include "ImportedSet.h"

#include <QString>

// Reads the cards of a file another flashcard program wrote, told by its name's suffix: .csv,
// .tsv and .txt (delimited text), .kvtml (KDE vocabulary files), .apkg and .colpkg (Anki
// packages). A file that gives no card is an error naming the file and what is wrong.
Result<ImportedSet> readCardFile(const QString &path);

// Whether `path` ends in one of the suffixes readCardFile reads.
bool hasCardFileSuffix(const QString &path);

// Those suffixes as a file dialog's filter: "*.csv *.tsv …".
QString cardFilePatterns();

// Text files above this are refused before they are read.
inline constexpr qint64 maxTextFileBytes = qint64(64) << 20;
