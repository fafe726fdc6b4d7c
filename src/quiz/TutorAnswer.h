#pragma once

#include <QByteArray>
#include <QString>

// What the tutor relay's reply shows, apart from the chat so it can be read on its own.
namespace TutorAnswer {

inline const QString unreachable =
    QStringLiteral("Couldn\u2019t reach the tutor \u2014 check your connection.");
inline const QString noAnswer = QStringLiteral("No answer \u2014 try again.");

// The text a reply shows: its "answer" (or else "error") string, or one of the fixed texts.
QString of(const QByteArray &reply);

} // namespace TutorAnswer
