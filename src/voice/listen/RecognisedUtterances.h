#pragma once

#include "SpeechRecogniser.h"
#include "UtteranceSource.h"

#include <QAudioDevice>
#include <QPointer>
#include <QStringList>

class QAudioSource;
class QIODevice;
class QThread;
class RecogniserWorker;

// Utterances heard by the offline recogniser, from a microphone or from recordings. Commands are
// heard against the grammar of the phrases given with each request, answers with the general
// model. The models load and the sound is decoded on a thread of the object's own; every report
// comes on the object's thread.
class RecognisedUtterances : public UtteranceSource
{
    Q_OBJECT

public:
    // Listens to `microphone` (QMediaDevices::defaultAudioInput() for the user's default), one
    // utterance per request, ended by the silence after it. A null device fails every request.
    explicit RecognisedUtterances(
        const QAudioDevice &microphone,
        const SpeechRecogniser::Models &models = SpeechRecogniser::Models::installed(),
        QObject *parent = nullptr);
    // Hears one utterance from each WAV file in turn, then reports ended.
    explicit RecognisedUtterances(
        const QStringList &recordings,
        const SpeechRecogniser::Models &models = SpeechRecogniser::Models::installed(),
        QObject *parent = nullptr);
    ~RecognisedUtterances() override;

    // A request still unanswered is dropped: only the newest one is answered.
    void next(Expect expect, const QStringList &commandPhrases) override;

private:
    RecognisedUtterances(const SpeechRecogniser::Models &models, QObject *parent);
    void listen(quint64 request, Expect expect, const QStringList &commandPhrases);
    void stopListening();
    void answer(quint64 request, bool heard, const QString &text);
    void failLater(quint64 request, const QString &message);

    QThread *m_thread;
    RecogniserWorker *m_worker;
    bool m_fromMicrophone = false;
    QAudioDevice m_microphone;
    QStringList m_recordings;
    qsizetype m_nextRecording = 0;
    quint64 m_request = 0;
    // The request still to be answered (0: none).
    quint64 m_open = 0;
    QPointer<QAudioSource> m_source;
};
