#pragma once

#include "QuizQuestion.h"
#include "Records.h"

#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

// Multiple-choice questions from the cards of one deck. Pure functions, safe on any thread; the
// random source is passed in, so a seeded generator replays the same questions.
namespace QuizBuilder {

// A lettered option line: a capital from "A" to "H", a full stop, any white space (line ends
// included), then at least one character that is not a line end. Captures the letter and the
// text. Compiled on first use and shared.
const QRegularExpression &optionLine();

// At least 3 cards, and one of them has no image, video or back image.
bool canQuiz(const Deck &deck);

// One question per text card that makes one, in card order: lettered where the card is written
// so, else borrowed, with every card's back as a candidate wrong option.
QList<QuizQuestion> questions(const Deck &deck, QRandomGenerator &random);

// The options written on the front, correct as named by the option lines of the back.
std::optional<QuizQuestion> lettered(const Card &card);

// The trimmed back and two or three other texts of `pool` as wrong options, in random order.
std::optional<QuizQuestion> borrowed(const Card &card, const QStringList &pool, QRandomGenerator &random);

// "B. Jupiter" for a lettered option, the option text alone for a borrowed one; empty for an index
// outside the options.
QString label(const QuizQuestion &question, int index);

// The labels of the options at `indices`, in the order shown.
QStringList labels(const QuizQuestion &question, const QSet<int> &indices);

} // namespace QuizBuilder
