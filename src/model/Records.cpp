/*
 * Hashes cards and decks by chaining their fields through the seed, covering the same fields as
 * the defaulted equality.
 */
#include "Records.h"

#include <QHashFunctions>

namespace {

template<typename T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    // Absence mixes in a fixed number, since an absent field and an empty text compare unequal.
    return value ? qHash(*value, seed) : qHash(0x5eed, seed);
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
