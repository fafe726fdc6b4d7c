#pragma once

#include <QByteArray>
#include <QString>

// What a command prints, and the exit code it ends with.
struct CommandOutput
{
    int exitCode = 0;
    QByteArray out;
    QString err; // whole lines
};

// The commands for people who edit decks.json by hand. A FILE of "-" is standard input. Whenever
// the document reads, `err` holds a warning line for each thing the reader has to say about it.

// `quillet validate [--strict] FILE`: the number of decks and cards, or what is wrong and where;
// `strict` fails on warnings too.
CommandOutput validateDocument(const QString &path, bool strict);

// `quillet format [--in-place] FILE`: the document as the app writes it, printed, or with
// `inPlace` put in FILE's place at once, so that on any failure FILE stays as it was.
CommandOutput formatDocument(const QString &path, bool inPlace);
