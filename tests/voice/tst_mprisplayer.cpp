/*
 * Drives a quiz engine and its media remote in one process and looks at them from outside, through
 * playerctl, gdbus and D-Bus proxies on the session bus. Commands sent over the bus show up as
 * engine state and as lines given to a recording synthesiser; calls on the engine show up as
 * player properties and PropertiesChanged signals. Since the remote answers in the test's own
 * process, helpers that run a client must keep the event loop going until it exits. The service
 * name has one owner at a time, so whether the remote can appear depends on nobody else holding
 * it.
 */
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
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Card n has the front Qn and the back An, so planets(3) runs from Q1/A1 to Q3/A3. The fronts are
// all different, which lets a test use a front as the key of a card.
Deck planets(int cards = 20)
{
    Deck deck{u"planets"_s, u"Planets"_s, {}};
    for (int i = 1; i <= cards; ++i)
        deck.cards.append(Card{u"Q%1"_s.arg(i), u"A%1"_s.arg(i)});
    return deck;
}

// `gdbus introspect` of the player: its interfaces, methods and properties with their values.
QString introspection()
{
    QProcess gdbus;
    gdbus.start(u"gdbus"_s, {u"introspect"_s, u"--session"_s, u"--dest"_s, MprisPlayer::serviceName,
                             u"--object-path"_s, MprisPlayer::objectPath});
    // The spy's wait runs the event loop, in which the remote answers gdbus;
    // QProcess::waitForFinished would block this thread and leave the call unanswered. The
    // process's end is also noticed through the event loop, so making the spy after start() misses
    // nothing. If gdbus cannot be started, finished never comes and the result is empty after 10
    // seconds.
    QSignalSpy done(&gdbus, &QProcess::finished);
    if (!done.wait(10'000))
        return {};
    return QString::fromUtf8(gdbus.readAllStandardOutput());
}

// The lines of an interface's section in `introspection`, trimmed.
QStringList section(const QString &introspection, const QString &interface)
{
    // The " {" belongs to the search text: without it "org.mpris.MediaPlayer2" would also match
    // the start of "org.mpris.MediaPlayer2.Player". An interface that is not there gives an empty
    // list, so the caller's line checks fail and print the whole introspection.
    const qsizetype start = introspection.indexOf(u"interface "_s + interface + u" {"_s);
    if (start < 0)
        return {};
    const qsizetype end = introspection.indexOf(u"\n    };"_s, start);
    QStringList lines = introspection.mid(start, end - start).split(u'\n');
    // Without indentation a caller can look for a complete line with contains().
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

// Records the PropertiesChanged signals another client of the bus sees.
class PropertiesWatcher : public QObject
{
    Q_OBJECT

public:
    // One map per signal, in order of arrival. Tests wait for the expected size before they index
    // it.
    QList<QVariantMap> changes;

public Q_SLOTS:
    // The signature has to stay in step with the SLOT() strings in the tests, which are matched by
    // text at run time. The third argument, the names of invalidated properties, is not recorded.
    void changed(const QString &interface, const QVariantMap &properties, const QStringList &)
    {
        // Signals about other interfaces of the same object would otherwise upset the counts the
        // tests wait for.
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
        // The engine takes ownership of the synthesiser and the timer through the unique_ptrs. The
        // fixed seed makes the generator give the same numbers in each run. The remote is
        // connected in the body, when both ends exist.
        explicit Fixture(QDBusConnection bus = QDBusConnection::sessionBus())
            : engine(progress, std::unique_ptr<Synthesiser>(synthesiser), std::unique_ptr<GapTimer>(gaps),
                     QRandomGenerator(3)),
              remote(bus)
        {
            connectRemote(engine, remote);
        }
        // The order of these members matters: preferences need the folder, progress the
        // preferences, and the engine all of them and the two pointers below. Destruction runs the
        // other way, so the folder is removed last.
        QTemporaryDir folder;
        Preferences preferences{folder.path()};
        ProgressStore progress{preferences};
        // The engine owns this object and the timer; the plain pointers are kept so that tests can
        // inspect and drive them, and are valid only as long as the engine lives.
        RecordingSynthesiser *synthesiser = new RecordingSynthesiser;
        ManualGapTimer *gaps = new ManualGapTimer;
        VoiceQuizEngine engine;
        MprisPlayer remote;
    };

    // Runs playerctl with the event loop going, since this process answers its calls.
    static QString playerctl(const QStringList &arguments)
    {
        QProcess process;
        process.start(u"playerctl"_s, arguments);
        QSignalSpy done(&process, &QProcess::finished);
        // The text can't be mistaken for a real answer: an empty result here would let a timeout
        // pass for "no players" in players().
        if (!done.wait(10'000))
            return u"(timed out)"_s;
        // Only standard output counts, so a message playerctl writes to standard error leaves an
        // empty string. Trimming removes the newline that ends its output.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // Naming the player keeps another one on the same bus from answering.
    static QString quillet(const QStringList &arguments)
    {
        return playerctl(QStringList{u"--player=quillet"_s} + arguments);
    }
    // The players the desktop would show.
    static QStringList players() { return playerctl({u"--list-all"_s}).split(u'\n', Qt::SkipEmptyParts); }

    // Makes a new proxy at each call, so that it is built while the quiz has the service on the
    // bus. QDBusInterface can't be copied; returning the temporary directly constructs it in the
    // caller.
    static QDBusInterface player()
    {
        return QDBusInterface(MprisPlayer::serviceName, MprisPlayer::objectPath,
                              u"org.mpris.MediaPlayer2.Player"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class. A missing playerctl, by contrast,
        // is a failure, so a run with a bus can't quietly test nothing.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run inside scripts/headless-session");
        QVERIFY2(!QStandardPaths::findExecutable(u"playerctl"_s).isEmpty(), "playerctl is not installed");
    }

    // The desktop shows no idle player: it comes with the quiz, stays while it is paused, and goes
    // when it stops.
    void onTheBusOnlyWhileAQuizPlaysOrPauses()
    {
        Fixture f;
        // Asks the bus itself, as a check on what the remote says of itself in registered().
        const auto onTheBus = [] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(MprisPlayer::serviceName)
                .value();
        };
        QVERIFY(!f.remote.registered());
        QVERIFY(!onTheBus());
        QCOMPARE(players(), QStringList());
        // The second round shows that the name can be taken again after stop() has given it up.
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
        // Made after start(), because the service has no owner before and the proxy would be
        // invalid.
        QDBusInterface application(MprisPlayer::serviceName, MprisPlayer::objectPath,
                                   u"org.mpris.MediaPlayer2"_s);
        QCOMPARE(application.property("Identity").toString(), u"Quillet"_s);
        QCOMPARE(application.property("DesktopEntry").toString(), u"com.vantrel.quillet"_s);
        // The title is the card's place in the quiz, with 20 from the default size of planets(),
        // and not the question's text.
        QCOMPARE(quillet({u"metadata"_s, u"title"_s}), u"Card 1 of 20"_s);
        QCOMPARE(quillet({u"metadata"_s, u"artist"_s}), u"Planets"_s);
        QCOMPARE(quillet({u"status"_s}), u"Playing"_s);
    }

    // Every card a track of its own, named by an object path outside the namespace MPRIS reserves
    // for itself, whatever the card's text; the same card keeps its id in the next round.
    void eachCardIsATrackOfItsOwn()
    {
        Fixture f;
        Deck deck = planets(3);
        // Accents, spaces, quotation marks and an emoji are all characters that a D-Bus object
        // path may not contain, so an id built from the raw text would fail the pattern below.
        deck.cards[0].front = u"Où est la «Lune»? 🌕"_s;
        f.engine.start(deck);
        // playerctl prints an object path in single quotes, hence the quotes in the pattern. Each
        // element needs at least one character, which rules out "//" and a trailing slash.
        const QRegularExpression validPath(u"^'(/[A-Za-z0-9_]+)+'$"_s);
        QMap<QString, QString> idOfCard;
        // Six showings of three cards make two rounds.
        for (int shown = 0; shown < 6; ++shown) {
            const QString id = quillet({u"metadata"_s, u"mpris:trackid"_s});
            QVERIFY2(validPath.match(id).hasMatch(), qPrintable(id));
            QVERIFY(id.startsWith(u"'/com/vantrel/quillet/"_s));
            const QString front = f.engine.queue().at(f.engine.index()).front.toString();
            // A front not seen before has no stored id, so value() returns the default, id itself,
            // and the comparison passes. From the second showing on, the stored id must come back.
            // Looking up by front makes the check independent of the order of the second round.
            QCOMPARE(idOfCard.value(front, id), id);
            idOfCard.insert(front, id);
            f.engine.next();
        }
        // Guards against one id shared by all cards, which the loop above would accept.
        QCOMPARE(QSet<QString>(idOfCard.cbegin(), idOfCard.cend()).size(), 3);
    }

    // The status says what is happening: an answer said again after a pause plays, although the
    // rate the quiz keeps stays 0.0 until the next card.
    void statusSaysWhatIsHappening()
    {
        Fixture f;
        f.engine.start(planets());
        // Ends the question, which starts the gap that elapse() then cuts short without any real
        // waiting.
        f.synthesiser->finishCurrent();
        f.gaps->elapse(); // the answer is spoken
        quillet({u"pause"_s});
        // The command reaches the engine through the event loop, so its effect is waited for.
        QTRY_VERIFY(f.engine.paused());
        QCOMPARE(quillet({u"status"_s}), u"Paused"_s);
        quillet({u"play"_s});
        QTRY_VERIFY(!f.engine.paused());
        // Still card 0: resuming repeats the interrupted answer and does not move on.
        QCOMPARE(f.synthesiser->lines.last(), u"The answer is: "_s + f.engine.queue().at(0).back.toString());
        QCOMPARE(f.engine.nowPlaying()->rate, 0.0);
        QCOMPARE(quillet({u"status"_s}), u"Playing"_s);
        // So the next play-pause pauses, as the desktop's button then says.
        quillet({u"play-pause"_s});
        QTRY_VERIFY(f.engine.paused());
    }

    // MPRIS 2.2 as a client reads it: every property of both interfaces with a value, Volume and
    // Rate writable, and the Can properties true for a quiz that plays a deck of several cards.
    void introspectsAsAnMprisPlayer()
    {
        Fixture f;
        f.engine.start(planets());
        const QString found = introspection();
        const QStringList application = section(found, u"org.mpris.MediaPlayer2"_s);
        // Each entry is matched as a whole line, so it checks the access, the D-Bus type and the
        // value at once; "readonly b CanQuit = false;" would fail if the property became writable.
        // The spacing must be exactly what gdbus prints, down to the two blanks after "in" in
        // Seek.
        for (const QString &line :
             {u"Raise();"_s, u"Quit();"_s, u"readonly b CanQuit = false;"_s,
              u"readonly b CanRaise = false;"_s, u"readonly b HasTrackList = false;"_s,
              u"readonly s Identity = 'Quillet';"_s, u"readonly s DesktopEntry = 'com.vantrel.quillet';"_s,
              u"readonly as SupportedUriSchemes = [];"_s, u"readonly as SupportedMimeTypes = [];"_s})
            QVERIFY2(application.contains(line), qPrintable(line + u" not in\n"_s + found));
        const QStringList player = section(found, u"org.mpris.MediaPlayer2.Player"_s);
        for (const QString &line : {u"Next();"_s,
                                    u"Previous();"_s,
                                    u"Pause();"_s,
                                    u"PlayPause();"_s,
                                    u"Stop();"_s,
                                    u"Play();"_s,
                                    u"Seek(in  x Offset);"_s,
                                    u"Seeked(x Position);"_s,
                                    u"readonly s PlaybackStatus = 'Playing';"_s,
                                    u"readwrite d Rate = 1.0;"_s,
                                    u"readonly d MinimumRate = 1.0;"_s,
                                    u"readonly d MaximumRate = 1.0;"_s,
                                    u"readwrite d Volume = 1.0;"_s,
                                    u"readonly x Position = 0;"_s,
                                    u"readonly b CanGoNext = true;"_s,
                                    u"readonly b CanGoPrevious = true;"_s,
                                    u"readonly b CanPlay = true;"_s,
                                    u"readonly b CanPause = true;"_s,
                                    u"readonly b CanSeek = false;"_s,
                                    u"readonly b CanControl = true;"_s})
            QVERIFY2(player.contains(line), qPrintable(line + u" not in\n"_s + found));
    }

    // Volume is the quiz's speech volume, clamped to what speech can do, and announced.
    void volumeSetsTheSpeechVolume_data()
    {
        // "set" is what the client writes and "volume" what must come of it: 1.5 ends up as 1.0
        // and -0.5 as 0.0.
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("volume");
        QTest::newRow("lower") << 0.4 << 0.4;
        QTest::newRow("silent") << 0.0 << 0.0;
        QTest::newRow("above full") << 1.5 << 1.0;
        QTest::newRow("negative") << -0.5 << 0.0;
    }
    void volumeSetsTheSpeechVolume()
    {
        QFETCH(double, set);
        QFETCH(double, volume);
        Fixture f;
        // The volume reaches the synthesiser before any quiz has started. 0.7 is none of the
        // results in the table, so each row makes a real change that has to be announced.
        f.remote.setVolume(0.7);
        QCOMPARE(f.synthesiser->volume, 0.7);
        f.engine.start(planets());
        // A connection of its own name is a separate client, so the signals really travel over the
        // bus. It is opened after start() because the list is expected to hold the volume change
        // alone.
        QDBusConnection watcherBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"watcher"_s);
        PropertiesWatcher watcher;
        QVERIFY(watcherBus.connect(MprisPlayer::serviceName, MprisPlayer::objectPath,
                                   u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, &watcher,
                                   SLOT(changed(QString, QVariantMap, QStringList))));
        QVERIFY(player().setProperty("Volume", set));
        QTRY_COMPARE(f.engine.volume(), volume);
        QCOMPARE(f.synthesiser->volume, volume);
        QCOMPARE(quillet({u"volume"_s}).toDouble(), volume);
        QTRY_COMPARE(watcher.changes.size(), 1);
        // The whole map is compared: the signal carries the clamped value, and no property that
        // stayed the same.
        QCOMPARE(watcher.changes[0], (QVariantMap{{u"Volume"_s, volume}}));
        // Connections are kept by name, and connectToBus returns an open one of the same name.
        // Closing it here gives the next test that asks for "watcher" a new one.
        QDBusConnection::disconnectFromBus(u"watcher"_s);
    }

    // A command that would do nothing is refused by its Can property, and the properties follow the
    // quiz: Next needs another card to go to, Play a paused quiz to resume.
    void canPropertiesTellWhatACommandWouldDo()
    {
        Fixture f;
        QDBusConnection watcherBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"watcher"_s);
        PropertiesWatcher watcher;
        // Subscribed before the quiz starts, though nobody owns the service name yet, so that the
        // very first announcement is counted.
        QVERIFY(watcherBus.connect(MprisPlayer::serviceName, MprisPlayer::objectPath,
                                   u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, &watcher,
                                   SLOT(changed(QString, QVariantMap, QStringList))));
        // With a single card there is no other to go to, which is what makes CanGoNext false.
        f.engine.start(planets(1));
        QTRY_COMPARE(watcher.changes.size(), 1);
        for (const char *can : {"CanPlay", "CanPause", "CanGoPrevious"})
            QCOMPARE(watcher.changes[0].value(QString::fromLatin1(can)), QVariant(true));
        QVERIFY(!watcher.changes[0].contains(u"CanGoNext"_s)); // still false
        QCOMPARE(player().property("CanGoNext"), QVariant(false));
        quillet({u"next"_s});
        quillet({u"play"_s}); // already playing
        QCOMPARE(quillet({u"status"_s}), u"Playing"_s);
        // Only the first question has been spoken, so neither of the two commands said anything
        // again.
        QCOMPARE(f.synthesiser->lines.size(), 1);

        // Starts over a quiz that is still running. The switch arrives as one signal, in which
        // CanGoNext appears because its value changed from false to true.
        f.engine.start(planets(3));
        QTRY_COMPARE(watcher.changes.size(), 2);
        QCOMPARE(watcher.changes[1].value(u"CanGoNext"_s), QVariant(true));
        quillet({u"next"_s});
        QTRY_COMPARE(f.engine.index(), 1);
        // The change caused by Next has to be in before stop() is called, so that the one from
        // stop() is at index 3.
        QTRY_COMPARE(watcher.changes.size(), 3);

        f.engine.stop();
        QTRY_COMPARE(watcher.changes.size(), 4);
        for (const char *can : {"CanPlay", "CanPause", "CanGoPrevious", "CanGoNext"})
            QCOMPARE(watcher.changes[3].value(QString::fromLatin1(can)), QVariant(false));
        QDBusConnection::disconnectFromBus(u"watcher"_s);
    }

    // Commands come by two routes: playerctl for the toggle, Next and Stop, and direct D-Bus calls
    // for Pause, Play and Previous.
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
        // The three lines are the first question, the second one after Next, and the second one
        // again on resuming.
        QCOMPARE(f.synthesiser->lines.size(), 3);

        player().call(u"Pause"_s);
        QTRY_VERIFY(f.engine.paused());
        player().call(u"Play"_s);
        QTRY_VERIFY(!f.engine.paused());
        // Counted after resuming, which speaks a line too, so that the next one can only come from
        // Previous.
        const qsizetype said = f.synthesiser->lines.size();
        player().call(u"Previous"_s);
        QTRY_COMPARE(f.synthesiser->lines.size(), said + 1);
        // Previous says the current card again: the index was 1 and the line is still the front of
        // card 1, not of card 0.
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
        // keys() lists every property in the signal, so this fails if an unchanged one is sent
        // along.
        QCOMPARE(watcher.changes[1].keys(), QStringList{u"PlaybackStatus"_s});
        QCOMPARE(watcher.changes[1].value(u"PlaybackStatus"_s).toString(), u"Paused"_s);

        f.engine.play();
        // Called right after play(), with no event loop in between, yet each call has its own
        // signal: the count goes from 2 to 4, with the status at index 2 and the metadata at index
        // 3.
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
        // Static because a message handler is a plain function pointer, so its lambda can't
        // capture anything. Cleared since a static outlives the test.
        static QStringList messages;
        messages.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { messages.append(message); });

        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"other player"_s);
        // Another client takes the name first, so the remote of the first fixture can't get it.
        QVERIFY(other.registerService(MprisPlayer::serviceName));
        {
            Fixture taken;
            // No connection of this name was ever opened, so the object is a disconnected one, as
            // on a system without a session bus.
            Fixture noBus(QDBusConnection(u"no bus"_s));
            for (Fixture *f : {&taken, &noBus}) {
                f->engine.start(planets());
                QVERIFY(!f->remote.registered());
                // The quiz itself goes on: the first question is spoken and the card has its title
                // although no remote is on the bus.
                QCOMPARE(f->synthesiser->lines.size(), 1);
                QCOMPARE(f->engine.nowPlaying()->title, u"Card 1 of 20"_s);
                f->engine.stop();
            }
        }
        // Checked when both fixtures are gone, to show that neither took the name from its owner
        // nor released it when it ended.
        QCOMPARE(other.interface()->serviceOwner(MprisPlayer::serviceName).value(), other.baseService());
        QDBusConnection::disconnectFromBus(u"other player"_s);
        // Restored before the comparison, because a failing QCOMPARE returns from the test at
        // once.
        qInstallMessageHandler(previous);
        QCOMPARE(messages, QStringList());
    }
};

// Builds a QCoreApplication, so no display is needed. The moc file is included below because
// classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TestMprisPlayer)
#include "tst_mprisplayer.moc"
