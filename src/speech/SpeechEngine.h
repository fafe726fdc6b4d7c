#pragma once

#include "Synthesiser.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <atomic>
#include <optional>

class QThread;
class SpeechWorker;

// The process's one text-to-speech engine, owned by the composition root and made on the first
// line. Making a speech-dispatcher engine takes seconds and, without a sound server, can block for
// much longer, so it lives on a thread of its own and the UI thread never waits on it; flite (made
// in about 20 ms) only works on the main thread. Calls and reports are queued events either way.
// Every speaker of the process shares the engine; a line from one cuts off another's.
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    using Utterance = Synthesiser::Utterance;

    // `engine` as QTextToSpeech names it ("speechd", "flite").
    explicit SpeechEngine(const QString &engine = chosenEngine(), QObject *parent = nullptr);
    ~SpeechEngine() override;

    // QUILLET_SPEECH_ENGINE (environment, else the build setting): "speechd", "flite", or "auto" for
    // speech-dispatcher where the desktop already runs it and flite otherwise.
    static QString chosenEngine();

    // The language to speak in: the system's, else English when the system's language has no
    // voice; nothing when neither has one (the engine's own default stays).
    static std::optional<QLocale> speechLocale(const QLocale &system, const QList<QLocale> &available);

    // Ids are unique across every speaker of this engine.
    Utterance nextUtterance() { return ++m_lastUtterance; }

    // Cuts off the line in progress (reported as cutOff) and speaks this one, at `volume` (0 to 1).
    void say(Utterance utterance, const QString &text, double volume = 1.0);
    // Cuts off `utterance` if it is still the line in progress; no report follows.
    void stop(Utterance utterance);
    // Changes the volume of `utterance` if the engine has not started it yet.
    void setVolume(Utterance utterance, double volume);
    // Makes the engine now, ahead of the first line.
    void prepare();

    // For the end of the process, once every engine is gone and before the application object
    // goes: Qt Multimedia's sound server thread is still reading the server's replies about the
    // engine's closed sound stream, and its exit handler, stopping that thread in the middle of
    // one, aborts the process inside PulseAudio now and then. Runs the event loop a moment.
    static void settleAudio();

Q_SIGNALS:
    void started(SpeechEngine::Utterance utterance);
    // Spoken to its end, or failed in the engine.
    void ended(SpeechEngine::Utterance utterance);
    void cutOff(SpeechEngine::Utterance utterance);
    // The engine was made (name as QTextToSpeech reports it; empty when none could be made).
    void engineReady(const QString &engine);

private:
    QThread *m_thread;
    SpeechWorker *m_worker;
    std::atomic<Utterance> m_lastUtterance = 0;
};
