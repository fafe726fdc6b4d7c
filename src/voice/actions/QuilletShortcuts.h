#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The phrases that trigger the voice actions, in the order they are offered. In a phrase, {app}
// stands for the app's name and {deck} for the action's deck; a phrase without {deck} leaves the
// deck to be asked for ("Which deck?"), except the stop, which needs none.
class QuilletShortcuts
{
public:
    enum class Action
    {
        QuizMe,
        NonstopQuiz,
        StopQuiz
    };

    struct Shortcut
    {
        Action action;
        QString shortTitle;
        QStringList phrases;
    };

    // What an utterance asks for, with the words said in the deck's place, if its phrase has one.
    struct Match
    {
        Action action;
        std::optional<QString> deck;

        friend bool operator==(const Match &, const Match &) = default;
    };

    static inline const QString applicationName = QStringLiteral("Quillet");
    static inline const QString appToken = QStringLiteral("{app}");
    static inline const QString deckToken = QStringLiteral("{deck}");

    static const QList<Shortcut> &shortcuts();

    // Every phrase written out in full, in order: {app} as the app's name, and a phrase with {deck}
    // once for each deck name in turn (what a recogniser listens for).
    static QStringList commandPhrases(const QStringList &deckNames);

    // The phrase the utterance says, word for word with case and punctuation ignored; {deck} takes
    // one or more words.
    static std::optional<Match> match(const QString &utterance);
};
