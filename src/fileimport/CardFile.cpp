#include "CardFile.h"

#include "AnkiPackage.h"
#include "DelimitedText.h"
#include "VocabularyFile.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

Result<QByteArray> readText(QFile &file)
{
    if (file.size() > maxTextFileBytes)
        return Error::document(u"it is larger than %1 MB."_s.arg(maxTextFileBytes >> 20));
    if (!file.open(QIODevice::ReadOnly))
        return Error::storage(file.errorString() + u'.');
    QByteArray bytes = file.read(maxTextFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Error::storage(file.errorString() + u'.');
    if (bytes.size() > maxTextFileBytes) // it grew since its size was read
        return Error::document(u"it is larger than %1 MB."_s.arg(maxTextFileBytes >> 20));
    return bytes;
}

bool isDelimited(const QString &suffix)
{
    return suffix == u"csv"_s || suffix == u"tsv"_s || suffix == u"txt"_s;
}

bool isVocabulary(const QString &suffix)
{
    return suffix == u"kvtml"_s;
}

bool isPackage(const QString &suffix)
{
    return suffix == u"apkg"_s || suffix == u"colpkg"_s;
}

Result<ImportedSet> readByType(const QFileInfo &info)
{
    const QString suffix = info.suffix().toLower();
    const bool vocabulary = isVocabulary(suffix);
    const bool package = isPackage(suffix);
    if (!isDelimited(suffix) && !vocabulary && !package)
        return Error::document(u"Quillet imports .csv, .tsv, .txt, .kvtml, .apkg and .colpkg files."_s);
    if (!info.exists())
        return Error::notFound(u"there is no such file."_s);
    if (!info.isFile())
        return Error::usage(u"it is not a file."_s);
    if (info.size() == 0)
        return Error::document(u"it is empty."_s);
    if (package)
        return AnkiPackage::read(info.filePath());

    QFile file(info.filePath());
    const Result<QByteArray> bytes = readText(file);
    if (!bytes)
        return bytes.error();
    if (vocabulary)
        return VocabularyFile::read(bytes.value());
    return DelimitedText::read(bytes.value(),
                               suffix == u"tsv"_s ? std::optional(QChar(u'\t')) : std::nullopt);
}

} // namespace

bool hasCardFileSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return isDelimited(suffix) || isVocabulary(suffix) || isPackage(suffix);
}

QString cardFilePatterns()
{
    return u"*.csv *.tsv *.txt *.kvtml *.apkg *.colpkg"_s;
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
    if (found.name.isEmpty())
        found.name = info.completeBaseName();
    return found;
}
