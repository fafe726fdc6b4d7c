#include "LoopingVideoPlayer.h"

LoopingVideoPlayer::LoopingVideoPlayer(QObject *parent) : QObject(parent)
{
    // GStreamer wraps an infinite loop without a gap or an EndOfMedia in between.
    m_player.setLoops(QMediaPlayer::Infinite);
    m_player.setAudioOutput(&m_audio);
}

void LoopingVideoPlayer::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    if (m_shown)
        play();
}

void LoopingVideoPlayer::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    if (shown)
        play();
    else
        m_player.pause();
}

void LoopingVideoPlayer::setVideoOutput(QObject *output)
{
    if (output == m_player.videoOutput())
        return;
    m_player.setVideoOutput(output);
    Q_EMIT videoOutputChanged();
}

// Shown again with the same address, the player resumes where it paused.
void LoopingVideoPlayer::play()
{
    if (m_url != m_loopedUrl) {
        m_loopedUrl = m_url;
        m_player.setSource(m_url);
    }
    m_audio.setMuted(true);
    if (!m_url.isEmpty())
        m_player.play();
}
