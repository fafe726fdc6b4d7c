#include "Records.h"

#include <QHashFunctions>

namespace {

size_t hashOptional(const std::optional<CardText> &text, size_t seed)
{
    return text ? qHash(*text, seed) : qHash(0x5eed, seed);
}

size_t hashOptional(const std::optional<QMap<QString, QString>> &map, size_t seed)
{
    if (!map)
        return qHash(0x5eed, seed);
    // QMap iterates in key order, so equal maps hash alike.
    size_t hash = seed;
    for (auto it = map->cbegin(); it != map->cend(); ++it)
        hash = qHashMulti(hash, it.key(), it.value());
    return hash;
}

} // namespace

size_t qHash(const Card &card, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, card.front, card.back);
    for (const auto *field : {&card.image, &card.video, &card.backImage, &card.why, &card.keyDoubt})
        hash = hashOptional(*field, hash);
    return hashOptional(card.whyNot, hash);
}

size_t qHash(const Deck &deck, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, deck.id, deck.name);
    for (const Card &card : deck.cards)
        hash = qHash(card, hash);
    return hash;
}
