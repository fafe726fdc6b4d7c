/*
 * Loads a video into memory and loops it muted while shown. Changes of address and visibility both
 * lead to play(), which either resumes the current video or drops it and starts a load; the load
 * starts playback itself when it finishes. An address set while hidden is only remembered, and
 * fetched once the player is shown.
 */
#include "LoopingVideoPlayer.h"

#include "ImageLoader.h"
#include "RootInstance.h"

#include <QQmlEngine>

LoopingVideoPlayer::LoopingVideoPlayer(QObject *parent) : QObject(parent)
{
    m_player.setLoops(QMediaPlayer::Infinite);
    m_player.setAudioOutput(&m_audio);
}

LoopingVideoPlayer::LoopingVideoPlayer(ImageLoader &loader, QObject *parent) : LoopingVideoPlayer(parent)
{
    m_loader = &loader;
}

LoopingVideoPlayer::~LoopingVideoPlayer()
{
    m_loading.request_stop();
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

void LoopingVideoPlayer::classBegin()
{
    // QML assigns the initial properties between this call and componentComplete(); play() does
    // nothing meanwhile, since the loader hasn't been looked up yet.
    m_complete = false;
}

void LoopingVideoPlayer::componentComplete()
{
    if (!m_loader)
        m_loader = RootInstance::of<ImageLoader>(qmlEngine(this));
    m_complete = true;
    if (m_shown)
        play();
}

// Shown again with the same address, the player resumes where it paused.
void LoopingVideoPlayer::play()
{
    if (!m_complete)
        return;
    m_audio.setMuted(true);
    if (m_url == m_loopedUrl) {
        // No buffer means the load is still running, and will start playback itself, or has
        // failed; a failed address isn't fetched again until another one has been played.
        if (m_video)
            m_player.play();
        return;
    }
    m_loopedUrl = m_url;
    m_loading.request_stop();
    // A stopped source stays stopped, so the next load needs a fresh one.
    m_loading = std::stop_source();
    // The player must let go of the buffer before it is destroyed on the next line.
    m_player.setSource(QUrl());
    m_video.reset();
    if (!m_url.isEmpty() && m_loader)
        load(m_url, m_loading.get_token());
}

// GStreamer's loop seeks back to the start, which fails for a WebM streamed over HTTP once the
// download has ended: played from memory, every container loops seamlessly and only once fetched.
QCoro::Task<> LoopingVideoPlayer::load(QUrl url, std::stop_token stop)
{
    QPointer<LoopingVideoPlayer> self(this);
    const Result<QByteArray> bytes = co_await m_loader->data(url, stop);
    // The player may have been destroyed or given another address during the wait, so this comes
    // before any member is touched.
    if (!self || stop.stop_requested() || !bytes)
        co_return;
    m_video = std::make_unique<QBuffer>();
    m_video->setData(bytes.value());
    m_video->open(QIODevice::ReadOnly);
    m_player.setSourceDevice(m_video.get(), url);
    // If hidden during the load, the video stays ready and play() starts it at the next showing.
    if (m_shown)
        m_player.play();
}
