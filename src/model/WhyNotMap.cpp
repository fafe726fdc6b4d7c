/*
 * Keeps the entries strictly rising by letter, which lets value() search by halves and makes equal
 * contents compare and hash alike whatever order they were given in.
 */
#include "WhyNotMap.h"

#include <QHashFunctions>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool byLetter(const WhyNotMap::Entry &a, const WhyNotMap::Entry &b)
{
    return a.first.utf8() < b.first.utf8();
}

} // namespace

WhyNotMap::WhyNotMap(const QMap<QString, QString> &map)
{
    // The QMap's own key order need not be the utf8() order used here, so its entries go through
    // the same check as others.
    QList<Entry> entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.append({CardText(it.key()), CardText(it.value())});
    *this = fromEntries(std::move(entries));
}

WhyNotMap WhyNotMap::fromEntries(QList<Entry> entries)
{
    // The reader hands them in sorted, one of each letter.
    const auto notAfter = [](const Entry &a, const Entry &b) { return !byLetter(a, b); };
    // One pass looks for neighbours that are equal or out of order, so rising input skips the
    // sort. Letters B, A, B become A and the first B.
    if (std::adjacent_find(entries.cbegin(), entries.cend(), notAfter) != entries.cend()) {
        // Stable, so the first of equal letters stays first and is the one kept.
        std::stable_sort(entries.begin(), entries.end(), byLetter);
        const auto same = [](const Entry &a, const Entry &b) { return a.first == b.first; };
        entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
    }
    WhyNotMap map;
    map.m_entries = std::move(entries);
    return map;
}

QString WhyNotMap::value(const QString &letter) const
{
    const Entry wanted{CardText(letter), CardText()};
    const auto found = std::lower_bound(m_entries.cbegin(), m_entries.cend(), wanted, byLetter);
    // The search gives the first letter not below the wanted one, which may be a later letter.
    if (found == m_entries.cend() || found->first != wanted.first)
        return QString();
    const QString text = found->second.toString();
    // An empty explanation is one all the same.
    return text.isNull() ? u""_s : text;
}

size_t qHash(const WhyNotMap &map, size_t seed) noexcept
{
    size_t hash = seed;
    for (const auto &[letter, text] : map)
        hash = qHashMulti(hash, letter, text);
    return hash;
}
