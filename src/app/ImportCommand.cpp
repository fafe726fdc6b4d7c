#include "ImportCommand.h"

#include "CardFile.h"

using namespace Qt::StringLiterals;

namespace {

QString oneLine(QString side)
{
    for (QChar &c : side) {
        if (c == u'\t' || c == u'\n')
            c = u' ';
    }
    return side;
}

} // namespace

CommandOutput printCardFile(const QString &path)
{
    const Result<ImportedSet> set = readCardFile(path);
    if (!set)
        return {1, {}, set.error().description() + u'\n'};
    CommandOutput output;
    for (const Card &card : set->cards)
        output.out += (oneLine(card.front) + u'\t' + oneLine(card.back) + u'\n').toUtf8();
    output.err = u"%1: %2 cards\n"_s.arg(set->name).arg(set->cards.size());
    for (const QString &note : set->notes)
        output.err += note + u'\n';
    return output;
}
