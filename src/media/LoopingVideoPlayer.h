#pragma once

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The player behind LoopingVideoView: one address looped without a gap, always muted, playing
// while shown and paused while hidden. A video that fails to load just shows nothing.
class LoopingVideoPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    explicit LoopingVideoPlayer(QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    QObject *videoOutput() const { return m_player.videoOutput(); }
    void setVideoOutput(QObject *output);

    const QMediaPlayer &player() const { return m_player; }
    const QAudioOutput &audioOutput() const { return m_audio; }

Q_SIGNALS:
    void urlChanged();
    void shownChanged();
    void videoOutputChanged();

private:
    void play();

    QMediaPlayer m_player;
    QAudioOutput m_audio;
    QUrl m_loopedUrl; // the address the player was last given; empty until first shown
    QUrl m_url;
    bool m_shown = false;
};
