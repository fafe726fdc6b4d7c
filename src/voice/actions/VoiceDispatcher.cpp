/*
 * Runs a spoken conversation as one chain of coroutines: converse() loads the decks, listens for a
 * command and passes it to handle(), which matches it, performs it and reports through respond(),
 * say() and speak(). Signals from the utterance source and the synthesiser update m_listening,
 * m_heard or m_speaking and then wake m_wakeup; each waiting loop tests its own condition again,
 * so a wake meant for another wait does no harm. m_status holds the latest outcome and becomes the
 * exit code when the conversation finishes.
 */
#include "VoiceDispatcher.h"

#include "DeckQuery.h"
#include "QuilletShortcuts.h"
#include "QuizError.h"
#include "VoiceActions.h"
#include "VoiceQuizEngine.h"

using namespace Qt::StringLiterals;
using Expect = UtteranceSource::Expect;
using Action = QuilletShortcuts::Action;

namespace {

// Decks that failed to load count as no names, so the source can still listen for a command;
// handle() reports the load error later.
QStringList namesOf(const Result<QList<DeckEntity>> &decks)
{
    QStringList names;
    if (decks) {
        for (const DeckEntity &deck : decks.value())
            names.append(deck.name);
    }
    return names;
}

} // namespace

VoiceDispatcher::VoiceDispatcher(UtteranceSource &source, DeckSource &decks,
                                 std::unique_ptr<Synthesiser> speech, VoiceActions &actions,
                                 VoiceQuizEngine *hostedQuiz, QObject *parent)
    : QObject(parent), m_source(source), m_decks(decks), m_speech(std::move(speech)), m_actions(actions),
      m_hostedQuiz(hostedQuiz)
{
    // Signals that arrive while listen() is not waiting are dropped, such as one that comes after
    // interrupt(). An empty `heard` marks the source as ended for good, so later calls of listen()
    // return at once.
    const auto answered = [this](std::optional<QString> heard) {
        if (!m_listening)
            return;
        m_listening = false;
        m_sourceEnded = !heard;
        m_heard = std::move(heard);
        m_wakeup.wake();
    };
    connect(&m_source, &UtteranceSource::heard, this, answered);
    connect(&m_source, &UtteranceSource::ended, this, [answered] { answered(std::nullopt); });
    // A source that cannot listen ends the input too, but with the failure as the status.
    connect(&m_source, &UtteranceSource::failed, this, [this, answered](const QString &message) {
        if (!m_listening)
            return;
        m_status = failed;
        Q_EMIT errorPrinted(message);
        answered(std::nullopt);
    });
    // Finished and cancelled both release speak(). The id must match the line being waited for, so
    // the late end of an earlier line does not cut the current wait short.
    const auto lineEnded = [this](Synthesiser::Utterance utterance) {
        if (utterance && utterance == m_speaking) {
            m_speaking = 0;
            m_wakeup.wake();
        }
    };
    connect(m_speech.get(), &Synthesiser::finished, this, lineEnded);
    connect(m_speech.get(), &Synthesiser::cancelled, this, lineEnded);
    if (m_hostedQuiz)
        connect(m_hostedQuiz, &VoiceQuizEngine::nowPlayingChanged, this, [this] { m_wakeup.wake(); });
}

VoiceDispatcher::~VoiceDispatcher() = default;

// The task is not kept: a QCoro coroutine starts at once and runs on without its Task object,
// using the members of this one.
void VoiceDispatcher::start()
{
    converse();
}

void VoiceDispatcher::interrupt()
{
    // Set before anything is stopped, so whichever wait resumes first already sees it.
    m_interrupted = true;
    if (m_hostedQuiz)
        m_hostedQuiz->stop();
    if (m_speaking)
        m_speech->stop();
    // Cleared here without waiting for the synthesiser's signal; lineEnded then ignores that
    // signal, because its id no longer matches.
    m_speaking = 0;
    // A pending listen() is answered as if the source had ended: it returns nothing, and so
    // converse() leaves its loop.
    if (m_listening) {
        m_listening = false;
        m_sourceEnded = true;
        m_heard.reset();
    }
    m_wakeup.wake();
}

QCoro::Task<> VoiceDispatcher::converse()
{
    for (;;) {
        // Read afresh for every command, so the phrases name the decks as they are now.
        Result<QList<DeckEntity>> decks = co_await DeckQuery::all(m_decks);
        const std::optional<QString> utterance =
            co_await listen(Expect::Command, QuilletShortcuts::commandPhrases(namesOf(decks)));
        if (!utterance)
            break;
        co_await handle(*utterance, std::move(decks));
    }
    // A quiz hosted here keeps the conversation open after the last utterance. Each
    // nowPlayingChanged wakes this loop to look again.
    while (m_hostedQuiz && m_hostedQuiz->isRunning() && !m_interrupted)
        co_await m_wakeup.wait();
    Q_EMIT finished(m_status);
}

// Takes its arguments by value, as a coroutine's frame must hold them across its suspensions.
QCoro::Task<> VoiceDispatcher::handle(QString utterance, Result<QList<DeckEntity>> decks)
{
    const std::optional<QuilletShortcuts::Match> match = QuilletShortcuts::match(utterance);
    if (!match) {
        co_await showHelp(std::move(decks));
        co_return;
    }
    // Comes before the check of the decks, so a quiz can be stopped even when the decks do not
    // load.
    if (match->action == Action::StopQuiz) {
        Result<IntentResult> stopped = co_await m_actions.stopQuiz();
        co_await respond(std::move(stopped));
        co_return;
    }
    if (!decks) {
        co_await respond(decks.error());
        co_return;
    }
    // Stays empty both when the phrase names no deck and when nothing comes close to the name;
    // either way the question follows.
    std::optional<DeckEntity> deck;
    if (match->deck)
        deck = DeckQuery::closest(decks.value(), *match->deck);
    if (!deck) {
        co_await say(DeckEntity::prompt);
        // A deck's name is one of a few known phrases: a recogniser hears it against them.
        const std::optional<QString> named = co_await listen(Expect::Command, namesOf(decks));
        if (!named) {
            // Ended before naming one: the command was never complete.
            m_status = notUnderstood;
            co_return;
        }
        deck = DeckQuery::closest(decks.value(), *named);
        if (!deck) {
            co_await respond(QuizError::deckNotFound());
            co_return;
        }
    }
    if (match->action == Action::NonstopQuiz) {
        Result<IntentResult> started = co_await m_actions.nonstopQuiz(*deck);
        if (!started) {
            co_await respond(std::move(started));
            co_return;
        }
        // Said by the quiz, wherever it plays.
        m_status = performed;
        Q_EMIT printed(started->text);
        co_return;
    }
    // The first call carries no answer and brings the prompt. Each answer goes back with the same
    // deck until the result is no longer a request: prompt, answer, verdict, then respond().
    Result<IntentResult> result = co_await m_actions.quizMe(*deck, std::nullopt);
    while (result && result->kind == IntentResult::Kind::AnswerRequest) {
        m_status = performed;
        co_await say(result->text);
        const std::optional<QString> answer = co_await listen(Expect::Answer, QStringList());
        if (!answer)
            co_return;
        result = co_await m_actions.quizMe(*deck, *answer);
    }
    co_await respond(std::move(result));
}

QCoro::Task<> VoiceDispatcher::respond(Result<IntentResult> result)
{
    if (!result) {
        m_status = failed;
        Q_EMIT errorPrinted(result.error().description());
        co_await speak(result.error().description());
        co_return;
    }
    m_status = performed;
    co_await say(result->text);
}

// The whole help is printed but only the apology is spoken.
QCoro::Task<> VoiceDispatcher::showHelp(Result<QList<DeckEntity>> decks)
{
    m_status = notUnderstood;
    const QString sorry = u"Sorry, I didn't understand that."_s;
    Q_EMIT printed(sorry + u" You can say:"_s);
    for (const QuilletShortcuts::Shortcut &shortcut : QuilletShortcuts::shortcuts()) {
        Q_EMIT printed(shortcut.shortTitle);
        // Each phrase is a copy, because replace() changes it in place.
        for (QString phrase : shortcut.phrases)
            Q_EMIT printed(u"  "_s +
                           phrase.replace(QuilletShortcuts::appToken, QuilletShortcuts::applicationName)
                               .replace(QuilletShortcuts::deckToken, u"<deck>"_s));
    }
    if (const QStringList names = namesOf(decks); !names.isEmpty())
        Q_EMIT printed(u"Decks: "_s + names.join(u", "_s));
    co_await speak(sorry);
}

QCoro::Task<std::optional<QString>> VoiceDispatcher::listen(Expect expect, QStringList commandPhrases)
{
    if (m_sourceEnded || m_interrupted)
        co_return std::nullopt;
    // Set before next(), so an utterance delivered during that call is accepted and the loop below
    // does not wait at all.
    m_listening = true;
    m_heard.reset();
    m_source.next(expect, commandPhrases);
    while (m_listening)
        co_await m_wakeup.wait();
    co_return m_heard;
}

QCoro::Task<> VoiceDispatcher::say(QString line)
{
    Q_EMIT printed(line);
    co_await speak(std::move(line));
}

QCoro::Task<> VoiceDispatcher::speak(QString line)
{
    if (m_interrupted)
        co_return;
    // An id of 0 means there is no line to wait for.
    m_speaking = m_speech->say(line);
    while (m_speaking)
        co_await m_wakeup.wait();
}
