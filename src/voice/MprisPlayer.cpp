/*
 * Puts a media player object on D-Bus, with its status and metadata both derived from the one
 * stored m_nowPlaying. If the bus, the path or the name cannot be had, the object goes on working
 * but sends nothing.
 */
#include "MprisPlayer.h"

#include "MediaPlayer2Adaptor.h"
#include "PlayerAdaptor.h"

#include <QDBusMessage>

using namespace Qt::StringLiterals;

MprisPlayer::MprisPlayer(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    // The adaptors are children of this object, so they are deleted with it and registerObject()
    // exports them along with it.
    new MediaPlayer2Adaptor(this);
    new PlayerAdaptor(this);
    if (!m_bus.isConnected())
        return;
    // The object goes up before the name, so a client that sees the name appear finds the object
    // there. If the name is refused, the object is taken down again.
    if (!m_bus.registerObject(objectPath, this))
        return;
    m_registered = m_bus.registerService(serviceName);
    if (!m_registered)
        m_bus.unregisterObject(objectPath);
}

MprisPlayer::~MprisPlayer()
{
    if (!m_registered)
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
    return u"quillet"_s;
}

QString MprisPlayer::playbackStatus() const
{
    if (!m_nowPlaying)
        return u"Stopped"_s;
    return m_nowPlaying->rate > 0.0 ? u"Playing"_s : u"Paused"_s;
}

QVariantMap MprisPlayer::metadata() const
{
    if (!m_nowPlaying)
        return {};
    // MPRIS asks for a track id on every track; the title already names the card.
    return {
        {u"mpris:trackid"_s, QVariant::fromValue(QDBusObjectPath(trackId))},
        {u"xesam:title"_s, m_nowPlaying->title},
        {u"xesam:artist"_s, QStringList{m_nowPlaying->artist}},
    };
}

void MprisPlayer::setNowPlaying(const std::optional<NowPlaying> &nowPlaying)
{
    // Taken before m_nowPlaying is replaced, to compare what clients see: a rate going from 1.0 to
    // 1.5 is still "Playing" and sends no signal.
    const QString oldStatus = playbackStatus();
    const QVariantMap oldMetadata = metadata();
    m_nowPlaying = nowPlaying;

    // QtDBus does not announce property changes itself.
    QVariantMap changed;
    if (playbackStatus() != oldStatus)
        changed.insert(u"PlaybackStatus"_s, playbackStatus());
    if (metadata() != oldMetadata)
        changed.insert(u"Metadata"_s, metadata());
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    // The empty list is for properties announced without a value; here the new values travel in
    // `changed`.
    signal << u"org.mpris.MediaPlayer2.Player"_s << changed << QStringList();
    m_bus.send(signal);
}
