#pragma once

#include "CardText.h"
#include "WhyNotMap.h"

#include <QList>
#include <QString>
#include <optional>

// One flashcard. Optional fields are absent, which is not the same as an empty text.
struct Card
{
    CardText front;
    CardText back;
    std::optional<CardText> image = {};
    std::optional<CardText> video = {};
    std::optional<CardText> backImage = {};
    std::optional<CardText> why = {};
    std::optional<WhyNotMap> whyNot = {};
    std::optional<CardText> keyDoubt = {};

    friend bool operator==(const Card &, const Card &) = default;
};

// Its texts are pointers, so a list of cards moves them as bytes.
Q_DECLARE_TYPEINFO(Card, Q_RELOCATABLE_TYPE);

// A named list of cards, identified by `id` (ids are not checked for uniqueness).
struct Deck
{
    QString id;
    QString name;
    QList<Card> cards = {};

    friend bool operator==(const Deck &, const Deck &) = default;
};

// The whole deck document.
struct DeckFile
{
    QList<Deck> decks;
};

size_t qHash(const Card &card, size_t seed = 0) noexcept;
size_t qHash(const Deck &deck, size_t seed = 0) noexcept;
