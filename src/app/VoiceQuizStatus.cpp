/*
 * Puts the quiz engine's now-playing entry into properties a window can bind to. Nothing is stored
 * here: each getter asks the engine afresh, and the engine's one change signal refreshes them all.
 */
#include "VoiceQuizStatus.h"

#include "RootInstance.h"
#include "VoiceQuizEngine.h"

VoiceQuizStatus::VoiceQuizStatus(VoiceQuizEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    connect(&m_engine, &VoiceQuizEngine::nowPlayingChanged, this, &VoiceQuizStatus::changed);
}

VoiceQuizStatus *VoiceQuizStatus::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<VoiceQuizStatus>(engine);
}

// Shown as the desktop's media controls show it: from its first card until it stops.
bool VoiceQuizStatus::active() const
{
    return m_engine.nowPlaying().has_value();
}

QString VoiceQuizStatus::deckName() const
{
    // The entry is an optional, empty while no quiz plays, so active() has to be asked before it
    // is read.
    return active() ? m_engine.nowPlaying()->artist : QString();
}

QString VoiceQuizStatus::card() const
{
    return active() ? m_engine.nowPlaying()->title : QString();
}

bool VoiceQuizStatus::paused() const
{
    return active() && !m_engine.nowPlaying()->playing;
}

void VoiceQuizStatus::stop()
{
    m_engine.stop();
}
