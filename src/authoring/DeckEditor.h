#pragma once

#include <QString>

// The card editor's model.
class DeckEditor
{
public:
    // A new deck's id made from its name: lower-cased, each plain space turned into "-", then only
    // letters, digits (any script) and "-" kept. Runs and ends of "-" stay; no uniqueness check.
    static QString newDeckId(const QString &name);
};
