/*
 * Words the counts that the readers put in an import's notes, choosing singular only for exactly
 * 1, so zero reads "0 pictures".
 */
#include "ImportedSet.h"

using namespace Qt::StringLiterals;

QString countOf(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

QString incompleteNote(qsizetype count, const QString &one, const QString &many)
{
    return countOf(count, one, many) + u" without both a front and a back "_s +
           (count == 1 ? u"was"_s : u"were"_s) + u" left out"_s;
}
