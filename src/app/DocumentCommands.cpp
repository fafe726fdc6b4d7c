/*
 * Checks or rewrites a deck document and returns what to print and the exit code, instead of
 * printing itself. Both commands first go through readDocument(), which fills the shared
 * CommandOutput with warnings, or with the error that ends the command. Each then adds its own
 * result to that same output, so warnings survive beside it.
 */
#include "DocumentCommands.h"

#include "AtomicFile.h"
#include "DeckDocument.h"

#include <QFile>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Only a count of exactly 1 takes the singular, so an empty document reads "0 decks, 0 cards".
QString plural(qsizetype count, const QString &one, const QString &many)
{
    return u"%1 %2"_s.arg(count).arg(count == 1 ? one : many);
}

// The document, with its warnings added to `output`; on failure nothing, and `output` says why.
std::optional<DeckFile> readDocument(const QString &path, CommandOutput &output)
{
    const bool standardInput = path == u"-"_s;
    const QString name = standardInput ? u"standard input"_s : path;
    QFile file(path);
    const bool opened =
        standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened) {
        // Replaces the whole output, so a failure carries exit code 1 and nothing for standard
        // output.
        output = {1, {}, u"Cannot read %1: %2\n"_s.arg(name, file.errorString())};
        return std::nullopt;
    }
    QStringList warnings;
    Result<DeckFile> document = DeckDocument::read(file.readAll(), &warnings);
    if (!document) {
        output = {1, {}, document.error().description() + u'\n'};
        return std::nullopt;
    }
    for (const QString &warning : std::as_const(warnings))
        output.err += u"warning: "_s + warning + u'\n';
    return std::move(document).value();
}

} // namespace

CommandOutput validateDocument(const QString &path, bool strict)
{
    CommandOutput output;
    const std::optional<DeckFile> document = readDocument(path, output);
    if (!document)
        return output;
    const QString summary = plural(document->decks.size(), u"deck"_s, u"decks"_s) + u", "_s +
                            plural(DeckDocument::cardCount(*document), u"card"_s, u"cards"_s);
    // The summary is set before the strict check, so it is returned even when warnings turn the
    // exit code to 1.
    output.out = (summary + u'\n').toUtf8();
    // Only warnings are in `err` when the document reads.
    if (strict && !output.err.isEmpty())
        output.exitCode = 1;
    return output;
}

CommandOutput formatDocument(const QString &path, bool inPlace)
{
    CommandOutput output;
    const std::optional<DeckFile> document = readDocument(path, output);
    if (!document)
        return output;
    const QByteArray written = DeckDocument::write(*document);
    if (!inPlace) {
        output.out = written;
        return output;
    }
    // Written beside FILE and renamed over it only once every byte is on the disk.
    if (const Result<void> replaced = AtomicFile::write(path, written); !replaced) {
        output.exitCode = 1;
        // Appended rather than assigned, to keep the warnings from reading.
        output.err += u"Cannot write %1: %2\n"_s.arg(path, replaced.error().description());
    }
    return output;
}
