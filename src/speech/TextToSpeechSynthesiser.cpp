/*
 * Speaks one line at a time through the shared engine and passes on the engine's reports as this
 * speaker's own. m_current holds the id of the line in progress, or 0 for none, and reports with
 * another id are dropped, which also filters out other speakers' lines. One watchdog timer bounds
 * first the start, then the duration.
 */
#include "TextToSpeechSynthesiser.h"

TextToSpeechSynthesiser::TextToSpeechSynthesiser(SpeechEngine &engine, Bounds bounds, QObject *parent)
    : Synthesiser(parent), m_engine(&engine), m_bounds(bounds)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &TextToSpeechSynthesiser::overdue);
    connect(&engine, &SpeechEngine::started, this, &TextToSpeechSynthesiser::engineStarted);
    connect(&engine, &SpeechEngine::ended, this, &TextToSpeechSynthesiser::engineEnded);
    connect(&engine, &SpeechEngine::cutOff, this, &TextToSpeechSynthesiser::engineCutOff);
}

TextToSpeechSynthesiser::~TextToSpeechSynthesiser()
{
    if (m_current && m_engine)
        m_engine->stop(m_current);
}

Synthesiser::Utterance TextToSpeechSynthesiser::say(const QString &text)
{
    stop();
    // With the engine gone no line starts, and the 0 returned gets no report.
    if (!m_engine)
        return 0;
    m_current = m_engine->nextUtterance();
    m_length = text.size();
    m_watchdog.start(m_bounds.startBound);
    m_engine->say(m_current, text, m_volume);
    return m_current;
}

void TextToSpeechSynthesiser::setVolume(double volume)
{
    m_volume = volume;
    if (m_current && m_engine)
        m_engine->setVolume(m_current, m_volume);
}

void TextToSpeechSynthesiser::stop()
{
    if (!m_current)
        return;
    if (m_engine)
        m_engine->stop(m_current);
    m_watchdog.stop();
    // The engine doesn't report a line stopped by its id, so the cancellation is made here, queued
    // to arrive after stop or say returns.
    reportLater(&Synthesiser::cancelled, std::exchange(m_current, 0));
}

void TextToSpeechSynthesiser::engineStarted(Utterance utterance)
{
    if (utterance != m_current)
        return;
    // Replaces the start bound: with the default bounds, 40 characters get 10 s + 40 × 250 ms = 20
    // s.
    m_watchdog.start(m_bounds.durationBase + m_bounds.durationPerCharacter * m_length);
    Q_EMIT started(utterance);
}

void TextToSpeechSynthesiser::engineEnded(Utterance utterance)
{
    if (utterance != m_current)
        return;
    // Cleared before the signal, so a slot can call say without its new line being wiped.
    m_current = 0;
    m_watchdog.stop();
    Q_EMIT finished(utterance);
}

void TextToSpeechSynthesiser::engineCutOff(Utterance utterance)
{
    if (utterance != m_current)
        return;
    m_current = 0;
    m_watchdog.stop();
    Q_EMIT cancelled(utterance);
}

void TextToSpeechSynthesiser::overdue()
{
    const Utterance utterance = std::exchange(m_current, 0);
    if (m_engine)
        m_engine->stop(utterance);
    // Finished, not cancelled: whoever waits for the end of the line moves on.
    Q_EMIT finished(utterance);
}

void TextToSpeechSynthesiser::reportLater(void (Synthesiser::*report)(Utterance), Utterance utterance)
{
    QMetaObject::invokeMethod(
        this, [this, report, utterance] { (this->*report)(utterance); }, Qt::QueuedConnection);
}
