#include "MprisPlayer.h"

#include "AppConfig.h"
#include "MediaPlayer2Adaptor.h"
#include "PlayerAdaptor.h"

#include <QDBusMessage>

using namespace Qt::StringLiterals;

MprisPlayer::MprisPlayer(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    new MediaPlayer2Adaptor(this);
    new PlayerAdaptor(this);
}

MprisPlayer::~MprisPlayer()
{
    release();
}

void MprisPlayer::claim()
{
    if (!m_bus.isConnected() || !m_bus.registerObject(objectPath, this))
        return;
    m_registered = m_bus.registerService(serviceName);
    if (!m_registered)
        m_bus.unregisterObject(objectPath);
}

void MprisPlayer::release()
{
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
    const QString oldStatus = playbackStatus();
    const QVariantMap oldMetadata = metadata();
    const bool wasShown = m_nowPlaying.has_value();
    m_nowPlaying = nowPlaying;
    if (m_nowPlaying && !wasShown)
        claim();

    // QtDBus does not announce property changes itself.
    QVariantMap changed;
    if (playbackStatus() != oldStatus)
        changed.insert(u"PlaybackStatus"_s, playbackStatus());
    if (metadata() != oldMetadata)
        changed.insert(u"Metadata"_s, metadata());
    if (!changed.isEmpty() && m_registered) {
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, u"org.freedesktop.DBus.Properties"_s,
                                                         u"PropertiesChanged"_s);
        signal << u"org.mpris.MediaPlayer2.Player"_s << changed << QStringList();
        m_bus.send(signal);
    }

    if (!m_nowPlaying)
        release();
}
