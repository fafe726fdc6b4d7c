#pragma once

#include <QString>
#include <QStringList>

// Text as it is compared when spoken or typed: what a recogniser or a hurried typist leaves out
// (letter case, accents, punctuation) does not count.
namespace SpokenText {

// Case and diacritics folded (the current locale's lower case, then full case folding: É and e,
// ß and ss agree), every horizontal space (a tab, a no-break space) made a plain space, then every
// character that is neither a letter, mark or number nor a space deleted, so the pieces around it
// join ("it's" gives "its"), then trimmed. Inner runs of spaces stay.
QString folded(const QString &text);

// As folded, but only case and spaces: accents, punctuation and symbols stay.
QString caseless(const QString &text);

// The folded text's words, split at any run of spaces.
QStringList words(const QString &text);

// User-perceived characters (grapheme clusters), so a letter outside the Basic Multilingual Plane
// or one with its combining marks counts once.
qsizetype characterCount(const QString &text);

// The number of single-character insertions, deletions and substitutions between the two.
qsizetype editDistance(const QString &a, const QString &b);

} // namespace SpokenText
