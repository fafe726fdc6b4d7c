#pragma once

#include "Error.h"
#include "ImportedSet.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringList>
#include <QStringView>
#include <optional>

// Cards from comma-, semicolon- or tab-separated text (RFC 4180 quoting): the first column is the
// front, the second the back. Bytes are UTF-8 (a byte-order mark allowed) or UTF-16/32 with one.
namespace DelimitedText {

// No field of a card is longer, so one unclosed quote cannot make the rest of a file one field.
inline constexpr qsizetype maxFieldLength = 100'000;

// One record per line, or per several lines where a quoted field holds line breaks.
struct Records
{
    QList<QStringList> rows;
    std::optional<Error> error; // where reading stopped, if it stopped before the end
};

// At most `limit` records (all with -1), read with `delimiter`. Blank lines give no record.
Records split(QStringView text, QChar delimiter, qsizetype limit = -1);

// Tab, semicolon or comma: the one that splits the first lines into two or more fields most
// often; ties go in that order.
QChar detectDelimiter(QStringView text);

// `delimiter` when the file's type names one (.tsv), otherwise it is told from the first lines.
Result<ImportedSet> read(const QByteArray &bytes, std::optional<QChar> delimiter = std::nullopt);

} // namespace DelimitedText
