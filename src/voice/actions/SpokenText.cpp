#include "SpokenText.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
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
        return false;
    }
}

// The full case foldings that neither simple folding nor a canonical decomposition gives.
std::u32string_view fullFolding(char32_t c)
{
    switch (c) {
    case U'\u00DF':
        return U"ss";
    case U'\u0149':
        return U"\u02BCn";
    case U'\u0587':
        return U"\u0565\u0582";
    case U'\u1E9A':
        return U"a\u02BE";
    case U'\uFB00':
        return U"ff";
    case U'\uFB01':
        return U"fi";
    case U'\uFB02':
        return U"fl";
    case U'\uFB03':
        return U"ffi";
    case U'\uFB04':
        return U"ffl";
    case U'\uFB05':
    case U'\uFB06':
        return U"st";
    case U'\uFB13':
        return U"\u0574\u0576";
    case U'\uFB14':
        return U"\u0574\u0565";
    case U'\uFB15':
        return U"\u0574\u056B";
    case U'\uFB16':
        return U"\u057E\u0576";
    case U'\uFB17':
        return U"\u0574\u056D";
    default:
        return {};
    }
}

// Fully case folded and decomposed, with every horizontal space a plain one.
std::u32string caseFolded(const QString &text)
{
    // Lower case first: İ lowers to i with a combining dot, which case folding alone leaves as it is.
    // Folded after decomposing, so a precomposed iota subscript (ᾳ) folds to the ι it stands for.
    const QString decomposed =
        QLocale().toLower(text).normalized(QString::NormalizationForm_D).toCaseFolded();
    std::u32string result;
    result.reserve(size_t(decomposed.size()));
    for (const char32_t c : QStringView(decomposed).toUcs4()) {
        if (const std::u32string_view full = fullFolding(c); !full.empty())
            result.append(full);
        else if (c == U'\t' || QChar::category(c) == QChar::Separator_Space)
            result.push_back(U' ');
        else
            result.push_back(c);
    }
    return result;
}

QString composed(const std::u32string &text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()))
        .normalized(QString::NormalizationForm_C)
        .trimmed();
}

} // namespace

namespace SpokenText {

QString folded(const QString &text)
{
    std::u32string kept = caseFolded(text);
    std::erase_if(kept, [](char32_t c) { return isDiacritic(c) || !isKept(c); });
    return composed(kept);
}

QString caseless(const QString &text)
{
    return composed(caseFolded(text));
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
