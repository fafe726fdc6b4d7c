#pragma once

#include <QString>
#include <QStringView>

// The quiz's text conventions: horizontal white space is the tab and every space separator
// (category Zs); white space and line ends add U+000A to U+000D, U+0085, U+2028 and U+2029.
namespace QuizText {

bool isHorizontalSpace(QChar c);
// Trimmed of horizontal white space at both ends only.
QStringView trimmedHorizontal(QStringView text);
// Trimmed of white space and line ends at both ends only.
QString trimmed(const QString &text);

} // namespace QuizText
