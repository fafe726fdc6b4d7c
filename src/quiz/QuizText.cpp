#include "QuizText.h"

namespace QuizText {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontal(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// QChar::isSpace is exactly horizontal white space plus U+000A to U+000D, U+0085, U+2028 and
// U+2029, so QString::trimmed trims white space and line ends.
QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace QuizText
