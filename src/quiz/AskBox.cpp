/*
 * Holds the question box of one quiz question: what is being typed, the turns so far and whether a
 * reply is awaited. send() moves the text into a JSON request and post() waits for the reply, adds
 * the turn and may speak it. Whether the box is open is kept by the QuizRun, whose changed signal
 * is passed on as this object's own.
 */
#include "AskBox.h"

#include "CardSpeaker.h"
#include "Http.h"
#include "QuizBuilder.h"
#include "QuizRun.h"
#include "QuizText.h"

#include <QPointer>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

bool isHttp(const QUrl &url)
{
    return (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

} // namespace

AskBox::AskBox(QuizRun &run, QuizQuestion question, QSet<int> picked, Http &http, QUrl endpoint,
               CardSpeaker &speaker, QObject *parent)
    : QObject(parent), m_run(run), m_question(std::move(question)), m_picked(std::move(picked)), m_http(http),
      m_endpoint(std::move(endpoint)), m_speaker(speaker)
{
    connect(&m_run, &QuizRun::changed, this, &AskBox::changed);
}

QUrl AskBox::endpointFor(const QString &host)
{
    if (host.trimmed().isEmpty())
        return {};
    QUrl url(host.trimmed());
    // Returned as it stands, so that configured() turns it down and unconfiguredText() can show
    // what was set.
    if (!isHttp(url))
        return url;
    // At most one closing slash is cut: the paths "/x" and "/x/" both become "/x/explain", and an
    // empty path becomes "/explain".
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + u"/explain"_s);
    return url;
}

bool AskBox::configured() const
{
    return isHttp(m_endpoint);
}

bool AskBox::open() const
{
    return m_run.askOpen();
}

void AskBox::setOpen(bool open)
{
    m_run.setAskOpen(open);
}

void AskBox::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT changed();
}

QVariantList AskBox::turnsForQml() const
{
    QVariantList result;
    for (const Turn &turn : m_turns)
        result.append(QVariantMap{{u"ask"_s, turn.ask}, {u"answer"_s, turn.answer}});
    return result;
}

void AskBox::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    Q_EMIT changed();
}

bool AskBox::canSend() const
{
    return !m_busy && !QuizText::trimmedHorizontal(m_text).isEmpty();
}

QString AskBox::unconfiguredText() const
{
    if (!m_endpoint.isEmpty())
        return u"The tutor setting QUILLET_TUTOR_HOST is not an http or https address: "_s +
               m_endpoint.toString();
    return u"No tutor is set up for this app: QUILLET_TUTOR_HOST names the tutor relay."_s;
}

void AskBox::openBox()
{
    // Focused first: the field takes the focus as it appears.
    setFocused(true);
    setOpen(true);
}

void AskBox::send()
{
    const QString ask = QuizText::trimmed(m_text);
    if (ask.isEmpty() || m_busy || !configured())
        return;
    m_text.clear();
    // Set before the signal, so observers already see the wait; another send() returns early until
    // post() clears it.
    m_busy = true;
    Q_EMIT changed();
    post(body(ask), ask);
}

QByteArray AskBox::body(const QString &ask) const
{
    // Holds finished turns, failed ones included. The present ask travels in its own field and
    // joins m_turns once its reply is in.
    nlohmann::json history = nlohmann::json::array();
    for (const Turn &turn : m_turns)
        history.push_back({{"ask", utf8(turn.ask)}, {"answer", utf8(turn.answer)}});
    const nlohmann::json request = {
        {"question", utf8(QuizRun::questionText(m_question))},
        {"answer", utf8(QuizBuilder::labels(m_question, m_question.correct).join(u", "_s))},
        {"picked", utf8(QuizBuilder::labels(m_question, m_picked).join(u", "_s))},
        {"why", utf8(m_question.card.why.value_or(CardText()).toString())},
        {"ask", utf8(ask)},
        {"history", std::move(history)},
    };
    // The replace handler substitutes U+FFFD for invalid UTF-8, where the default one throws.
    const std::string text = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A reply for a box that was dropped meanwhile (the quiz moved on, or closed) is dropped with it.
QCoro::Task<> AskBox::post(QByteArray body, QString ask)
{
    // Body and ask are taken by value, so they live in the coroutine's frame across the wait.
    HttpRequest request;
    request.method = "POST";
    request.url = m_endpoint;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(body);
    request.timeout = std::chrono::seconds(60);
    // Turns null if the box is deleted during the wait, so it is tested before any member is
    // touched.
    QPointer<AskBox> self(this);
    const Result<HttpReply> reply = co_await m_http.send(std::move(request));
    // Dropped boxes are deleted later, so a reply can still find this one alive.
    if (!self || m_run.askBox() != this)
        co_return;
    // A failed request still ends as a turn, with the unreachable text as its answer, so the box
    // stops being busy either way.
    const QString answer = reply ? TutorAnswer::of(reply->body) : unreachable;
    m_turns.append({ask, answer});
    m_busy = false;
    Q_EMIT changed();
    if (m_speaker.enabled())
        m_speaker.speak(answer);
}
