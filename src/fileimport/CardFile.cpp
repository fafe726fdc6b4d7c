/*
 * Chooses a reader by the file name's suffix and gives the readers a common frame. readByType
 * checks the path and hands packages over by path, but loads text formats into memory first, under
 * a size limit. readCardFile then puts the file's name before any error, refuses a set without
 * cards and fills in a missing deck name.
 */
#include "CardFile.h"

#include "AnkiPackage.h"
#include "DelimitedText.h"
#include "VocabularyFile.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

Result<QByteArray> readText(QFile &file)
{
    if (file.size() > maxTextFileBytes)
        return Error::document(u"it is larger than %1 MB."_s.arg(maxTextFileBytes >> 20));
    if (!file.open(QIODevice::ReadOnly))
        return Error::storage(file.errorString() + u'.');
    // Asking for one byte past the limit makes an oversized file show as a longer result instead
    // of being cut off unnoticed at 64 MB.
    QByteArray bytes = file.read(maxTextFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Error::storage(file.errorString() + u'.');
    if (bytes.size() > maxTextFileBytes) // it grew since its size was read
        return Error::document(u"it is larger than %1 MB."_s.arg(maxTextFileBytes >> 20));
    return bytes;
}

enum class Format
{
    Delimited,
    Vocabulary,
    Package,
};

// Every suffix read, in the order the messages and the file dialog name them.
const QList<std::pair<QString, Format>> &suffixes()
{
    static const QList<std::pair<QString, Format>> table{
        {u"csv"_s, Format::Delimited},    {u"tsv"_s, Format::Delimited}, {u"txt"_s, Format::Delimited},
        {u"kvtml"_s, Format::Vocabulary}, {u"apkg"_s, Format::Package},  {u"colpkg"_s, Format::Package},
    };
    return table;
}

std::optional<Format> formatOf(const QString &path)
{
    // Only the part after the last dot counts, in any case: "Week.1.CSV" is read as csv.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const auto &[known, format] : suffixes()) {
        if (suffix == known)
            return format;
    }
    return std::nullopt;
}

// The suffix is checked first, so an unsupported type is reported as such even when the file does
// not exist. The remaining checks run from the most basic to the most specific.
Result<ImportedSet> readByType(const QFileInfo &info)
{
    const std::optional<Format> format = formatOf(info.fileName());
    if (!format) {
        QStringList names;
        for (const auto &entry : suffixes())
            names.append(u'.' + entry.first);
        // Taken off the list so the message can join it with "and": ".csv, .tsv, .txt, .kvtml,
        // .apkg and .colpkg".
        const QString last = names.takeLast();
        return Error::document(u"Quillet imports %1 and %2 files."_s.arg(names.join(u", "_s), last));
    }
    if (!info.exists())
        return Error::notFound(u"there is no such file."_s);
    if (!info.isFile())
        return Error::usage(u"it is not a file."_s);
    if (info.size() == 0)
        return Error::document(u"it is empty."_s);
    if (format == Format::Package)
        return AnkiPackage::read(info.filePath());

    QFile file(info.filePath());
    const Result<QByteArray> bytes = readText(file);
    if (!bytes)
        return bytes.error();
    if (format == Format::Vocabulary)
        return VocabularyFile::read(bytes.value());
    // .csv and .txt say too little about the separator, so those leave the choice to
    // detectDelimiter.
    const bool tabs = info.suffix().toLower() == u"tsv"_s;
    return DelimitedText::read(bytes.value(), tabs ? std::optional(QChar(u'\t')) : std::nullopt);
}

} // namespace

bool hasCardFileSuffix(const QString &path)
{
    return formatOf(path).has_value();
}

QString cardFilePatterns()
{
    QStringList patterns;
    for (const auto &entry : suffixes())
        patterns.append(u"*."_s + entry.first);
    return patterns.join(u' ');
}

Result<ImportedSet> readCardFile(const QString &path)
{
    const QFileInfo info(path);
    Result<ImportedSet> set = readByType(info);
    const QString prefix = u"Couldn't import %1: "_s.arg(info.fileName());
    if (!set)
        return set.error().prefixed(prefix);
    if (set->cards.isEmpty())
        return Error::document(prefix + u"it holds no card with both a front and a back."_s);
    ImportedSet found = std::move(set).value();
    // Only the last suffix is dropped: "verbs.unit2.csv" becomes "verbs.unit2".
    if (found.name.isEmpty())
        found.name = info.completeBaseName();
    return found;
}
