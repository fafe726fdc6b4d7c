#pragma once

#include "Records.h"

#include <QList>
#include <QString>
#include <QStringList>

// Cards read from a file another program wrote, before they become a deck.
struct ImportedSet
{
    QString name;      // the deck name the file gives, or its base name
    QList<Card> cards; // front and back only, in the file's order
    QStringList notes; // what was left out, such as "12 pictures and 3 sounds were left out"
};

// "1 picture", "3 pictures": a count with its noun in singular or plural.
QString countOf(qsizetype count, const QString &one, const QString &many);

// The note for records that gave no card: "3 rows without both a front and a back were left out".
QString incompleteNote(qsizetype count, const QString &one, const QString &many);
