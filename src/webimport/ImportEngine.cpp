#include "ImportEngine.h"

#include <QJSEngine>
#include <QJSValue>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// QWebEngineLoadingInfo's values, as the view reports them to QML.
enum LoadStatus
{
    LoadStartedStatus,
    LoadStoppedStatus,
    LoadSucceededStatus,
    LoadFailedStatus,
};
constexpr int httpStatusCodeDomain = 7;

// The script runs in a world of its own: the page shares its document with it but not its
// JavaScript, so page scripts cannot change what the extraction calls.
constexpr uint applicationWorld = 1;

const QString unusableLink = u"That doesn't look like a link"_s;
const QString loadingText = u"Loading\u2026"_s;
const QString lookingText = u"Looking for cards on the page\u2026"_s;
const QString blockedText = u"The site is checking for a real person \u2014 finish that in the page below"_s;
const QString givenUpText = u"No cards found on that page"_s;
const QString timedOutText = u"The request timed out."_s;

QString wrapped(const QString &script)
{
    return u"(() => { try { return {value: %1}; } catch (error) { return {error: String(error)}; } })()"_s
        .arg(script);
}

} // namespace

// One attempt's answer on its way back from the page. The view's JavaScript owns it; it holds the
// engine weakly, so an answer for a screen already closed goes nowhere.
class ImportAttempt : public QObject
{
    Q_OBJECT

public:
    ImportAttempt(ImportEngine &engine, int generation) : m_engine(&engine), m_generation(generation) {}

    Q_INVOKABLE void answer(const QVariant &answer)
    {
        if (m_engine)
            m_engine->handle(answer, m_generation);
    }

private:
    QPointer<ImportEngine> m_engine;
    int m_generation;
};

ImportEngine::ImportEngine(QObject *parent) : QObject(parent), m_script(wrapped(CardExtractor::script()))
{
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(loadTimeout);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        if (m_view)
            QMetaObject::invokeMethod(m_view, "stop");
        pageFailed(timedOutText);
    });
}

ImportEngine::~ImportEngine() = default;

void ImportEngine::setView(QObject *view)
{
    if (m_view == view)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

std::optional<QUrl> ImportEngine::pageAddress(const QString &link)
{
    QString text = link.trimmed();
    if (!text.contains(u"://"_s))
        text.prepend(u"https://"_s);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void ImportEngine::load(const QString &link)
{
    const std::optional<QUrl> address = pageAddress(link);
    if (!address) {
        setStatus(unusableLink);
        return;
    }
    ++m_generation;
    Q_EMIT generationChanged();
    m_tries = 0;
    Q_EMIT triesChanged();
    if (m_result) {
        m_result.reset();
        Q_EMIT resultChanged();
    }
    setLoading(true);
    setStatus(loadingText);
    m_loadTimer.start();
    if (m_view)
        m_view->setProperty("url", *address);
}

void ImportEngine::viewLoadingChanged(int status, int errorDomain, bool isErrorPage,
                                      const QString &errorString)
{
    // A load that stops was replaced by the next one, or ended by the time limit.
    if (status == LoadStartedStatus || status == LoadStoppedStatus)
        return;
    m_loadTimer.stop();
    if (status == LoadSucceededStatus && !isErrorPage)
        pageFinished();
    // A reply with an error status still brought a page, which may hold cards.
    else if (status == LoadFailedStatus && errorDomain == httpStatusCodeDomain)
        pageFinished();
    else if (status == LoadFailedStatus)
        pageFailed(errorString);
}

void ImportEngine::pageFinished()
{
    // After the view's own handling of the load, as a delegate callback would be.
    QMetaObject::invokeMethod(this, &ImportEngine::poll, Qt::QueuedConnection);
}

void ImportEngine::pageFailed(const QString &description)
{
    setLoading(false);
    setStatus(description);
}

void ImportEngine::poll()
{
    ++m_tries;
    // Stamped before anyone hears of the attempt, so a load started by a listener is a later one.
    const int generation = m_generation;
    Q_EMIT triesChanged();
    QJSEngine *js = m_view ? qjsEngine(m_view) : nullptr;
    if (!js)
        return;
    auto *attempt = new ImportAttempt(*this, generation);
    QJSEngine::setObjectOwnership(attempt, QJSEngine::JavaScriptOwnership);
    const QJSValue callback =
        js->evaluate(u"(attempt => answer => attempt.answer(answer))"_s).call({js->newQObject(attempt)});
    QMetaObject::invokeMethod(m_view, "runJavaScript", Q_ARG(QString, m_script),
                              Q_ARG(uint, applicationWorld), Q_ARG(QJSValue, callback));
}

void ImportEngine::handle(const QVariant &answer, int generation)
{
    if (generation != m_generation)
        return;
    const QVariantMap outcome = answer.toMap();
    const QVariant value = outcome.value(u"value"_s);
    const std::optional<CardExtractor::Result> decoded =
        value.typeId() == QMetaType::QString ? CardExtractor::decode(value.toString().toUtf8())
                                             : std::nullopt;
    if (decoded && decoded->count >= 1) {
        m_result = decoded;
        Q_EMIT resultChanged();
        setLoading(false);
        setStatus(u"%1 cards found"_s.arg(decoded->count));
        return;
    }
    if (decoded)
        setStatus(decoded->blocked ? blockedText : lookingText);
    else if (const QVariant error = outcome.value(u"error"_s); error.typeId() == QMetaType::QString)
        setStatus(error.toString());
    scheduleRetry();
}

void ImportEngine::scheduleRetry()
{
    if (m_tries >= maximumTries) {
        setLoading(false);
        setStatus(givenUpText);
        return;
    }
    // Qt's timers run on the monotonic clock. The wait carries no generation: a load started
    // meanwhile has this attempt count against it and read its page.
    QTimer::singleShot(m_retryInterval, this, &ImportEngine::poll);
}

void ImportEngine::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void ImportEngine::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

#include "ImportEngine.moc"
