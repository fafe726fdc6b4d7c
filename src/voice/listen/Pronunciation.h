#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// How the command phrases are said, for a recogniser's grammar of them: the words they are said
// with, phones for the words the pronunciation dictionary lacks, and the grammar's JSGF text.
namespace Pronunciation {

// A word's phones as the pronunciation dictionary gives them, empty when it lacks the word.
using Dictionary = std::function<QString(const QString &word)>;

// The words of a phrase as they are said, in lower case: accents dropped, "&" said "and", numbers
// as words. Anything else that is not a letter, a digit or an inner apostrophe separates words,
// so no text of a user's deck name reaches the grammar's syntax.
QStringList spokenWords(const QString &phrase);

// Phones for a lower-case word of a-z: the dictionary's, else a dictionary word at its start or
// end with the rest worked out the same way ("exo" + "planets"), else English spelling rules. A
// word without a vowel is an abbreviation, said letter by letter.
QString pronounce(const Dictionary &dictionary, const QString &word);

// The dictionary entries for the app's own name, which is in no dictionary: its word and each
// alternative ("word(2)", as the dictionary names them) with their phones.
QList<std::pair<QByteArray, QByteArray>> appNameEntries();

struct Grammar
{
    // The words the phrases are said with that the dictionary lacks, with their phones.
    QHash<QString, QString> newWords;
    // Each phrase heard, by its spoken words joined with single spaces, to its index.
    QHash<QString, qsizetype> phraseOfSpoken;
    // The phrases that cannot be heard: nothing of them can be said, or they sound the same as
    // another phrase.
    QStringList leftOut;

    // The JSGF grammar of the phrases heard, in a fixed order.
    QByteArray jsgf() const;
};

// A phrase is heard only if it sounds like no other; the same text given twice is one phrase.
Grammar grammar(const QStringList &phrases, const Dictionary &dictionary);

} // namespace Pronunciation
