#include "ManualGapTimer.h"
#include "MprisPlayer.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "RecordingSynthesiser.h"
#include "VoiceQuizEngine.h"
#include "VoiceQuizRemote.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Deck planets()
{
    Deck deck{u"planets"_s, u"Planets"_s, {}};
    for (int i = 1; i <= 20; ++i)
        deck.cards.append(Card{u"Q%1"_s.arg(i), u"A%1"_s.arg(i)});
    return deck;
}

} // namespace

// Records the PropertiesChanged signals another client of the bus sees.
class PropertiesWatcher : public QObject
{
    Q_OBJECT

public:
    QList<QVariantMap> changes;

public Q_SLOTS:
    void changed(const QString &interface, const QVariantMap &properties, const QStringList &)
    {
        if (interface == u"org.mpris.MediaPlayer2.Player"_s)
            changes.append(properties);
    }
};

// The media remote on a private session bus (scripts/headless-session), driven by real clients.
class TestMprisPlayer : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        explicit Fixture(QDBusConnection bus = QDBusConnection::sessionBus())
            : engine(progress, std::unique_ptr<Synthesiser>(synthesiser), std::make_unique<ManualGapTimer>(),
                     QRandomGenerator(3)),
              remote(bus)
        {
            connectRemote(engine, remote);
        }
        QTemporaryDir folder;
        Preferences preferences{folder.path()};
        ProgressStore progress{preferences};
        RecordingSynthesiser *synthesiser = new RecordingSynthesiser;
        VoiceQuizEngine engine;
        MprisPlayer remote;
    };

    // Runs playerctl with the event loop going, since this process answers its calls.
    static QString playerctl(const QStringList &arguments)
    {
        QProcess process;
        process.start(u"playerctl"_s, arguments);
        QSignalSpy done(&process, &QProcess::finished);
        if (!done.wait(10'000))
            return u"(timed out)"_s;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    static QString quillet(const QStringList &arguments)
    {
        return playerctl(QStringList{u"--player=quillet"_s} + arguments);
    }
    // The players the desktop would show.
    static QStringList players() { return playerctl({u"--list-all"_s}).split(u'\n', Qt::SkipEmptyParts); }

    static QDBusInterface player()
    {
        return QDBusInterface(MprisPlayer::serviceName, MprisPlayer::objectPath,
                              u"org.mpris.MediaPlayer2.Player"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run inside scripts/headless-session");
        QVERIFY2(!QStandardPaths::findExecutable(u"playerctl"_s).isEmpty(), "playerctl is not installed");
    }

    // The desktop shows no idle player: it comes with the quiz, stays while it is paused, and goes
    // when it stops.
    void onTheBusOnlyWhileAQuizPlaysOrPauses()
    {
        Fixture f;
        const auto onTheBus = [] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(MprisPlayer::serviceName)
                .value();
        };
        QVERIFY(!f.remote.registered());
        QVERIFY(!onTheBus());
        QCOMPARE(players(), QStringList());
        for (int round = 0; round < 2; ++round) {
            f.engine.start(planets());
            QVERIFY(f.remote.registered());
            QCOMPARE(players(), QStringList{u"quillet"_s});
            QCOMPARE(quillet({u"status"_s}), u"Playing"_s);
            f.engine.pause();
            QCOMPARE(players(), QStringList{u"quillet"_s});
            QCOMPARE(quillet({u"status"_s}), u"Paused"_s);
            f.engine.stop();
            QVERIFY(!f.remote.registered());
            QVERIFY(!onTheBus());
            QCOMPARE(players(), QStringList());
        }
    }

    void showsTheCardAndTheDeck()
    {
        Fixture f;
        f.engine.start(planets());
        QDBusInterface application(MprisPlayer::serviceName, MprisPlayer::objectPath,
                                   u"org.mpris.MediaPlayer2"_s);
        QCOMPARE(application.property("Identity").toString(), u"Quillet"_s);
        QCOMPARE(application.property("DesktopEntry").toString(), u"com.vantrel.quillet"_s);
        QCOMPARE(quillet({u"metadata"_s, u"title"_s}), u"Card 1 of 20"_s);
        QCOMPARE(quillet({u"metadata"_s, u"artist"_s}), u"Planets"_s);
        QCOMPARE(quillet({u"status"_s}), u"Playing"_s);
        // Outside the path namespace MPRIS reserves for itself (playerctl quotes object paths).
        QCOMPARE(quillet({u"metadata"_s, u"mpris:trackid"_s}), u"'/com/vantrel/quillet/card'"_s);
    }

    void mediaKeysDriveTheQuiz()
    {
        Fixture f;
        f.engine.start(planets());
        quillet({u"next"_s});
        QTRY_COMPARE(f.engine.index(), 1);
        QCOMPARE(f.synthesiser->lines.last(), f.engine.queue().at(1).front);
        QCOMPARE(quillet({u"metadata"_s, u"title"_s}), u"Card 2 of 20"_s);

        quillet({u"play-pause"_s});
        QTRY_VERIFY(f.engine.paused());
        QCOMPARE(quillet({u"status"_s}), u"Paused"_s);
        quillet({u"play-pause"_s});
        QTRY_VERIFY(!f.engine.paused());
        QCOMPARE(f.synthesiser->lines.size(), 3);

        player().call(u"Pause"_s);
        QTRY_VERIFY(f.engine.paused());
        player().call(u"Play"_s);
        QTRY_VERIFY(!f.engine.paused());
        const qsizetype said = f.synthesiser->lines.size();
        player().call(u"Previous"_s);
        QTRY_COMPARE(f.synthesiser->lines.size(), said + 1);
        QCOMPARE(f.synthesiser->lines.last(), f.engine.queue().at(1).front);

        quillet({u"stop"_s});
        QTRY_VERIFY(!f.engine.isRunning());
        QVERIFY(!f.remote.registered());
    }

    void announcesEveryChange()
    {
        Fixture f;
        QDBusConnection watcherBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"watcher"_s);
        PropertiesWatcher watcher;
        QVERIFY(watcherBus.connect(MprisPlayer::serviceName, MprisPlayer::objectPath,
                                   u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, &watcher,
                                   SLOT(changed(QString, QVariantMap, QStringList))));
        f.engine.start(planets());
        QTRY_COMPARE(watcher.changes.size(), 1);
        QCOMPARE(watcher.changes[0].value(u"PlaybackStatus"_s).toString(), u"Playing"_s);
        QVERIFY(watcher.changes[0].contains(u"Metadata"_s));

        f.engine.pause(); // only the status changes
        QTRY_COMPARE(watcher.changes.size(), 2);
        QCOMPARE(watcher.changes[1].keys(), QStringList{u"PlaybackStatus"_s});
        QCOMPARE(watcher.changes[1].value(u"PlaybackStatus"_s).toString(), u"Paused"_s);

        f.engine.play();
        f.engine.next(); // only the title changes
        QTRY_COMPARE(watcher.changes.size(), 4);
        QCOMPARE(watcher.changes[3].keys(), QStringList{u"Metadata"_s});

        f.engine.stop();
        QTRY_COMPARE(watcher.changes.size(), 5);
        QCOMPARE(watcher.changes[4].value(u"PlaybackStatus"_s).toString(), u"Stopped"_s);
        QVERIFY(watcher.changes[4].contains(u"Metadata"_s));
        QDBusConnection::disconnectFromBus(u"watcher"_s);
    }

    void worksSilentlyWithoutTheRemote()
    {
        static QStringList messages;
        messages.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { messages.append(message); });

        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"other player"_s);
        QVERIFY(other.registerService(MprisPlayer::serviceName));
        {
            Fixture taken;
            Fixture noBus(QDBusConnection(u"no bus"_s));
            for (Fixture *f : {&taken, &noBus}) {
                f->engine.start(planets());
                QVERIFY(!f->remote.registered());
                QCOMPARE(f->synthesiser->lines.size(), 1);
                QCOMPARE(f->engine.nowPlaying()->title, u"Card 1 of 20"_s);
                f->engine.stop();
            }
        }
        QCOMPARE(other.interface()->serviceOwner(MprisPlayer::serviceName).value(), other.baseService());
        QDBusConnection::disconnectFromBus(u"other player"_s);
        qInstallMessageHandler(previous);
        QCOMPARE(messages, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestMprisPlayer)
#include "tst_mprisplayer.moc"
