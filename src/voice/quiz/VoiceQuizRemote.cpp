/*
 * Wires the media controls and the quiz together in both directions: commands and volume go into
 * the engine, and each change of what is playing goes back out.
 */
#include "VoiceQuizRemote.h"

#include "MprisPlayer.h"
#include "VoiceQuizEngine.h"

void connectRemote(VoiceQuizEngine &engine, MprisPlayer &remote)
{
    const auto command = [&](auto signal, void (VoiceQuizEngine::*work)()) {
        // Queued, so the command runs from the event loop after the remote's own emit has
        // returned.
        QObject::connect(&remote, signal, &engine, work, Qt::QueuedConnection);
    };
    command(&MprisPlayer::pauseRequested, &VoiceQuizEngine::pause);
    command(&MprisPlayer::playRequested, &VoiceQuizEngine::play);
    command(&MprisPlayer::playPauseRequested, &VoiceQuizEngine::togglePlayPause);
    command(&MprisPlayer::nextRequested, &VoiceQuizEngine::next);
    command(&MprisPlayer::previousRequested, &VoiceQuizEngine::previous);
    command(&MprisPlayer::stopRequested, &VoiceQuizEngine::stop);
    remote.setVolume(engine.volume());
    QObject::connect(&remote, &MprisPlayer::volumeChanged, &engine, &VoiceQuizEngine::setVolume);
    QObject::connect(&engine, &VoiceQuizEngine::nowPlayingChanged, &remote,
                     [&engine, &remote] { remote.setNowPlaying(engine.nowPlaying()); });
    // The signal reports only later changes, so the present state is handed over once here.
    remote.setNowPlaying(engine.nowPlaying());
}
