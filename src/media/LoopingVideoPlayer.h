#pragma once

#include <QAudioOutput>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <stop_token>

class ImageLoader;

// The player behind LoopingVideoView: one address looped without a gap, always muted, playing
// while shown and paused while hidden. A video that fails to load just shows nothing.
class LoopingVideoPlayer : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    // Made by QML: fetches through the image client the root provided to its engine.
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

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void urlChanged();
    void shownChanged();
    void videoOutputChanged();

private:
    void play();
    QCoro::Task<> load(QUrl url, std::stop_token stop);

    QPointer<ImageLoader> m_loader;
    // Declared before the player so that it goes first: its pipeline reads them on its own threads.
    QAudioOutput m_audio;
    std::unique_ptr<QBuffer> m_video; // the bytes the player loops over
    QMediaPlayer m_player;
    std::stop_source m_loading;
    QUrl m_loopedUrl; // the address the player was last given; empty until first shown
    QUrl m_url;
    bool m_shown = false;
    bool m_complete = true; // false only while QML sets the initial properties
};
