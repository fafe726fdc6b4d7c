#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QUrl>

// The real app as a test starts it: the deck document from the local repository server at
// `server`, its own folders under `folder`, and the flite voice.
inline QProcessEnvironment appEnvironment(const QUrl &server, const QString &folder)
{
    using namespace Qt::StringLiterals;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUILLET_RAW_HOST"_s, server.toString());
    environment.insert(u"QUILLET_OWNER"_s, u"owner"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, QDir(folder).filePath(u"config"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, QDir(folder).filePath(u"cache"_s));
    environment.insert(u"QUILLET_SPEECH_ENGINE"_s, u"flite"_s);
    return environment;
}

// What the app's media player says it is doing, as playerctl reads it over the session bus.
inline QString playerStatus()
{
    using namespace Qt::StringLiterals;
    QProcess playerctl;
    playerctl.start(u"playerctl"_s, {u"--player=quillet"_s, u"status"_s});
    QSignalSpy done(&playerctl, &QProcess::finished);
    done.wait(10'000);
    return QString::fromUtf8(playerctl.readAllStandardOutput()).trimmed();
}
