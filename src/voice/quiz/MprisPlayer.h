#pragma once

#include "NowPlaying.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The voice quiz as a desktop media player (MPRIS 2): media keys, headset buttons and the desktop's
// media controls send its commands, and it shows the now-playing card. It is on the bus only while
// something plays or is paused, so the desktop shows no idle player. The generated adaptors read
// the properties and call the methods below. A missing bus or a taken name leaves it unregistered
// and silent.
class MprisPlayer : public QObject
{
    Q_OBJECT
    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ no CONSTANT)
    Q_PROPERTY(bool CanRaise READ no CONSTANT)
    Q_PROPERTY(bool HasTrackList READ no CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none CONSTANT)
    // org.mpris.MediaPlayer2.Player
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Rate READ one CONSTANT)
    Q_PROPERTY(double MinimumRate READ one CONSTANT)
    Q_PROPERTY(double MaximumRate READ one CONSTANT)
    Q_PROPERTY(double Volume READ one CONSTANT)
    Q_PROPERTY(qlonglong Position READ position CONSTANT)
    Q_PROPERTY(bool CanGoNext READ yes CONSTANT)
    Q_PROPERTY(bool CanGoPrevious READ yes CONSTANT)
    Q_PROPERTY(bool CanPlay READ yes CONSTANT)
    Q_PROPERTY(bool CanPause READ yes CONSTANT)
    Q_PROPERTY(bool CanSeek READ no CONSTANT)
    Q_PROPERTY(bool CanControl READ yes CONSTANT)

public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.quillet");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    // In the app's own path namespace: MPRIS reserves /org/mpris for itself.
    static inline const QString trackId = QStringLiteral("/com/vantrel/quillet/card");

    explicit MprisPlayer(QDBusConnection bus, QObject *parent = nullptr);
    ~MprisPlayer() override;

    // Holds the player's name and object.
    bool registered() const { return m_registered; }

    // Sends PropertiesChanged for what changed. The first present value claims the player's name,
    // absent releases it once the desktop has been told that nothing plays.
    void setNowPlaying(const std::optional<NowPlaying> &nowPlaying);

    QString playbackStatus() const;
    QVariantMap metadata() const;

    // Called by the adaptors.
    void Raise() {}
    void Quit() {}
    void Next() { Q_EMIT nextRequested(); }
    void Previous() { Q_EMIT previousRequested(); }
    void Pause() { Q_EMIT pauseRequested(); }
    void PlayPause() { Q_EMIT playPauseRequested(); }
    void Stop() { Q_EMIT stopRequested(); }
    void Play() { Q_EMIT playRequested(); }
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void playRequested();
    void pauseRequested();
    void playPauseRequested();
    void nextRequested();
    void previousRequested();
    void stopRequested();
    void Seeked(qlonglong position);

private:
    static bool yes() { return true; }
    static bool no() { return false; }
    static double one() { return 1.0; }
    static qlonglong position() { return 0; }
    static QStringList none() { return {}; }
    static QString identity();
    static QString desktopEntry();
    void claim();
    void release();

    QDBusConnection m_bus;
    bool m_registered = false;
    std::optional<NowPlaying> m_nowPlaying;
};
