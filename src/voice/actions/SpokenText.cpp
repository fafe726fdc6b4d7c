#include "SpokenText.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The combining marks that are accents on Latin, Greek and Cyrillic letters. Marks of other
// scripts (Devanagari vowel signs, Thai vowels) are letters' parts, not accents, and stay.
bool isDiacritic(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool isKept(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Separator_Space:
        return true;
    default:
        return c == U'\t';
    }
}

} // namespace

namespace SpokenText {

QString folded(const QString &text)
{
    // Lower case first: İ lowers to i with a combining dot, which case folding alone leaves as it is.
    const QString decomposed =
        QLocale().toLower(text).toCaseFolded().normalized(QString::NormalizationForm_D);
    std::u32string kept;
    kept.reserve(size_t(decomposed.size()));
    for (const char32_t c : QStringView(decomposed).toUcs4()) {
        if (!isDiacritic(c) && isKept(c))
            kept.push_back(c);
    }
    return QString::fromUcs4(kept.data(), qsizetype(kept.size()))
        .normalized(QString::NormalizationForm_C)
        .trimmed();
}

QStringList words(const QString &text)
{
    QStringList result;
    QString word;
    for (const QChar c : folded(text)) {
        if (!c.isSpace()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            result.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        result.append(word);
    return result;
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (boundaries.toNextBoundary() != -1)
        ++count;
    return count;
}

qsizetype editDistance(const QString &a, const QString &b)
{
    // One row of the table at a time.
    std::vector<qsizetype> row(size_t(b.size()) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            row[size_t(j)] =
                std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace SpokenText
