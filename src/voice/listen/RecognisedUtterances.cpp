/*
 * Recognises speech from a list of recordings or from a microphone, with the decoding on a thread
 * of its own. next() numbers each request and posts the work to RecogniserWorker, whose replies
 * come back queued to answer(). Only a reply whose number equals m_open is passed on; a newer
 * request or an earlier reply makes the others stale. The worker's state is used on its own thread
 * only, through those posted calls.
 */
#include "RecognisedUtterances.h"

#include "WavReader.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QThread>
#include <optional>

using namespace Qt::StringLiterals;

// Owns the recogniser on the decoding thread. Requests are numbered by the object; a microphone
// utterance is fed in chunks until the recogniser hears its end.
class RecogniserWorker : public QObject
{
    Q_OBJECT

public:
    using Expect = UtteranceSource::Expect;

    explicit RecogniserWorker(SpeechRecogniser::Models models) : m_models(std::move(models)) {}

    // Does its work once. A stored error is not retried: each later request gets the same message
    // from prepare().
    void load()
    {
        if (m_recogniser || !m_loadError.isEmpty())
            return;
        auto recogniser = SpeechRecogniser::create(m_models);
        if (recogniser)
            m_recogniser = std::move(recogniser).value();
        else
            m_loadError = recogniser.error().description();
    }

    void recording(quint64 request, const QString &path, Expect expect, const QStringList &phrases)
    {
        if (const auto problem = prepare(expect, phrases))
            return Q_EMIT answered(request, false, *problem);
        const auto samples = WavReader::read(path);
        if (!samples)
            return Q_EMIT answered(request, false, samples.error().description());
        report(request, m_recogniser->recognise(samples.value()));
    }

    void begin(quint64 request, Expect expect, const QStringList &phrases)
    {
        // Cleared first, so that if prepare() fails, chunks already queued for this request are
        // ignored by feed(). The leftover byte goes too, as it belongs to another stream.
        m_listening = 0;
        m_leftover.clear();
        if (const auto problem = prepare(expect, phrases))
            return Q_EMIT answered(request, false, *problem);
        m_recogniser->begin();
        m_listening = request;
    }

    void feed(quint64 request, const QByteArray &pcm)
    {
        // Chunks may still be queued after their utterance has ended; 0 means that no utterance is
        // being fed.
        if (request != m_listening)
            return;
        // Chunks need not end on a whole sample.
        const QByteArray bytes = m_leftover + pcm;
        // A sample is two bytes. A chunk of 5 bytes gives 2 samples and leaves 1 byte, which goes
        // in front of the next chunk.
        const qsizetype whole = bytes.size() / 2 * 2;
        m_leftover = bytes.sliced(whole);
        const std::span<const qint16> samples(reinterpret_cast<const qint16 *>(bytes.constData()),
                                              size_t(whole / 2));
        if (m_recogniser->feed(samples) != SpeechRecogniser::Progress::Ended)
            return;
        m_listening = 0;
        report(request, m_recogniser->finish());
    }

Q_SIGNALS:
    // `heard` false: `text` says why nothing was heard.
    void answered(quint64 request, bool heard, const QString &text);

private:
    // Returns nothing when the recogniser is ready, else the message to report. It sets the mode
    // anew for each request: free dictation for an answer, a grammar of the phrases for a command.
    std::optional<QString> prepare(Expect expect, const QStringList &phrases)
    {
        load();
        if (!m_recogniser)
            return m_loadError;
        if (expect == Expect::Answer) {
            m_recogniser->expectDictation();
            return std::nullopt;
        }
        const auto grammar = m_recogniser->expectCommands(phrases);
        if (!grammar)
            return grammar.error().description();
        return std::nullopt;
    }

    void report(quint64 request, const Result<SpeechRecogniser::Heard> &heard)
    {
        if (heard)
            Q_EMIT answered(request, true, heard->text);
        else
            Q_EMIT answered(request, false, heard.error().description());
    }

    SpeechRecogniser::Models m_models;
    std::unique_ptr<SpeechRecogniser> m_recogniser;
    QString m_loadError;
    quint64 m_listening = 0;
    QByteArray m_leftover;
};

// The worker has no parent, since Qt cannot move an object with a parent to another thread. It is
// deleted through the thread's finished signal instead.
RecognisedUtterances::RecognisedUtterances(const SpeechRecogniser::Models &models, QObject *parent)
    : UtteranceSource(parent), m_thread(new QThread(this)), m_worker(new RecogniserWorker(models))
{
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &RecogniserWorker::answered, this, &RecognisedUtterances::answer);
    m_thread->start();
    // The models load while the caller gets ready to ask.
    QMetaObject::invokeMethod(m_worker, &RecogniserWorker::load);
}

RecognisedUtterances::RecognisedUtterances(const QAudioDevice &microphone,
                                           const SpeechRecogniser::Models &models, QObject *parent)
    : RecognisedUtterances(models, parent)
{
    m_fromMicrophone = true;
    m_microphone = microphone;
}

RecognisedUtterances::RecognisedUtterances(const QStringList &recordings,
                                           const SpeechRecogniser::Models &models, QObject *parent)
    : RecognisedUtterances(models, parent)
{
    m_recordings = recordings;
}

// The microphone goes first, so no more chunks are posted. wait() blocks until the decoding under
// way is done, because a QThread must not be destroyed while it runs.
RecognisedUtterances::~RecognisedUtterances()
{
    stopListening();
    m_thread->quit();
    m_thread->wait();
}

void RecognisedUtterances::next(Expect expect, const QStringList &commandPhrases)
{
    const quint64 request = ++m_request;
    m_open = request;
    // A request still under way is replaced: its number is no longer open, and its microphone is
    // closed before another opens.
    stopListening();
    if (!m_fromMicrophone) {
        if (m_nextRecording >= m_recordings.size()) {
            // Queued, so `ended` comes after next() has returned; it is dropped if another request
            // was made meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, request] {
                    if (request != m_open)
                        return;
                    m_open = 0;
                    Q_EMIT ended();
                },
                Qt::QueuedConnection);
            return;
        }
        // The index moves on before the file is read, so a recording that fails is not tried
        // again.
        const QString path = m_recordings.at(m_nextRecording++);
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, request, path, expect, commandPhrases] {
            worker->recording(request, path, expect, commandPhrases);
        });
        return;
    }
    listen(request, expect, commandPhrases);
}

void RecognisedUtterances::listen(quint64 request, Expect expect, const QStringList &commandPhrases)
{
    if (m_microphone.isNull())
        return failLater(request, u"No microphone was found."_s);
    QAudioFormat format;
    format.setSampleRate(SpeechRecogniser::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!m_microphone.isFormatSupported(format))
        return failLater(request, u"The microphone %1 does not record 16 kHz mono sound."_s.arg(
                                      m_microphone.description()));

    // Posted before the microphone starts: calls posted to one object run in order, so begin()
    // comes before the first feed() of this request.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, request, expect, commandPhrases] {
        worker->begin(request, expect, commandPhrases);
    });
    m_source = new QAudioSource(m_microphone, format, this);
    QIODevice *sound = m_source->start();
    if (!sound || m_source->error() != QAudio::NoError)
        return failLater(request,
                         u"The microphone %1 could not be opened."_s.arg(m_microphone.description()));
    connect(sound, &QIODevice::readyRead, this, [this, sound, request] {
        const QByteArray pcm = sound->readAll();
        if (request == m_open && !pcm.isEmpty())
            QMetaObject::invokeMethod(m_worker,
                                      [worker = m_worker, request, pcm] { worker->feed(request, pcm); });
    });
    // The failure is queued because answer() deletes the audio source, which must not happen while
    // that source is emitting this signal.
    connect(m_source, &QAudioSource::stateChanged, this, [this, request](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
            failLater(request, u"The microphone %1 stopped working."_s.arg(m_microphone.description()));
    });
}

void RecognisedUtterances::stopListening()
{
    // The member is cleared first, so a handler that runs during the deletion finds no source.
    QAudioSource *source = std::exchange(m_source, nullptr);
    if (!source)
        return;
    source->disconnect(this);
    // Deleted at once, never later: Qt 6.4's PulseAudio source runs the event loop in its
    // destructor, which would hand it a pending deferred delete and delete it a second time.
    delete source;
}

void RecognisedUtterances::answer(quint64 request, bool heard, const QString &text)
{
    if (request != m_open)
        return;
    // Closed before the signal is emitted, so a slot may call next() at once without its new
    // request being undone here. The microphone is closed by then as well.
    m_open = 0;
    stopListening();
    // The parameter hides the signal of the same name, hence `this->`.
    if (heard)
        Q_EMIT this->heard(text);
    else
        Q_EMIT failed(text);
}

// Lets next() return before the failure arrives, and goes through answer() so that a failure of a
// replaced request is dropped.
void RecognisedUtterances::failLater(quint64 request, const QString &message)
{
    QMetaObject::invokeMethod(
        this, [this, request, message] { answer(request, false, message); }, Qt::QueuedConnection);
}

#include "RecognisedUtterances.moc"
