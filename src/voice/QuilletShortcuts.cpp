/*
 * Holds the table of spoken commands and uses it both ways: commandPhrases() expands it into the
 * sentences to listen for, and match() leads from a sentence back to its action and deck. Both
 * fill the application's name in the same way, so they must go on sharing the one table.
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

// A phrase with a deck slot is repeated for each deck, the others appear once. Two decks give 7 +
// 9 + 2 = 18 phrases; no decks leave the 4 without a slot.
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
            for (const QString &name : deckNames)
                phrases.append(QString(phrase).replace(deckToken, name));
        }
    }
    return phrases;
}

// The first fitting phrase in table order wins. The deck is returned as the words heard, without a
// check that such a deck exists; nullopt inside a Match means a command that named no deck.
std::optional<QuilletShortcuts::Match> QuilletShortcuts::match(const QString &utterance)
{
    const QStringList said = SpokenText::words(utterance);
    for (const Shortcut &shortcut : shortcuts()) {
        for (const QString &phrase : shortcut.phrases) {
            const qsizetype slot = phrase.indexOf(deckToken);
            if (slot < 0) {
                if (said == SpokenText::words(QString(phrase).replace(appToken, applicationName)))
                    return Match{shortcut.action, std::nullopt};
                continue;
            }
            const auto piece = [&](QString text) {
                return SpokenText::words(text.replace(appToken, applicationName));
            };
            const QStringList before = piece(phrase.left(slot));
            const QStringList after = piece(phrase.mid(slot + deckToken.size()));
            // The strict comparison leaves at least one word for the deck and keeps the two ends
            // from overlapping: with three words before the slot and two after, seven words said
            // leave two for the deck, and five are no match.
            if (said.size() > before.size() + after.size() && said.mid(0, before.size()) == before &&
                said.mid(said.size() - after.size()) == after) {
                const QStringList deck = said.mid(before.size(), said.size() - before.size() - after.size());
                return Match{shortcut.action, deck.join(u' ')};
            }
        }
    }
    return std::nullopt;
}
