#include "AppConfig.h"
#include "AppCore.h"
#include "DeckDocument.h"
#include "ManualGapTimer.h"
#include "QuizError.h"
#include "RecordingSynthesiser.h"
#include "RemoteVoiceActions.h"
#include "RepositoryServer.h"
#include "ScriptedUtterances.h"
#include "StudyProgress.h"
#include "TestSetup.h"
#include "VoiceBusService.h"
#include "VoiceDispatcher.h"
#include "VoiceQuizEngine.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const Deck planets{u"planets"_s, u"Planets"_s, {{u"Red planet"_s, u"Mars"_s}}};
const QString nonstopDialog =
    u"Starting Planets. I'll read a card, give you a moment, then say the answer. Use next to skip, pause to stop."_s;

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a real client with the event loop going, since this process answers its calls.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    QSignalSpy done(&process, &QProcess::finished);
    if (!done.wait(30'000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

Run gdbusCall(const QString &method, const QStringList &arguments = {})
{
    return run(u"gdbus"_s, QStringList{u"call"_s, u"--session"_s, u"--dest"_s, AppConfig::applicationId,
                                       u"--object-path"_s, VoiceBusService::objectPath, u"--method"_s,
                                       VoiceBusService::interfaceName + u'.' + method} +
                               arguments);
}

QString playerctl(const QStringList &arguments)
{
    return run(u"playerctl"_s, QStringList{u"--player=quillet"_s} + arguments).out;
}

// The players the desktop would show.
QString players()
{
    return run(u"playerctl"_s, {u"--list-all"_s}).out;
}

} // namespace

// The voice actions on the test's private session bus, offered by a real core beside its media
// remote, and called by gdbus, QtDBus and `quillet voice`'s remote actions.
class TestVoiceBus : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        Fixture() : core(setup())
        {
            QVERIFY(
                core.preferences().setData(DeckStore::cacheKey, DeckDocument::write(DeckFile{{planets}})));
        }
        AppCore::Setup setup()
        {
            AppCore::Setup setup = testSetup(folder.path(), RepositoryServer::closedOrigin());
            setup.bus = QDBusConnection::sessionBus();
            // No store loads here: the actions read the cached document, as quillet voice does.
            setup.voiceReadsOfflineCopy = true;
            setup.makeSynthesiser = [this] { return std::make_unique<RecordingSynthesiser>(&room); };
            setup.makeGapTimer = [this] {
                auto timer = std::make_unique<ManualGapTimer>();
                gaps = timer.get();
                return timer;
            };
            return setup;
        }
        QTemporaryDir folder;
        // The app's speakers; a test adds its callers' to hear them all.
        Room room;
        // The last gap timer the core made: at its start, the voice quiz's.
        ManualGapTimer *gaps = nullptr;
        AppCore core;
        // Another client: calls on the app's own connection would not leave the process.
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"client"_s);

        QDBusMessage call(const QString &method, const QVariantList &arguments = {})
        {
            QDBusMessage message =
                QDBusMessage::createMethodCall(AppConfig::applicationId, VoiceBusService::objectPath,
                                               VoiceBusService::interfaceName, method);
            message.setArguments(arguments);
            QDBusPendingCall pending = client.asyncCall(message);
            QDBusPendingCallWatcher watcher(pending);
            QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
            if (!pending.isFinished())
                done.wait(30'000);
            return pending.reply();
        }
    };

    // `quillet voice` beside the running app: a dispatcher of its own that calls the app's actions
    // over the bus, started on `utterances`; with a room, its lines are heard beside the app's.
    struct Caller
    {
        Caller(Fixture &f, QStringList utterances, Room *room = nullptr)
            : runningApp(f.client), source(std::move(utterances)), speech(new RecordingSynthesiser(room)),
              dispatcher(source, f.core.deckSource(), std::unique_ptr<Synthesiser>(speech), runningApp,
                         nullptr)
        {
            connect(&dispatcher, &VoiceDispatcher::printed, &dispatcher,
                    [this](const QString &line) { out << line; });
            connect(&dispatcher, &VoiceDispatcher::finished, &dispatcher,
                    [this](int code) { exitCode = code; });
            dispatcher.start();
        }
        RemoteVoiceActions runningApp;
        ScriptedUtterances source;
        RecordingSynthesiser *speech;
        VoiceDispatcher dispatcher;
        QStringList out;
        std::optional<int> exitCode;
    };

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run inside scripts/headless-session");
        for (const QString &tool : {u"gdbus"_s, u"playerctl"_s})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                     qPrintable(tool + u" is not installed"_s));
    }

    void cleanup() { QDBusConnection::disconnectFromBus(u"client"_s); }

    void quizMeWithGdbus()
    {
        Fixture f;
        // The actions answer under the app's own name, with no media player shown while idle.
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(AppConfig::applicationId));
        QCOMPARE(players(), QString());
        // The deck by its name, then by its id.
        QCOMPARE(gdbusCall(u"QuizMe"_s, {u"the planets"_s, QString()}).out, u"('Red planet?', true)"_s);
        QCOMPARE(gdbusCall(u"QuizMe"_s, {u"planets"_s, u"it's Mars"_s}).out, u"('Correct! Mars.', false)"_s);
        QCOMPARE(StudyProgress::readBoxes(f.core.preferences()).value(u"planets|Red planet"_s), 2);

        const Run introspection =
            run(u"gdbus"_s, {u"introspect"_s, u"--session"_s, u"--dest"_s, AppConfig::applicationId,
                             u"--object-path"_s, VoiceBusService::objectPath});
        for (const QString &method : {u"QuizMe(in  s deck,"_s, u"out b awaitingAnswer"_s,
                                      u"NonstopQuiz(in  s deck,"_s, u"StopQuiz(out s "_s})
            QVERIFY2(introspection.out.contains(method), qPrintable(introspection.out));
    }

    void nonstopQuizShowsInTheMediaControls()
    {
        Fixture f;
        const QDBusMessage started = f.call(u"NonstopQuiz"_s, {u"Planets"_s});
        QCOMPARE(started.arguments().value(0).toString(), nonstopDialog);
        QVERIFY(f.core.voiceQuiz().isRunning());
        QCOMPARE(playerctl({u"status"_s}), u"Playing"_s);
        QCOMPARE(playerctl({u"metadata"_s, u"title"_s}), u"Card 1 of 1"_s);
        QCOMPARE(playerctl({u"metadata"_s, u"artist"_s}), u"Planets"_s);

        // Stopping takes the player off the desktop, and says the same once nothing plays.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(f.call(u"StopQuiz"_s).arguments().value(0).toString(), u"Quiz stopped."_s);
            QVERIFY(!f.core.voiceQuiz().isRunning());
            QCOMPARE(players(), QString());
        }
    }

    void failuresAreBusErrorsWithTheirText()
    {
        Fixture f;
        const QDBusMessage reply = f.call(u"NonstopQuiz"_s, {u"jupiter"_s});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), VoiceBusService::errorName);
        QCOMPARE(reply.errorMessage(), QuizError::deckNotFound().description());
        QVERIFY(!f.core.voiceQuiz().isRunning());

        const Run gdbus = gdbusCall(u"QuizMe"_s, {u"jupiter"_s, QString()});
        QVERIFY(gdbus.exitCode != 0);
        QVERIFY2(gdbus.err.contains(QuizError::deckNotFound().description()), qPrintable(gdbus.err));
    }

    void overlongArgumentsAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("message");

        const QString longestDeck(VoiceBusService::maxDeckLength, u'x');
        const QString longestAnswer(VoiceBusService::maxAnswerLength, u'x');
        const QString deckRefused = u"A deck name has at most 1000 characters."_s;
        const QString notFound = QuizError::deckNotFound().description();
        QTest::newRow("deck at the limit is looked up")
            << u"NonstopQuiz"_s << QVariantList{longestDeck} << notFound;
        QTest::newRow("deck past the limit")
            << u"NonstopQuiz"_s << QVariantList{longestDeck + u'x'} << deckRefused;
        QTest::newRow("quiz deck past the limit")
            << u"QuizMe"_s << QVariantList{longestDeck + u'x', QString()} << deckRefused;
        QTest::newRow("answer past the limit")
            << u"QuizMe"_s << QVariantList{u"planets"_s, longestAnswer + u'x'}
            << u"An answer has at most 10000 characters."_s;
        QTest::newRow("20 million characters")
            << u"QuizMe"_s << QVariantList{u"planets"_s, QString(20'000'000, u'x')}
            << u"An answer has at most 10000 characters."_s;
    }

    void overlongArgumentsAreRefusedAtOnce()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, message);
        Fixture f;
        const QDBusMessage reply = f.call(method, arguments);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), VoiceBusService::errorName);
        QCOMPARE(reply.errorMessage(), message);
        QVERIFY(!f.core.voiceQuiz().isRunning());
        QVERIFY(!StudyProgress::readBoxes(f.core.preferences()).contains(u"planets|Red planet"_s));
    }

    // `quillet voice` while the app runs: the app performs the actions; the conversation ends with
    // its input.
    void theDispatcherUsesTheRunningApp()
    {
        Fixture f;
        Caller caller(f, {u"quiz me on planets in quillet"_s, u"Mars"_s});
        for (qsizetype line = 1; line <= 2; ++line) {
            QTRY_COMPARE(caller.speech->lines.size(), line);
            caller.speech->finishCurrent();
        }
        QTRY_COMPARE(caller.exitCode, VoiceDispatcher::performed);
        QCOMPARE(caller.out, (QStringList{u"Red planet?"_s, u"Correct! Mars."_s}));
        QCOMPARE(StudyProgress::readBoxes(f.core.preferences()).value(u"planets|Red planet"_s), 2);
    }

    // The app plays the quiz, so it says the dialog itself and then the first card, while the
    // caller only shows it: one voice at a time, and nothing cut off.
    void aNonstopQuizThroughTheRunningAppSaysItsDialogFirst()
    {
        Fixture f;
        Caller caller(f, {u"nonstop quiz on planets in quillet"_s}, &f.room);

        QTRY_COMPARE(caller.out, QStringList{nonstopDialog});
        QCOMPARE(f.room.said(), QStringList{nonstopDialog});
        QTRY_COMPARE(caller.exitCode, VoiceDispatcher::performed);
        QCOMPARE(f.room.said(), QStringList{nonstopDialog});
        QVERIFY(caller.speech->lines.isEmpty());

        RecordingSynthesiser *quizVoice = f.room.lines.constFirst().speaker;
        quizVoice->finishCurrent();
        f.gaps->elapse();
        QCOMPARE(f.room.said(), (QStringList{nonstopDialog, u"Red planet"_s}));
        QCOMPARE(f.room.lines.constLast().speaker, quizVoice);
        QVERIFY(f.core.voiceQuiz().isRunning());
    }
};

QTEST_GUILESS_MAIN(TestVoiceBus)
#include "tst_voicebus.moc"
