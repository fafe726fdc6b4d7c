/*
 * Serves the voice actions on D-Bus. The constructor exports the object and claims the app's name,
 * and both are given up on destruction. Each slot marks its call as delayed and hands the action's
 * task to reply(), which sends the result or the error when the task ends. A deck arrives as text
 * and is resolved to an entity before its action starts.
 */
#include "VoiceBusService.h"

#include "AppConfig.h"
#include "DeckQuery.h"
#include "QuizError.h"
#include "VoiceActions.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

// An id first, then the closest name.
QCoro::Task<Result<DeckEntity>> resolve(DeckSource &decks, QString deck)
{
    // Built before the wait: GCC 12 cannot hold an initializer list across one.
    const QStringList ids{deck};
    const Result<QList<DeckEntity>> byId = co_await DeckQuery::entities(decks, ids);
    if (!byId)
        co_return byId.error();
    // An empty list is no failure: no deck has this id, so the text is tried as a spoken name
    // next.
    if (!byId->isEmpty())
        co_return byId.value().constFirst();
    const Result<QList<DeckEntity>> all = co_await DeckQuery::all(decks);
    if (!all)
        co_return all.error();
    if (std::optional<DeckEntity> named = DeckQuery::closest(all.value(), deck))
        co_return *named;
    co_return QuizError::deckNotFound();
}

// Works only on what it was given, so a reply still goes out if the service is gone meanwhile.
QCoro::Task<> reply(QDBusConnection bus, QDBusMessage call, QCoro::Task<Result<IntentResult>> action,
                    bool saysWhetherAnswerAwaited)
{
    const Result<IntentResult> result = co_await std::move(action);
    if (!result) {
        bus.send(call.createErrorReply(VoiceBusService::errorName, result.error().description()));
        co_return;
    }
    QDBusMessage answer = call.createReply(result->text);
    // The flag follows the text, in the order of the slot's return value and output parameter;
    // RemoteVoiceActions reads it as the second value.
    if (saysWhetherAnswerAwaited)
        answer << (result->kind == IntentResult::Kind::AnswerRequest);
    bus.send(answer);
}

// The decks and actions are used by reference after the waits, so both must outlive the task, even
// if the service does not.
QCoro::Task<Result<IntentResult>> quizMe(DeckSource &decks, VoiceActions &actions, QString deck,
                                         QString answer)
{
    const Result<DeckEntity> entity = co_await resolve(decks, std::move(deck));
    if (!entity)
        co_return entity.error();
    // Named rather than a conditional's temporary: GCC 12 destroys such a temporary twice across
    // the wait.
    std::optional<QString> given;
    // On the bus an empty string stands for no answer, which makes the action ask a new question.
    if (!answer.isEmpty())
        given = std::move(answer);
    co_return co_await actions.quizMe(entity.value(), std::move(given));
}

QCoro::Task<Result<IntentResult>> nonstopQuiz(DeckSource &decks, VoiceActions &actions, QString deck)
{
    const Result<DeckEntity> entity = co_await resolve(decks, std::move(deck));
    if (!entity)
        co_return entity.error();
    co_return co_await actions.nonstopQuiz(entity.value());
}

// Gives the message to refuse with, or nothing when the lengths are allowed; a text exactly at its
// limit passes. The deck is checked first, so its message wins when both are too long.
std::optional<QString> refusal(const QString &deck, const QString &answer = {})
{
    if (deck.size() > VoiceBusService::maxDeckLength)
        return QStringLiteral("A deck name has at most %1 characters.").arg(VoiceBusService::maxDeckLength);
    if (answer.size() > VoiceBusService::maxAnswerLength)
        return QStringLiteral("An answer has at most %1 characters.").arg(VoiceBusService::maxAnswerLength);
    return std::nullopt;
}

} // namespace

VoiceBusService::VoiceBusService(QDBusConnection bus, DeckSource &decks, VoiceActions &actions, Holder holder,
                                 QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_decks(decks), m_actions(actions)
{
    // The object first: a caller that sees the name finds the actions.
    if (!m_bus.isConnected() ||
        !m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return;
    // One RequestName, never queued: there is no moment at which two starts both see it free.
    QDBusConnectionInterface *daemon = m_bus.interface();
    // A window takes the name over from an owner that allowed replacement and then keeps it. Any
    // other holder gets the name only if it is free, and yields it to a window started later.
    // While a window owns it, both kinds of claim fail.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
        holder == Holder::Window
            ? daemon->registerService(AppConfig::applicationId,
                                      QDBusConnectionInterface::ReplaceExistingService,
                                      QDBusConnectionInterface::DontAllowReplacement)
            : daemon->registerService(AppConfig::applicationId, QDBusConnectionInterface::DontQueueService,
                                      QDBusConnectionInterface::AllowReplacement);
    m_registered = claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered;
    // Without the name this process is not the one callers should reach, so the export is taken
    // back.
    if (!m_registered)
        m_bus.unregisterObject(objectPath);
}

VoiceBusService::~VoiceBusService()
{
    if (!m_registered)
        return;
    // The reverse of the constructor's order: the name goes first, so no caller finds it with no
    // object behind it.
    m_bus.interface()->unregisterService(AppConfig::applicationId);
    m_bus.unregisterObject(objectPath);
}

QString VoiceBusService::QuizMe(const QString &deck, const QString &answer, bool &awaitingAnswer)
{
    // This only gives the output parameter a value; the flag the caller receives is added in
    // reply().
    awaitingAnswer = false;
    if (const std::optional<QString> refused = refusal(deck, answer)) {
        // This also marks the call as delayed, so the empty string returned next is not sent as a
        // second reply.
        sendErrorReply(errorName, *refused);
        return {};
    }
    setDelayedReply(true);
    // connection() and message() are valid only while the slot runs, so the task takes both by
    // value.
    reply(connection(), message(), quizMe(m_decks, m_actions, deck, answer), true);
    return {};
}

QString VoiceBusService::NonstopQuiz(const QString &deck)
{
    if (const std::optional<QString> refused = refusal(deck)) {
        sendErrorReply(errorName, *refused);
        return {};
    }
    setDelayedReply(true);
    reply(connection(), message(), nonstopQuiz(m_decks, m_actions, deck), false);
    return {};
}

QString VoiceBusService::StopQuiz()
{
    // Needed even if the action ends at once: reply() sends the answer itself, and Qt would
    // otherwise send the returned empty string too.
    setDelayedReply(true);
    reply(connection(), message(), m_actions.stopQuiz(), false);
    return {};
}
