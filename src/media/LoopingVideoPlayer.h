#pragma once

#include <QAudioOutput>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <stop_token>

class ImageLoader;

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
    // Fetches through the process's media client unless given another.
    explicit LoopingVideoPlayer(QObject *parent = nullptr);
    LoopingVideoPlayer(ImageLoader &loader, QObject *parent = nullptr);
    ~LoopingVideoPlayer() override;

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
    QCoro::Task<> load(QUrl url, std::stop_token stop);

    ImageLoader *m_loader;
    // Declared before the player so that it goes first: its pipeline reads them on its own threads.
    QAudioOutput m_audio;
    std::unique_ptr<QBuffer> m_video; // the bytes the player loops over
    QMediaPlayer m_player;
    std::stop_source m_loading;
    QUrl m_loopedUrl; // the address the player was last given; empty until first shown
    QUrl m_url;
    bool m_shown = false;
};
