/*
 * Holds one table of phrase templates and uses it in two directions. commandPhrases() writes the
 * templates out with the app and deck names filled in, and match() compares an utterance with them
 * word by word. Both go through the table in order, so match() returns the first template that
 * fits. The deck words it returns are folded text, not yet tied to a deck.
 */
#include "QuilletShortcuts.h"

#include "SpokenText.h"

using namespace Qt::StringLiterals;

const QList<QuilletShortcuts::Shortcut> &QuilletShortcuts::shortcuts()
{
    static const QList<Shortcut> all{
        {Action::QuizMe,
         u"Quiz Me"_s,
         {u"Quiz me in {app}"_s, u"Quiz me on {deck} in {app}"_s, u"Quiz me on {deck} using {app}"_s,
          u"Ask me a {deck} question in {app}"_s}},
        {Action::NonstopQuiz,
         u"Nonstop Quiz"_s,
         {u"Keep quizzing me on {deck} in {app}"_s, u"Nonstop quiz on {deck} in {app}"_s,
          u"Nonstop quiz on {deck} using {app}"_s, u"Drill me on {deck} in {app}"_s,
          u"Start a nonstop quiz in {app}"_s}},
        {Action::StopQuiz, u"Stop Quiz"_s, {u"Stop the quiz in {app}"_s, u"End the quiz in {app}"_s}},
    };
    return all;
}

QStringList QuilletShortcuts::commandPhrases(const QStringList &deckNames)
{
    QStringList phrases;
    for (const Shortcut &shortcut : shortcuts()) {
        for (QString phrase : shortcut.phrases) {
            phrase.replace(appToken, applicationName);
            if (!phrase.contains(deckToken)) {
                phrases.append(phrase);
                continue;
            }
            // Each name goes into a fresh copy, so the token is still there for the next one. With
            // no names, a phrase with {deck} adds nothing.
            for (const QString &name : deckNames)
                phrases.append(QString(phrase).replace(deckToken, name));
        }
    }
    return phrases;
}

std::optional<QuilletShortcuts::Match> QuilletShortcuts::match(const QString &utterance)
{
    const auto wordsOf = [](QString phrase) {
        return SpokenText::words(phrase.replace(appToken, applicationName));
    };
    const QStringList said = SpokenText::words(utterance);
    for (const Shortcut &shortcut : shortcuts()) {
        for (const QString &phrase : shortcut.phrases) {
            // The slot is found in the raw template, since folding would delete the braces that
            // mark it.
            const qsizetype slot = phrase.indexOf(deckToken);
            if (slot < 0) {
                if (said == wordsOf(phrase))
                    return Match{shortcut.action, std::nullopt};
                continue;
            }
            const QStringList before = wordsOf(phrase.left(slot));
            const QStringList after = wordsOf(phrase.mid(slot + deckToken.size()));
            // "Quiz me on world capitals in Quillet" has 7 words; less 3 before and 2 after, 2 are
            // left: "world capitals". Zero or less means no deck was said.
            const qsizetype deckWords = said.size() - before.size() - after.size();
            if (deckWords > 0 && said.mid(0, before.size()) == before &&
                said.mid(said.size() - after.size()) == after)
                return Match{shortcut.action, said.mid(before.size(), deckWords).join(u' ')};
        }
    }
    return std::nullopt;
}
