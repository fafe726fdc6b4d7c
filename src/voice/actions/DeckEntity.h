#pragma once

#include <QString>

// A deck as the voice actions offer it: what a caller names, and what a spoken name is matched
// against.
struct DeckEntity
{
    // What a caller is asked when an action's deck is missing or names none the document has.
    static inline const QString prompt = QStringLiteral("Which deck?");

    QString id;
    QString name;

    friend bool operator==(const DeckEntity &, const DeckEntity &) = default;
};
