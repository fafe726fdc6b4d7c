#include "QuizBuilder.h"

#include "QuizText.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace QuizBuilder {

namespace {

// Split at line feeds, empty lines kept. A carriage return and line feed together are one
// character that is not a line feed, so a line feed right after a carriage return does not split.
QList<QStringView> lines(QStringView text)
{
    QList<QStringView> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            result.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    result.append(text.sliced(start));
    return result;
}

bool isTextCard(const Card &card)
{
    return !card.image && !card.video && !card.backImage;
}

// More than one option line as written (indented ones do not count): a lettered card whose back
// names no option, which must not turn into a borrowed question.
bool looksLettered(const QString &front)
{
    int found = 0;
    for (QStringView line : lines(front)) {
        if (optionLine().match(line).hasMatch() && ++found > 1)
            return true;
    }
    return false;
}

// The distinct non-empty texts of a pool, each kept in the form first seen; texts are the same
// when their NFC forms are, which is canonical equivalence.
class Candidates
{
public:
    explicit Candidates(const QStringList &pool)
    {
        for (const QString &text : pool) {
            if (text.isEmpty())
                continue;
            QString normal = text.normalized(QString::NormalizationForm_C);
            if (!m_positions.contains(normal)) {
                m_positions.insert(std::move(normal), m_texts.size());
                m_texts.append(text);
            }
        }
    }

    qsizetype size() const { return m_texts.size(); }
    const QString &at(qsizetype position) const { return m_texts[position]; }
    std::optional<qsizetype> find(const QString &text) const
    {
        const auto it = m_positions.constFind(text.normalized(QString::NormalizationForm_C));
        return it == m_positions.cend() ? std::nullopt : std::optional(*it);
    }

private:
    QStringList m_texts;
    QHash<QString, qsizetype> m_positions;
};

std::optional<QuizQuestion> borrowedFrom(const Card &card, const Candidates &candidates,
                                         QRandomGenerator &random)
{
    const QString answer = QuizText::trimmed(card.back.toString());
    if (answer.isEmpty() || card.front.isEmpty())
        return std::nullopt;
    const std::optional<qsizetype> own = candidates.find(answer);
    const qsizetype others = candidates.size() - (own ? 1 : 0);
    if (others < 2)
        return std::nullopt;

    // Distinct positions by rejection, skipping the answer's own: each ordered choice is equally
    // likely, as the first ones of a shuffled list would be, and nothing is copied per card.
    const qsizetype wrong = std::min<qsizetype>(others, 3);
    QVarLengthArray<qsizetype, 3> picked;
    while (picked.size() < wrong) {
        qsizetype position = qsizetype(random.bounded(quint64(others)));
        if (own && position >= *own)
            ++position;
        if (!picked.contains(position))
            picked.append(position);
    }
    QStringList options;
    for (qsizetype position : picked)
        options.append(candidates.at(position));
    // The wrong options come in a uniformly random order already, so one more Fisher-Yates step
    // (inside-out: the answer swapped with a uniform place) makes every order of all equally likely.
    options.append(answer);
    const int at = int(random.bounded(quint32(options.size())));
    options.swapItemsAt(at, options.size() - 1);
    return QuizQuestion{card, card.front.toString(), options, {at}};
}

} // namespace

const QRegularExpression &optionLine()
{
    // Classes spelled out, as PCRE's \s, \h and "." each draw them differently; \z rather than $,
    // which also matches before a final line feed.
    static const QRegularExpression pattern = [] {
        const QString space = u"\\t\\p{Zs}"_s;
        const QString lineEnds = u"\\x{0A}-\\x{0D}\\x{85}\\x{2028}\\x{2029}"_s;
        QRegularExpression compiled(u"\\A([A-H])\\.[%1%2]*([^%2]+)\\z"_s.arg(space, lineEnds));
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

bool canQuiz(const Deck &deck)
{
    return deck.cards.size() >= 3 && std::any_of(deck.cards.cbegin(), deck.cards.cend(), isTextCard);
}

QList<QuizQuestion> questions(const Deck &deck, QRandomGenerator &random)
{
    QStringList backs;
    backs.reserve(deck.cards.size());
    for (const Card &card : deck.cards)
        backs.append(QuizText::trimmed(card.back.toString()));
    const Candidates candidates(backs);

    QList<QuizQuestion> result;
    for (const Card &card : deck.cards) {
        if (!isTextCard(card))
            continue;
        std::optional<QuizQuestion> question = lettered(card);
        if (!question && !looksLettered(card.front.toString()))
            question = borrowedFrom(card, candidates, random);
        if (question)
            result.append(std::move(*question));
    }
    return result;
}

std::optional<QuizQuestion> lettered(const Card &card)
{
    QStringList stem;
    QStringList options;
    QStringList letters;
    const QString front = card.front.toString();
    for (QStringView line : lines(front)) {
        const QStringView trimmed = QuizText::trimmedHorizontal(line);
        const QRegularExpressionMatch option = optionLine().match(trimmed);
        if (option.hasMatch()) {
            letters.append(option.captured(1));
            options.append(option.captured(2));
        } else if (options.isEmpty()) {
            stem.append(trimmed.toString());
        } else if (!trimmed.isEmpty()) {
            // A line after an option continues it.
            options.last().append(u' ').append(trimmed);
        }
    }
    if (options.size() < 2)
        return std::nullopt;

    QSet<QString> named;
    const QString back = card.back.toString();
    for (QStringView line : lines(back)) {
        const QRegularExpressionMatch option = optionLine().match(QuizText::trimmedHorizontal(line));
        if (option.hasMatch())
            named.insert(option.captured(1));
    }
    QSet<int> correct;
    for (int i = 0; i < letters.size(); ++i) {
        if (named.contains(letters[i]))
            correct.insert(i);
    }
    if (correct.isEmpty())
        return std::nullopt;
    return QuizQuestion{card, QuizText::trimmed(stem.join(u'\n')), options, correct, letters};
}

std::optional<QuizQuestion> borrowed(const Card &card, const QStringList &pool, QRandomGenerator &random)
{
    return borrowedFrom(card, Candidates(pool), random);
}

QString label(const QuizQuestion &question, int index)
{
    // No option there (a view asking with -1 for "none chosen"): nothing to show, rather than a
    // read out of bounds.
    if (index < 0 || index >= question.options.size())
        return QString();
    if (index < question.letters.size())
        return question.letters[index] + u". "_s + question.options[index];
    return question.options[index];
}

QStringList labels(const QuizQuestion &question, const QSet<int> &indices)
{
    QList<int> sorted(indices.cbegin(), indices.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList result;
    for (int i : sorted)
        result.append(label(question, i));
    return result;
}

} // namespace QuizBuilder
