/*
 * Checks that the objects of one AppCore work together and stay apart from those of another core:
 * progress and the voice quiz, the speaker and the preferences, the QML singletons, the media
 * remote. The tests build their cores on temporary folders with the backends of testSetup(). Two
 * of them swap in the real session bus or the real speech engine, and skip themselves where the
 * machine lacks what that needs.
 */
#include "AppCore.h"
#include "CardSpeaker.h"
#include "DeckStore.h"
#include "MprisPlayer.h"
#include "Preferences.h"
#include "SpeechEngine.h"
#include "StudyProgress.h"
#include "TestSetup.h"
#include "VoiceQuizEngine.h"

#include <QDBusInterface>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeech>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML module has to be imported by name here, or the QML in
// qmlSingletonsAreTheCoresOwn() could not find its types.
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)

using namespace Qt::StringLiterals;

namespace {

// Just fills the deck source that testSetup() asks for; the tests hand their decks to the core's
// objects directly.
const QUrl nowhere(u"http://127.0.0.1:1/decks.json"_s);

Deck planets()
{
    return Deck{
        u"planets"_s,
        u"Planets"_s,
        {{u"Largest planet?"_s, u"Jupiter"_s}, {u"Red planet?"_s, u"Mars"_s}, {u"Ringed?"_s, u"Saturn"_s}}};
}

} // namespace

// The window-free root: one set of objects per core, all on the core's own preferences folder,
// with the backends the test picks.
class TestAppCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyObjectUsesTheCoresPreferences()
    {
        // Declared before the core, so the folder is removed after the core that uses it is
        // destroyed.
        QTemporaryDir folder;
        AppCore core(testSetup(folder.path(), nowhere));
        const Deck deck = planets();
        // Grades through the store order the voice quiz: the one card still in box 1 comes first.
        QVERIFY(core.progress().grade(deck, deck.cards[0], true));
        // Cards 0 and 2 are now graded right and card 1 is not, which leaves "Red planet?" to head
        // the queue.
        QVERIFY(core.progress().grade(deck, deck.cards[2], true));
        core.voiceQuiz().start(deck);
        QCOMPARE(core.voiceQuiz().queue().constFirst().front, u"Red planet?"_s);

        core.cardSpeaker().setEnabled(false);
        // A second Preferences object on the same folder shows that the speaker and the progress
        // both stored their values there, not just in their own members.
        Preferences stored(core.preferences().directory());
        QCOMPARE(stored.value(CardSpeaker::enabledKey), QCborValue(false));
        // The key joins the deck id and the card's front with "|"; one right answer took the card
        // from box 1 to box 2.
        QCOMPARE(StudyProgress::readBoxes(stored).value(u"planets|Largest planet?"_s), 2);
    }

    void qmlSingletonsAreTheCoresOwn()
    {
        QTemporaryDir folderA;
        QTemporaryDir folderB;
        AppCore a(testSetup(folderA.path(), nowhere));
        // Both cores are alive at once, so a singleton shared by the whole process would fail the
        // comparison for one of them.
        AppCore b(testSetup(folderB.path(), nowhere));
        for (AppCore *core : {&a, &b}) {
            QQmlEngine engine;
            engine.addImportPath(u"qrc:/qt/qml"_s);
            core->provideTo(engine);
            QQmlComponent component(&engine);
            component.setData(
                "import QtQml\nimport Quillet.Model\nimport Quillet.Speech\n"
                "QtObject { property QtObject store: DeckStore; property QtObject speaker: CardSpeaker }",
                QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->property("store").value<QObject *>(), &core->store());
            QCOMPARE(object->property("speaker").value<QObject *>(), &core->cardSpeaker());
        }
    }

    void mediaKeysReachTheQuiz()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run inside scripts/headless-session");
        QTemporaryDir folder;
        AppCore::Setup setup = testSetup(folder.path(), nowhere);
        // testSetup() names a bus without a connection; the media player interface needs the real
        // one.
        setup.bus = QDBusConnection::sessionBus();
        AppCore core(std::move(setup));
        QVERIFY(!core.mediaRemote().registered()); // until a quiz plays
        core.voiceQuiz().start(planets());
        QVERIFY(core.mediaRemote().registered());

        QDBusInterface player(MprisPlayer::serviceName, MprisPlayer::objectPath,
                              u"org.mpris.MediaPlayer2.Player"_s);
        QCOMPARE(player.property("PlaybackStatus").toString(), u"Playing"_s);
        player.call(u"Pause"_s);
        // Polled, so the test does not depend on the quiz having paused by the time the call
        // returns.
        QTRY_VERIFY(core.voiceQuiz().paused());
        QCOMPARE(player.property("PlaybackStatus").toString(), u"Paused"_s);
    }

    // On the real speech engine, read-aloud cuts off the quiz's line: the quiz pauses instead of
    // staying "Playing" with nothing said, and play says the line again.
    void readAloudPausesTheQuiz()
    {
        if (!QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/pulse/native"_s))
            QSKIP("no sound server: run inside scripts/headless-session");
        if (!QTextToSpeech::availableEngines().contains(u"flite"_s))
            QSKIP("flite is not installed");
        qputenv("QUILLET_SPEECH_ENGINE", "flite");
        QTemporaryDir folder;
        AppCore::Setup setup = testSetup(folder.path(), nowhere);
        setup.makeSynthesiser = nullptr; // the real engine
        AppCore core(std::move(setup));
        const Deck deck{
            u"long"_s,
            u"Long"_s,
            {{u"This is a long sentence, long enough that it is still being spoken when it is cut off."_s,
              u"Yes"_s}}};
        QSignalSpy started(&core.speechEngine(), &SpeechEngine::started);
        core.voiceQuiz().start(deck);
        // Speech must have begun before read-aloud starts, or there would be no line to cut off.
        QVERIFY(started.wait(30'000));
        core.cardSpeaker().speak(u"Read aloud"_s);
        QTRY_VERIFY_WITH_TIMEOUT(core.voiceQuiz().paused(), 30'000);
        // A paused quiz reports rate 0 to the media player yet is still running: the interruption
        // holds it and does not end it.
        QCOMPARE(core.voiceQuiz().nowPlaying()->rate, 0.0);
        QVERIFY(core.voiceQuiz().isRunning());
        // flite crashes when its engine is destroyed while it still synthesises.
        QTRY_VERIFY_WITH_TIMEOUT(!core.cardSpeaker().speaking(), 30'000);
    }
};

// No window is needed, but the application object still supplies the event loop that the signal
// waits and the bus calls rely on.
QTEST_GUILESS_MAIN(TestAppCore)
#include "tst_appcore.moc"
