#include "QuizQuestion.h"

#include <QHashFunctions>

size_t qHash(const QuizQuestion &question, size_t seed) noexcept
{
    // QSet's hash does not depend on its order, so equal sets of correct indices hash alike.
    return qHashMulti(seed, question.card, question.prompt, question.options, question.correct,
                      question.letters);
}
