#pragma once

#include "SpeechEngine.h"
#include "Synthesiser.h"

#include <QPointer>
#include <QTimer>
#include <chrono>

// A speaker on the process's speech engine. Every wait on the engine is bounded: a line that has not
// started within `startBound`, or has not ended within `durationBound` of starting, is stopped and
// reported finished, so nothing waits for ever on an engine that hangs without a sound server.
class TextToSpeechSynthesiser final : public Synthesiser
{
    Q_OBJECT

public:
    struct Bounds
    {
        std::chrono::milliseconds startBound{10'000};
        std::chrono::milliseconds durationBase{10'000};
        std::chrono::milliseconds durationPerCharacter{
            250}; // four characters a second, slower than any voice
    };

    explicit TextToSpeechSynthesiser(SpeechEngine &engine, QObject *parent = nullptr)
        : TextToSpeechSynthesiser(engine, Bounds(), parent)
    {}
    TextToSpeechSynthesiser(SpeechEngine &engine, Bounds bounds, QObject *parent = nullptr);
    ~TextToSpeechSynthesiser() override;

    Utterance say(const QString &text) override;
    void stop() override;
    void setVolume(double volume) override;

private:
    void engineStarted(Utterance utterance);
    void engineEnded(Utterance utterance);
    void engineCutOff(Utterance utterance);
    void overdue();
    void reportLater(void (Synthesiser::*report)(Utterance), Utterance utterance);

    QPointer<SpeechEngine> m_engine;
    Bounds m_bounds;
    QTimer m_watchdog;
    Utterance m_current = 0;
    qsizetype m_length = 0;
    double m_volume = 1.0;
};
