/*
 * Runs the program named by QUILLET_BINARY as a child process with `voice` as its first argument,
 * and checks its exit code, standard output and standard error. start() prepares the environment,
 * quillet() adds the standard input, and finished() waits and gathers the result into a Run. One
 * server and one folder serve the whole class, so the count of downloads and the copy kept by one
 * run carry over to later runs. The last two tests also use the session bus, and skip without one:
 * in one the child hosts the nonstop quiz itself, in the other it hands the quiz to an app living
 * in this process.
 */
#include "AppConfig.h"
#include "AppCore.h"
#include "AppProcess.h"
#include "DeckDocument.h"
#include "MprisPlayer.h"
#include "QuizError.h"
#include "RepositoryServer.h"
#include "TestSetup.h"
#include "VoiceQuizEngine.h"

#include <QCoro/QCoroTask>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// One deck with one card, so the question is "Red planet?" whichever card a run picks.
const Deck planets{u"planets"_s, u"Planets"_s, {{u"Red planet"_s, u"Mars"_s}}};
// Compared word for word, with a newline added, both when the command hosts the quiz and when a
// running app does: the user reads the same line either way.
const QString nonstopDialog =
    u"Starting Planets. I'll read a card, give you a moment, then say the answer. Use next to skip, pause to stop."_s;

struct Run
{
    // What finished() returns after a timeout keeps this -1, which matches none of the exit codes
    // expected below (0, 1 and 2).
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// `quillet voice` run as a user runs it, with the real speech engine, against the local repository
// server; the test's event loop keeps going meanwhile, since the server (and a running app) answer
// from this process.
class TestVoiceCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Declared after the folder, so it is destroyed first, while the files it serves still exist.
    std::unique_ptr<RepositoryServer> m_server;

    // Returns without waiting for the process to end, so a test can act on it while it runs and
    // call finished() later.
    void start(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = appEnvironment(m_server->baseUrl(), m_folder.path());
        // Taken out so that the child has no display to connect to, whatever session the test
        // itself runs in: the command has to work without a screen.
        for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(variable));
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("QUILLET_BINARY"), QStringList{u"voice"_s} + arguments);
    }

    // One whole run, from start to end. Without `input` the child finds its standard input empty
    // and at its end.
    Run quillet(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        start(process, arguments);
        // QProcess buffers these bytes and sends them as the event loop runs, so nothing has to
        // wait for the child to be ready.
        process.write(input);
        // The child sees the end of its input once the buffered bytes are out; left open, a run
        // reading utterances would go on waiting for the next line until finished() gives up.
        process.closeWriteChannel();
        return finished(process);
    }

    // Waits with a signal spy because that runs this thread's event loop.
    // QProcess::waitForFinished() would block it, and a child waiting for the server in this
    // process would then never get its answer.
    static Run finished(QProcess &process)
    {
        // The state is looked at as well, since a process that has already ended sends no further
        // signal and the wait would last the full minute. The spy is in place before that look, so
        // no end falls between the two.
        QSignalSpy done(&process, &QProcess::finished);
        if (process.state() != QProcess::NotRunning && !done.wait(60'000))
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Counts from the start of the server, not of the test, so a test that compares it depends on
    // the runs before it.
    int requests() const { return m_server->requestCount(m_server->decksPath()); }

    // A recording of `words` in a synthetic voice, or empty when flite could not make one.
    QString record(const QString &name, const QString &words)
    {
        const QString path = m_folder.filePath(name);
        QProcess flite;
        flite.start(u"flite"_s, {u"-t"_s, words, u"-o"_s, path});
        // Blocking is fine here, since flite asks nothing of the server. A flite that does not
        // start, fails or takes over 30 seconds gives the empty path, which the callers check
        // before they use it.
        return flite.waitForFinished(30'000) && flite.exitCode() == 0 ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
        QVERIFY(m_server->listen());
        QFile served(m_folder.filePath(u"decks.json"_s));
        QVERIFY(served.open(QIODevice::WriteOnly));
        // May sit in the file's buffer until `served` closes at the end of this function, which is
        // still before the first run asks for the document.
        served.write(DeckDocument::write(DeckFile{{planets}}));
    }

    // The messages are the middle part only; badUsage() puts the program's name before them and
    // the hint after.
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << u"unknown option '--bogus'."_s;
        QTest::newRow("a word without --say")
            << QStringList{u"planets"_s}
            << u"voice takes its utterances from --say, --listen, --listen-file or standard input."_s;
        // No a.wav is made for this row: the clash of options is reported, not a file that cannot
        // be read.
        QTest::newRow("two recognisers") << QStringList{u"--listen"_s, u"--listen-file"_s, u"a.wav"_s}
                                         << u"voice takes one of --listen and --listen-file."_s;
        // The argument is there but holds only a space, which counts as no words.
        QTest::newRow("an empty --say")
            << QStringList{u"--say"_s, u" "_s} << u"--say needs the words of an utterance."_s;
    }

    // The first row, for example, expects "quillet: unknown option '--bogus'. Try 'quillet
    // --help'." on standard error, exit code 2, and nothing on standard output.
    void badUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = quillet(arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, u"quillet: "_s + message + u" Try 'quillet --help'.\n"_s);
        QCOMPARE(run.out, QString());
    }

    // Each input line is one utterance: the first asks for a question, the second answers it.
    // "it's Mars!" counts as "Mars" despite the extra word and the punctuation.
    void answersOnStandardInputThenFromTheCache()
    {
        const Run run = quillet({}, "Quiz me on the planets in Quillet\nit's Mars!\n");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, u"Red planet?\nCorrect! Mars.\n"_s);
        // One download since the server started, so this also needs the badUsage() runs before it
        // to have asked for nothing.
        QCOMPARE(requests(), 1);

        // The download was kept: the next run asks the network nothing.
        const Run again = quillet({u"--say"_s, u"ask me a planets question in quillet"_s});
        // The utterances end with the question still unanswered, and that is a success; only a run
        // that never reaches a question ends with 2 below.
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out, u"Red planet?\n"_s);
        QCOMPARE(requests(), 1);
    }

    // Spoken, not typed: the question asked from a recording of the command, the verdict from a
    // recording of the answer, each after what was heard.
    void listensToRecordings()
    {
        const QString command = record(u"command.wav"_s, u"quiz me on planets in quillet"_s);
        const QString answer = record(u"answer.wav"_s, u"mars"_s);
        QVERIFY(!command.isEmpty() && !answer.isEmpty());
        const Run run = quillet({u"--listen-file"_s, command, u"--listen-file"_s, answer});
        QCOMPARE(run.exitCode, 0);
        // The output ends in a newline, which would otherwise give an empty last part and a count
        // of 5.
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // A failed comparison returns from the test, so the at() calls below never reach past the
        // end of the list.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), u"Heard: Quiz me on Planets in Quillet"_s);
        QCOMPARE(lines.at(1), u"Red planet?"_s);
        QVERIFY2(lines.at(2).startsWith(u"Heard: "_s), qPrintable(lines.at(2)));
        // The recogniser may not hear one short synthetic word right, so the expected verdict
        // follows from the line it printed: "Heard: Mars" must lead to "Correct! Mars.", anything
        // without "mars" to the other verdict.
        const QString verdict = lines.at(2).contains(u"mars"_s, Qt::CaseInsensitive)
                                    ? u"Correct! Mars."_s
                                    : u"Not quite \u2014 it's Mars."_s;
        QCOMPARE(lines.at(3), verdict);
    }

    // As the desktop entry's action runs it: the command given in words, the deck heard after
    // "Which deck?" (and here the answer after the question).
    void saysThenListens()
    {
        const QString deck = record(u"deck.wav"_s, u"planets"_s);
        const QString answer = record(u"answer.wav"_s, u"mars"_s);
        QVERIFY(!deck.isEmpty() && !answer.isEmpty());
        const Run run = quillet(
            {u"--say"_s, u"Quiz me in Quillet"_s, u"--listen-file"_s, deck, u"--listen-file"_s, answer});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Only recordings are echoed as "Heard:", so the words given by --say add no line. The
        // fifth line is the verdict, which is counted but not compared because it depends on what
        // was heard.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), u"Which deck?"_s);
        QCOMPARE(lines.at(1), u"Heard: Planets"_s);
        QCOMPARE(lines.at(2), u"Red planet?"_s);
        QVERIFY2(lines.at(3).startsWith(u"Heard: "_s), qPrintable(lines.at(3)));
    }

    // Exit code 1 stands for a deck that was asked for and not found, 2 for utterances that ended
    // before any question was put.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The unknown name in the first utterance brings "Which deck?", and the second utterance
        // is the reply to it. When that is unknown too the run gives up with the error instead of
        // asking again.
        QTest::newRow("deck not found")
            << QStringList{u"quiz me on Jupiter in Quillet"_s, u"Jupiter"_s} << 1 << u"Which deck?\n"_s
            << QuizError::deckNotFound().description() + u'\n';
        QTest::newRow("no phrase") << QStringList{u"hello"_s} << 2 << QString() << QString();
        QTest::newRow("ended at which deck")
            << QStringList{u"quiz me in Quillet"_s} << 2 << u"Which deck?\n"_s << QString();
        // With no --say at all the run turns to standard input, which quillet() closes with
        // nothing in it.
        QTest::newRow("empty input") << QStringList() << 2 << QString() << QString();
    }

    // Turns each utterance into its own --say pair, so {"a", "b"} becomes --say a --say b, in that
    // order.
    void exitCodes()
    {
        QFETCH(QStringList, said);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QStringList arguments;
        for (const QString &words : said)
            arguments << u"--say"_s << words;
        const Run run = quillet(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // An empty `out` leaves standard output unchecked, while an empty `err` does mean that
        // nothing may be written to standard error.
        if (!out.isEmpty())
            QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
    }

    void hostsTheQuizUntilItIsStopped_data()
    {
        QTest::addColumn<bool>("byMediaKeys"); // else by Ctrl+C
        QTest::newRow("by the media keys") << true;
        QTest::newRow("by Ctrl+C") << false;
    }

    // No app is running here, so the command plays the quiz itself and stays alive until something
    // stops it. Both ways of stopping have to leave the same output, exit code and free bus names.
    void hostsTheQuizUntilItIsStopped()
    {
        QFETCH(bool, byMediaKeys);
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run inside scripts/headless-session");
        // Looked for before the child is started, so a missing playerctl shows as itself and not
        // as a stop that never arrives.
        QVERIFY(!QStandardPaths::findExecutable(u"playerctl"_s).isEmpty());
        QProcess process;
        start(process, {u"--say"_s, u"Nonstop quiz on planets in Quillet"_s});
        // The quiz, its dialog first, plays in this process's own media player.
        QTRY_COMPARE_WITH_TIMEOUT(playerStatus(), u"Playing"_s, 60'000);
        // The command must still be there while the quiz plays, holding the application's bus
        // name.
        QCOMPARE(process.state(), QProcess::Running);
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(AppConfig::applicationId));
        if (byMediaKeys)
            QProcess::execute(u"playerctl"_s, {u"--player=quillet"_s, u"stop"_s});
        else
            ::kill(pid_t(process.processId()), SIGINT);
        // Ctrl+C is an ordinary end here, so it too must give exit code 0 and not a death by
        // signal.
        const Run run = finished(process);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, nonstopDialog + u'\n');
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QVERIFY(!bus->isServiceRegistered(MprisPlayer::serviceName));
        QVERIFY(!bus->isServiceRegistered(AppConfig::applicationId));
    }

    // An AppCore in this process plays the part of the running app. The child only passes the
    // command on and exits; it gets its answer because finished() keeps this event loop turning.
    void theRunningAppPlaysTheQuiz()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run inside scripts/headless-session");
        // The app's own folder, apart from the one the child processes are given, so the two share
        // no stored state.
        QTemporaryDir appFolder;
        AppCore::Setup setup = testSetup(appFolder.path(), m_server->decksUrl());
        setup.bus = QDBusConnection::sessionBus();
        AppCore app(std::move(setup));
        // As the app window does at start; the actions then read the decks it shows.
        QCoro::waitFor(app.store().load());

        const Run run = quillet({u"--say"_s, u"Drill me on planets in Quillet"_s});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, nonstopDialog + u'\n');
        // The child has exited by now, so the quiz can only be playing in the app.
        QVERIFY(app.voiceQuiz().isRunning());
        QCOMPARE(app.voiceQuiz().deck()->name, u"Planets"_s);

        // A new process stops what an earlier one began, since the quiz belongs to the app and not
        // to the command that asked for it.
        QCOMPARE(quillet({u"--say"_s, u"End the quiz in Quillet"_s}).out, u"Quiz stopped.\n"_s);
        QVERIFY(!app.voiceQuiz().isRunning());
    }
};

QTEST_GUILESS_MAIN(TestVoiceCommand)
#include "tst_voicecommand.moc"
