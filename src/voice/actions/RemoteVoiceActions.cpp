/*
 * Forwards each voice action as a D-Bus method call to the process that owns the app's name, and
 * turns the reply back into an IntentResult. The methods share one helper that sends the call,
 * waits without blocking and reports an error reply or an empty one as a transport error. Only
 * quizMe() reads a second value, which tells a question from a dialog.
 */
#include "RemoteVoiceActions.h"

#include "AppConfig.h"
#include "VoiceBusService.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>

using namespace Qt::StringLiterals;

namespace {

// Longer than a download of the deck document may take on the other side.
constexpr int callTimeoutMilliseconds = 90'000;

QCoro::Task<Result<QDBusMessage>> call(QDBusConnection bus, QString method, QVariantList arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        AppConfig::applicationId, VoiceBusService::objectPath, VoiceBusService::interfaceName, method);
    message.setArguments(arguments);
    const QDBusPendingCall pending = bus.asyncCall(message, callTimeoutMilliseconds);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage)
        co_return Error::transport(reply.errorMessage());
    // Callers take the first argument unchecked, so a reply without one has to end here.
    if (reply.arguments().isEmpty())
        co_return Error::transport(u"The running Quillet gave no answer."_s);
    co_return reply;
}

Result<IntentResult> dialogOf(const Result<QDBusMessage> &reply)
{
    // Passes the error on before the reply is touched; a good reply has at least one argument,
    // checked in call().
    if (!reply)
        return reply.error();
    return IntentResult::dialog(reply->arguments().constFirst().toString());
}

} // namespace

QCoro::Task<Result<IntentResult>> RemoteVoiceActions::quizMe(DeckEntity deck, std::optional<QString> answer)
{
    // Built before the wait: GCC 12 cannot hold an initializer list across one.
    const QVariantList arguments{deck.id, answer.value_or(QString())};
    const Result<QDBusMessage> reply = co_await call(m_bus, u"QuizMe"_s, arguments);
    if (!reply)
        co_return reply.error();
    const QVariantList values = reply->arguments();
    const QString text = values.constFirst().toString();
    // With only one value in the reply, value(1) is an invalid variant, which reads as false and
    // gives a dialog.
    if (values.value(1).toBool())
        co_return IntentResult::answerRequest(text);
    co_return IntentResult::dialog(text);
}

QCoro::Task<Result<IntentResult>> RemoteVoiceActions::nonstopQuiz(DeckEntity deck)
{
    const QVariantList arguments{deck.id};
    const Result<QDBusMessage> reply = co_await call(m_bus, u"NonstopQuiz"_s, arguments);
    co_return dialogOf(reply);
}

QCoro::Task<Result<IntentResult>> RemoteVoiceActions::stopQuiz()
{
    const Result<QDBusMessage> reply = co_await call(m_bus, u"StopQuiz"_s, QVariantList());
    co_return dialogOf(reply);
}
