#include "QuizMeIntent.h"

#include "CardMedia.h"
#include "DeckData.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "SpokenText.h"
#include "StudyProgress.h"

#include <QCborMap>

using namespace Qt::StringLiterals;

namespace {

const QString deckIdMember = u"deckID"_s;
const QString frontMember = u"front"_s;
const QString backMember = u"back"_s;

struct PendingCard
{
    QString deckId;
    QString front;
    QString back;
};

// A value that is not a map of texts, or lacks a member, is no pending question.
std::optional<PendingCard> pendingOf(const QCborValue &stored)
{
    if (!stored.isMap())
        return std::nullopt;
    const QCborMap map = stored.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isString() || !it.value().isString())
            return std::nullopt;
    }
    if (!map.contains(deckIdMember) || !map.contains(frontMember) || !map.contains(backMember))
        return std::nullopt;
    return PendingCard{map.value(deckIdMember).toString(), map.value(frontMember).toString(),
                       map.value(backMember).toString()};
}

// The text, without trailing spaces, ending a sentence with mark unless it already ends one.
QString sentence(const QString &text, QChar mark)
{
    QString result = text;
    while (!result.isEmpty() && result.back().isSpace())
        result.chop(1);
    if (result.isEmpty() || !u".!?\u2026\u3002\uFF01\uFF1F"_s.contains(result.back()))
        result += mark;
    return result;
}

} // namespace

QCoro::Task<Result<IntentResult>> QuizMeIntent::perform(VoiceServices services) const
{
    // Copied before the first wait: the task may outlive the intent.
    const QuizMeIntent intent = *this;
    Preferences &preferences = services.preferences;

    if (intent.answer) {
        // Taken under the lock, so one question is never graded twice by two answers at once.
        std::optional<PendingCard> pending;
        const Result<void> taken = preferences.update(pendingKey, [&pending](const QCborValue &stored) {
            pending = pendingOf(stored);
            return pending ? QCborValue() : stored;
        });
        if (!taken)
            co_return taken.error();
        if (pending) {
            const bool correct = matches(*intent.answer, pending->back);
            const Result<void> graded = services.progress.gradeBox(Deck{pending->deckId, QString()},
                                                                   Card{pending->front, {}}, correct);
            QString verdict = sentence(
                correct ? u"Correct! "_s + pending->back : u"Not quite \u2014 it's "_s + pending->back, u'.');
            if (!graded)
                verdict += u' ' + services.progress.saveFailure();
            co_return IntentResult::dialog(verdict);
        }
    }

    const Result<Deck> loaded = co_await DeckData::deck(services.decks, intent.deck.id);
    if (!loaded)
        co_return loaded.error();
    // Shuffled, then by box: the first is a random card among the weakest that can be asked by ear.
    const Card card = StudyProgress::cardsByBox(CardMedia::spokenDeck(loaded.value()),
                                                services.progress.boxes(), services.random)
                          .constFirst();
    const Result<void> kept = preferences.set(pendingKey, QCborMap{{deckIdMember, loaded->id},
                                                                   {frontMember, card.front.toString()},
                                                                   {backMember, card.back.toString()}});
    // Asked without being kept, the answer would find no question.
    if (!kept)
        co_return kept.error().prefixed(u"Couldn't keep the question: "_s);
    co_return IntentResult::answerRequest(sentence(card.front.toString(), u'?'));
}

bool QuizMeIntent::matches(const QString &answer, const QString &back)
{
    const QString said = SpokenText::folded(answer);
    const QString expected = SpokenText::folded(back);
    // A back of symbols only ("%") has nothing left folded: its text itself is the answer.
    if (expected.isEmpty()) {
        const QString symbols = SpokenText::caseless(back);
        return !symbols.isEmpty() && SpokenText::caseless(answer) == symbols;
    }
    if (said.isEmpty())
        return false;
    if (said == expected || said.contains(expected))
        return true;
    return SpokenText::characterCount(expected) >= 4 && SpokenText::characterCount(said) >= 4 &&
           expected.contains(said);
}
