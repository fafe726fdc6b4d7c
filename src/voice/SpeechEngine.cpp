#include "SpeechEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>
#include <chrono>

using namespace Qt::StringLiterals;

// Lives on the engine's thread and owns the QTextToSpeech there.
class SpeechWorker : public QObject
{
    Q_OBJECT

public:
    explicit SpeechWorker(QString engine) : m_engineName(std::move(engine)) {}

    void prepare()
    {
        if (m_tts)
            return;
        QString name = m_engineName;
        const QStringList available = QTextToSpeech::availableEngines();
        if (!available.contains(name))
            name = available.contains(u"flite"_s) ? u"flite"_s : available.value(0);
        m_tts = new QTextToSpeech(name, this);
        m_tts->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        connect(m_tts, &QTextToSpeech::stateChanged, this, &SpeechWorker::stateChanged);
        Q_EMIT engineReady(m_tts->engine());
    }

    void say(SpeechEngine::Utterance utterance, const QString &text)
    {
        prepare();
        if (m_current)
            Q_EMIT cutOff(std::exchange(m_current, 0));
        // flite would finish the old line before it starts the new one.
        m_tts->stop();
        // Both engines stay silent for an empty text, and flite then reports Speaking forever.
        if (text.trimmed().isEmpty()) {
            Q_EMIT started(utterance);
            Q_EMIT ended(utterance);
            return;
        }
        m_current = utterance;
        m_heard = false;
        m_tts->say(text);
    }

    void stop(SpeechEngine::Utterance utterance)
    {
        if (!m_tts || utterance != m_current)
            return;
        m_current = 0;
        m_tts->stop();
    }

Q_SIGNALS:
    void started(SpeechEngine::Utterance utterance);
    void ended(SpeechEngine::Utterance utterance);
    void cutOff(SpeechEngine::Utterance utterance);
    void engineReady(const QString &engine);

private:
    void stateChanged(QTextToSpeech::State state)
    {
        if (!m_current)
            return;
        switch (state) {
        case QTextToSpeech::Speaking:
            if (!std::exchange(m_heard, true))
                Q_EMIT started(m_current);
            break;
        case QTextToSpeech::Ready:
            // A Ready before this line was heard belongs to the line it replaced.
            if (m_heard)
                Q_EMIT ended(std::exchange(m_current, 0));
            break;
        case QTextToSpeech::Error:
            Q_EMIT ended(std::exchange(m_current, 0));
            break;
        case QTextToSpeech::Paused:
            break;
        }
    }

    QString m_engineName;
    QTextToSpeech *m_tts = nullptr;
    SpeechEngine::Utterance m_current = 0;
    bool m_heard = false;
};

SpeechEngine::SpeechEngine(const QString &engine, QObject *parent)
    : QObject(parent), m_thread(new QThread), m_worker(new SpeechWorker(engine))
{
    m_thread->setObjectName(u"speech"_s);
    m_worker->moveToThread(m_thread);
    connect(m_worker, &SpeechWorker::started, this, &SpeechEngine::started);
    connect(m_worker, &SpeechWorker::ended, this, &SpeechEngine::ended);
    connect(m_worker, &SpeechWorker::cutOff, this, &SpeechEngine::cutOff);
    connect(m_worker, &SpeechWorker::engineReady, this, &SpeechEngine::engineReady);
    m_thread->start();
}

SpeechEngine::~SpeechEngine()
{
    disconnect(m_worker, nullptr, this, nullptr);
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

SpeechEngine &SpeechEngine::shared()
{
    static SpeechEngine *engine = nullptr;
    if (!engine) {
        engine = new SpeechEngine;
        // Ended while the application still runs, before static destructors.
        qAddPostRoutine([] { delete std::exchange(engine, nullptr); });
    }
    return *engine;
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

void SpeechEngine::say(Utterance utterance, const QString &text)
{
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, utterance, text] { worker->say(utterance, text); });
}

void SpeechEngine::stop(Utterance utterance)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, utterance] { worker->stop(utterance); });
}

void SpeechEngine::prepare()
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->prepare(); });
}

#include "SpeechEngine.moc"
