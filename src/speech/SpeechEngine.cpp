#include "SpeechEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;

// Lives on the engine's thread and owns the QTextToSpeech there. The engine reports one state for
// everything it says, and late, so lines are handed over one at a time: after a line is cut off, the
// next waits until the engine has settled (its Ready, or a short bound when it reports nothing), and
// every report is then about the line in flight.
// At most one call is left waiting on the engine. flite's sink runs queued calls while it is being
// destroyed, so a stop or say that arrives while flite is dropping its sink (for a stop, or for a
// failed write) has it destroy the sink twice. A line is therefore stopped once, only after it was
// heard, and the next is handed over only once the engine has settled.
class SpeechWorker : public QObject
{
    Q_OBJECT

public:
    explicit SpeechWorker(QString engine) : m_engineName(std::move(engine))
    {
        m_settle->setSingleShot(true);
        connect(m_settle, &QTimer::timeout, this, [this] {
            m_busy = false;
            handOver();
        });
    }

    ~SpeechWorker() override
    {
        if (!m_tts || !m_busy)
            return;
        // flite's own thread crashes when its engine is destroyed mid-line.
        m_current = 0;
        m_next.reset();
        cutOffInFlight();
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(5), &loop, &QEventLoop::quit);
        const auto quitWhenSettled = [this, &loop] {
            if (!m_busy)
                loop.quit();
        };
        connect(m_tts, &QTextToSpeech::stateChanged, &loop, quitWhenSettled);
        connect(m_settle, &QTimer::timeout, &loop, quitWhenSettled);
        loop.exec();
    }

    void prepare()
    {
        if (m_tts)
            return;
        m_tts = new QTextToSpeech(m_engineName, this);
        // Setting the locale picks that language's default voice.
        if (const auto locale = SpeechEngine::speechLocale(QLocale::system(), m_tts->availableLocales()))
            m_tts->setLocale(*locale);
        connect(m_tts, &QTextToSpeech::stateChanged, this, &SpeechWorker::stateChanged);
        Q_EMIT engineReady(m_tts->engine());
    }

    void say(SpeechEngine::Utterance utterance, const QString &text, double volume)
    {
        prepare();
        if (m_current)
            Q_EMIT cutOff(std::exchange(m_current, 0));
        m_next.reset();
        // Both engines stay silent for an empty text, and flite then reports Speaking for ever.
        if (text.trimmed().isEmpty()) {
            if (m_busy)
                cutOffInFlight();
            Q_EMIT started(utterance);
            Q_EMIT ended(utterance);
            return;
        }
        m_current = utterance;
        m_next = Line{utterance, text, volume};
        if (m_busy)
            cutOffInFlight();
        else
            handOver();
    }

    void stop(SpeechEngine::Utterance utterance)
    {
        if (!utterance || utterance != m_current)
            return;
        m_current = 0;
        m_next.reset();
        if (m_busy && m_inFlight == utterance)
            cutOffInFlight();
    }

    // Both engines take the volume when a line starts: one already heard keeps its own.
    void setVolume(SpeechEngine::Utterance utterance, double volume)
    {
        if (utterance && m_next && m_next->utterance == utterance)
            m_next->volume = volume;
    }

Q_SIGNALS:
    void started(SpeechEngine::Utterance utterance);
    void ended(SpeechEngine::Utterance utterance);
    void cutOff(SpeechEngine::Utterance utterance);
    void engineReady(const QString &engine);

private:
    static constexpr std::chrono::milliseconds settleBound{300};

    struct Line
    {
        SpeechEngine::Utterance utterance;
        QString text;
        double volume;
    };

    void cutOffInFlight()
    {
        using namespace std::chrono_literals;
        if (!m_heard) {
            // Stopped once the engine has taken the line up; bounded in case it never reports it.
            m_cutOffWanted = true;
            if (!m_settle->isActive())
                m_settle->start(3s);
            return;
        }
        if (std::exchange(m_stopAsked, true))
            return;
        m_tts->stop();
        m_settle->start(settleBound);
    }

    void handOver()
    {
        if (!m_next)
            return;
        m_settle->stop();
        m_busy = true;
        m_heard = false;
        m_cutOffWanted = false;
        m_stopAsked = false;
        m_inFlight = m_next->utterance;
        const QString text = std::move(m_next->text);
        // The engine's volume is one for every speaker: each line brings its speaker's.
        m_tts->setVolume(m_next->volume);
        m_next.reset();
        m_tts->say(text);
    }

    void lineEnded()
    {
        m_busy = false;
        m_settle->stop();
        if (m_inFlight == m_current)
            Q_EMIT ended(std::exchange(m_current, 0));
        handOver();
    }

    void stateChanged(QTextToSpeech::State state)
    {
        if (!m_busy)
            return;
        switch (state) {
        case QTextToSpeech::Speaking:
            if (std::exchange(m_heard, true))
                break;
            if (m_cutOffWanted)
                cutOffInFlight();
            else if (m_inFlight == m_current)
                Q_EMIT started(m_current);
            break;
        case QTextToSpeech::Ready:
            // A Ready before the line was heard is the end of an earlier one.
            if (m_heard)
                lineEnded();
            break;
        case QTextToSpeech::Error:
            // The line has failed, but the engine is still dropping its sink: it reports Ready
            // once done (or the bound passes), and only then is the next line handed over.
            if (m_inFlight == m_current)
                Q_EMIT ended(std::exchange(m_current, 0));
            m_heard = true;
            m_stopAsked = true;
            m_settle->start(settleBound);
            break;
        case QTextToSpeech::Paused:
            break;
        }
    }

    QString m_engineName;
    QTextToSpeech *m_tts = nullptr;
    QTimer *m_settle = new QTimer(this); // a child, so it moves to the engine thread too
    // The line whose reports are wanted, and the one waiting to be handed over.
    SpeechEngine::Utterance m_current = 0;
    std::optional<Line> m_next;
    // The line the engine was last given, until its end is seen.
    SpeechEngine::Utterance m_inFlight = 0;
    bool m_busy = false;
    bool m_heard = false;
    // Cut off before the engine took it up: stopped as soon as it does.
    bool m_cutOffWanted = false;
    bool m_stopAsked = false;
};

namespace {

QString availableEngine(const QString &wanted)
{
    const QStringList available = QTextToSpeech::availableEngines();
    if (available.contains(wanted))
        return wanted;
    return available.contains(u"flite"_s) ? u"flite"_s : available.value(0);
}

} // namespace

SpeechEngine::SpeechEngine(const QString &engine, QObject *parent)
    : QObject(parent), m_thread(new QThread), m_worker(new SpeechWorker(availableEngine(engine)))
{
    // Queued both ways, so reports never arrive from inside a call, whichever thread the engine is on.
    connect(m_worker, &SpeechWorker::started, this, &SpeechEngine::started, Qt::QueuedConnection);
    connect(m_worker, &SpeechWorker::ended, this, &SpeechEngine::ended, Qt::QueuedConnection);
    connect(m_worker, &SpeechWorker::cutOff, this, &SpeechEngine::cutOff, Qt::QueuedConnection);
    connect(m_worker, &SpeechWorker::engineReady, this, &SpeechEngine::engineReady, Qt::QueuedConnection);
    // flite is made in about 20 ms but loses its reports, and crashes, away from the main thread;
    // speech-dispatcher takes seconds to make and is safe on a thread of its own.
    if (availableEngine(engine) == u"flite"_s)
        return;
    m_thread->setObjectName(u"speech"_s);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

SpeechEngine::~SpeechEngine()
{
    disconnect(m_worker, nullptr, this, nullptr);
    if (!m_thread->isRunning()) {
        delete m_worker;
        delete m_thread;
        return;
    }
    SpeechWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] {
        delete worker;
        QThread::currentThread()->quit();
    });
    // An engine stuck without a sound server must not hold up the exit: it is left to the end of
    // the process.
    using namespace std::chrono_literals;
    if (m_thread->wait(QDeadlineTimer(3s)))
        delete m_thread;
}

std::optional<QLocale> SpeechEngine::speechLocale(const QLocale &system, const QList<QLocale> &available)
{
    const auto first = [&](auto matches) -> std::optional<QLocale> {
        const auto found = std::find_if(available.cbegin(), available.cend(), matches);
        return found == available.cend() ? std::nullopt : std::optional(*found);
    };
    const auto language = [](QLocale::Language wanted) {
        return [wanted](const QLocale &locale) { return locale.language() == wanted; };
    };
    if (available.contains(system))
        return system;
    if (const auto sameLanguage = first(language(system.language())))
        return sameLanguage;
    const QLocale americanEnglish(QLocale::English, QLocale::UnitedStates);
    if (available.contains(americanEnglish))
        return americanEnglish;
    return first(language(QLocale::English));
}

QString SpeechEngine::chosenEngine()
{
    const QString setting =
        qEnvironmentVariable("QUILLET_SPEECH_ENGINE", QString::fromUtf8(QUILLET_DEFAULT_SPEECH_ENGINE));
    if (setting == u"speechd"_s || setting == u"flite"_s)
        return setting;
    // Starting a speech-dispatcher costs seconds and can hang without a sound server, so it is used
    // only where one is already running.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool running =
        qEnvironmentVariableIsSet("SPEECHD_ADDRESS") ||
        (!runtime.isEmpty() && QFileInfo::exists(runtime + u"/speech-dispatcher/speechd.sock"_s));
    return running ? u"speechd"_s : u"flite"_s;
}

void SpeechEngine::settleAudio()
{
    using namespace std::chrono_literals;
    QEventLoop loop;
    QTimer::singleShot(250ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void SpeechEngine::say(Utterance utterance, const QString &text, double volume)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, utterance, text, volume] { worker->say(utterance, text, volume); },
        Qt::QueuedConnection);
}

void SpeechEngine::setVolume(Utterance utterance, double volume)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, utterance, volume] { worker->setVolume(utterance, volume); },
        Qt::QueuedConnection);
}

void SpeechEngine::stop(Utterance utterance)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, utterance] { worker->stop(utterance); }, Qt::QueuedConnection);
}

void SpeechEngine::prepare()
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->prepare(); }, Qt::QueuedConnection);
}

#include "SpeechEngine.moc"
