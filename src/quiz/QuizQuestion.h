#pragma once

#include "Records.h"

#include <QSet>
#include <QString>
#include <QStringList>

// One multiple-choice question made from a card.
struct QuizQuestion
{
    Card card; // unchanged: the quiz grades it and shows its explanations
    QString prompt;
    QStringList options;      // in the order shown
    QSet<int> correct;        // indices into `options`, never empty
    QStringList letters = {}; // lettered: one per option, as written on the card; borrowed: empty

    friend bool operator==(const QuizQuestion &, const QuizQuestion &) = default;
};

size_t qHash(const QuizQuestion &question, size_t seed = 0) noexcept;
