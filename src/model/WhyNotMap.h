#pragma once

#include "CardText.h"

#include <QList>
#include <QMap>
#include <utility>

// A card's explanations per option: option letter -> text, sorted by letter in one small list
// (a QMap costs a node and two strings per letter).
class WhyNotMap
{
public:
    using Entry = std::pair<CardText, CardText>; // letter, explanation

    WhyNotMap() = default;
    // Implicit, so cards are built from maps as they always were.
    WhyNotMap(const QMap<QString, QString> &map);
    // Entries in any order; of a letter given twice the first is kept.
    static WhyNotMap fromEntries(QList<Entry> entries);

    // A null QString when the letter has no explanation.
    QString value(const QString &letter) const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }

    friend bool operator==(const WhyNotMap &, const WhyNotMap &) = default;

private:
    QList<Entry> m_entries;
};

size_t qHash(const WhyNotMap &map, size_t seed = 0) noexcept;
