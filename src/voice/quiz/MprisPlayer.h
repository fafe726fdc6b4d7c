#pragma once

#include "NowPlaying.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The voice quiz as a desktop media player (MPRIS 2.2): media keys, headset buttons and the
// desktop's media controls send its commands, and it shows the now-playing card. It is on the bus
// only while something plays or is paused, so the desktop shows no idle player. The generated
// adaptors read and write the properties and call the methods below; a command its Can property
// refuses does nothing. A missing bus or a taken name leaves it unregistered and silent.
class MprisPlayer : public QObject
{
    Q_OBJECT
    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ no CONSTANT)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ no CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none CONSTANT)
    // org.mpris.MediaPlayer2.Player
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Rate READ one WRITE setRate)
    Q_PROPERTY(double MinimumRate READ one CONSTANT)
    Q_PROPERTY(double MaximumRate READ one CONSTANT)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position CONSTANT)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ hasCard)
    Q_PROPERTY(bool CanPlay READ hasCard)
    Q_PROPERTY(bool CanPause READ hasCard)
    Q_PROPERTY(bool CanSeek READ no CONSTANT)
    Q_PROPERTY(bool CanControl READ yes CONSTANT)

public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.quillet");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    // Track ids live in the app's own path namespace: MPRIS reserves /org/mpris for itself.
    static inline const QString trackIdBase = QStringLiteral("/com/vantrel/quillet/card/");

    explicit MprisPlayer(QDBusConnection bus, QObject *parent = nullptr);
    ~MprisPlayer() override;

    // Holds the player's name and object.
    bool registered() const { return m_registered; }

    // Sends PropertiesChanged for what changed. The first present value claims the player's name,
    // absent releases it once the desktop has been told that nothing plays.
    void setNowPlaying(const std::optional<NowPlaying> &nowPlaying);
    // Whether Raise brings a window forward (the app has one, `quillet voice` has none).
    void setCanRaise(bool canRaise);

    QString playbackStatus() const;
    QVariantMap metadata() const;
    bool canRaise() const { return m_canRaise; }
    bool canGoNext() const { return m_nowPlaying && m_nowPlaying->canGoNext; }
    // Play, pause and previous (the card again) act on the current card.
    bool hasCard() const { return m_nowPlaying.has_value(); }
    double volume() const { return m_volume; }
    // Clamped to 0.0 to 1.0, as MPRIS asks of a player that cannot amplify.
    void setVolume(double volume);
    // An object path of its own for each card.
    static QDBusObjectPath trackId(const QString &card);

    // Called by the adaptors.
    void Raise();
    void Quit() {}
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop() { Q_EMIT stopRequested(); }
    void Play();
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
    void raiseRequested();
    void volumeChanged(double volume);
    void Seeked(qlonglong position);

private:
    static bool yes() { return true; }
    static bool no() { return false; }
    static double one() { return 1.0; }
    // The one rate there is: MinimumRate and MaximumRate are 1.0 too.
    static void setRate(double) {}
    static qlonglong position() { return 0; }
    static QStringList none() { return {}; }
    static QString identity();
    static QString desktopEntry();
    QVariantMap playerState() const;
    QVariantMap applicationState() const;
    // Makes a change and announces every property it changed; QtDBus does not do it itself.
    template<typename Change> void announced(Change change);
    void announce(const QString &interface, const QVariantMap &before, const QVariantMap &after);
    void claim();
    void release();

    QDBusConnection m_bus;
    bool m_registered = false;
    bool m_canRaise = false;
    double m_volume = 1.0;
    std::optional<NowPlaying> m_nowPlaying;
};
