/*
 * Shows the current card on the session's D-Bus connection as a media player and turns calls from
 * the bus into Qt signals. setNowPlaying() decides when the player is on the bus, through claim()
 * and release(). State changes run inside announced(), which compares the properties before and
 * after and sends the differences. The playback commands only emit signals; what the bus shows
 * stays as it is until setNowPlaying() is called.
 */
#include "MprisPlayer.h"

#include "AppConfig.h"
#include "MediaPlayer2Adaptor.h"
#include "PlayerAdaptor.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString applicationInterface = u"org.mpris.MediaPlayer2"_s;
const QString playerInterface = u"org.mpris.MediaPlayer2.Player"_s;
} // namespace

MprisPlayer::MprisPlayer(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    // The adaptors are children of this object: registerObject() exports them with it, and they
    // are deleted with it.
    new MediaPlayer2Adaptor(this);
    new PlayerAdaptor(this);
}

MprisPlayer::~MprisPlayer()
{
    release();
}

void MprisPlayer::claim()
{
    // The object goes first, so whoever sees the name appear finds the player behind it. If the
    // name is refused the object is withdrawn, so m_registered means that both are held.
    if (!m_bus.isConnected() || !m_bus.registerObject(objectPath, this))
        return;
    m_registered = m_bus.registerService(serviceName);
    if (!m_registered)
        m_bus.unregisterObject(objectPath);
}

void MprisPlayer::release()
{
    // The exchange makes a second call harmless, as when the destructor runs after the last card
    // was cleared.
    if (!std::exchange(m_registered, false))
        return;
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
}

QString MprisPlayer::identity()
{
    return u"Quillet"_s;
}

QString MprisPlayer::desktopEntry()
{
    return AppConfig::applicationId;
}

QString MprisPlayer::playbackStatus() const
{
    if (!m_nowPlaying)
        return u"Stopped"_s;
    return m_nowPlaying->playing ? u"Playing"_s : u"Paused"_s;
}

QDBusObjectPath MprisPlayer::trackId(const QString &card)
{
    // Hex digits only: a card's text may hold anything, a path element only [A-Za-z0-9_].
    return QDBusObjectPath(
        trackIdBase +
        QString::fromLatin1(QCryptographicHash::hash(card.toUtf8(), QCryptographicHash::Sha1).toHex()));
}

QVariantMap MprisPlayer::metadata() const
{
    if (!m_nowPlaying)
        return {};
    // MPRIS defines xesam:artist as a list of strings, hence the list around a single artist.
    return {
        {u"mpris:trackid"_s, QVariant::fromValue(trackId(m_nowPlaying->card))},
        {u"xesam:title"_s, m_nowPlaying->title},
        {u"xesam:artist"_s, QStringList{m_nowPlaying->artist}},
    };
}

// Holds the player properties that can change. One missing here would change without being
// announced.
QVariantMap MprisPlayer::playerState() const
{
    return {
        {u"PlaybackStatus"_s, playbackStatus()},
        {u"Metadata"_s, metadata()},
        {u"Volume"_s, m_volume},
        {u"CanGoNext"_s, canGoNext()},
        {u"CanGoPrevious"_s, hasCard()},
        {u"CanPlay"_s, hasCard()},
        {u"CanPause"_s, hasCard()},
    };
}

QVariantMap MprisPlayer::applicationState() const
{
    return {{u"CanRaise"_s, m_canRaise}};
}

template<typename Change> void MprisPlayer::announced(Change change)
{
    const QVariantMap player = playerState();
    const QVariantMap application = applicationState();
    change();
    announce(playerInterface, player, playerState());
    announce(applicationInterface, application, applicationState());
}

void MprisPlayer::announce(const QString &interface, const QVariantMap &before, const QVariantMap &after)
{
    QVariantMap changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // Walking the keys of `after` is enough, as both maps come from the same function and have
        // the same keys.
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    // The empty list names invalidated properties: there are none, since new values are sent
    // along.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

void MprisPlayer::setNowPlaying(const std::optional<NowPlaying> &nowPlaying)
{
    // Claiming comes before the change and releasing after it, because announce() sends nothing
    // while unregistered. A failed claim is tried again only when a card next follows none.
    if (nowPlaying && !m_nowPlaying)
        claim();
    announced([&] { m_nowPlaying = nowPlaying; });
    if (!m_nowPlaying)
        release();
}

void MprisPlayer::setCanRaise(bool canRaise)
{
    announced([&] { m_canRaise = canRaise; });
}

void MprisPlayer::setVolume(double volume)
{
    // A negative value (or none, NaN) is silence.
    const double clamped = volume >= 0.0 ? std::min(volume, 1.0) : 0.0;
    // Stops here when nothing changes, so a listener that sets the same volume back starts no
    // loop. At 1.0, a request for 1.5 is no change.
    if (clamped == m_volume)
        return;
    announced([&] { m_volume = clamped; });
    Q_EMIT volumeChanged(m_volume);
}

void MprisPlayer::Raise()
{
    if (m_canRaise)
        Q_EMIT raiseRequested();
}

void MprisPlayer::Next()
{
    if (canGoNext())
        Q_EMIT nextRequested();
}

void MprisPlayer::Previous()
{
    if (hasCard())
        Q_EMIT previousRequested();
}

void MprisPlayer::Pause()
{
    if (hasCard())
        Q_EMIT pauseRequested();
}

// The signal carries no direction: whoever receives it decides between playing and pausing.
void MprisPlayer::PlayPause()
{
    if (hasCard())
        Q_EMIT playPauseRequested();
}

// MPRIS: Play while playing has no effect (the quiz would say its line again).
void MprisPlayer::Play()
{
    // hasCard() has to come first, as it guards the access to the optional.
    if (hasCard() && !m_nowPlaying->playing)
        Q_EMIT playRequested();
}
