#include "AppConfig.h"
#include "AppProcess.h"
#include "DeckDocument.h"
#include "RepositoryServer.h"
#include "WindowBusService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QString err;
};

} // namespace

// The real app started twice on the session bus, as a user starts it from a launcher: the second
// start hands its request to the first window and ends. The test's event loop keeps running while
// a start runs, since the repository server answers from this process.
class TestOneInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    QProcess m_first;

    void start(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = appEnvironment(m_server->baseUrl(), m_folder.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    }

    Run quillet(const QStringList &arguments)
    {
        QProcess process;
        start(process, arguments);
        QSignalSpy done(&process, &QProcess::finished);
        if (process.state() != QProcess::NotRunning && !done.wait(30'000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    static bool finish(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.terminate();
        QSignalSpy done(&process, &QProcess::finished);
        if (done.wait(30'000))
            return true;
        process.kill();
        process.waitForFinished();
        return false;
    }

    // Whether a window answers at the app's name.
    static bool windowAnswers()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(AppConfig::applicationId, WindowBusService::objectPath,
                                           WindowBusService::interfaceName, u"Raise"_s));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // The process id of the app's name's owner, 0 when there is none.
    static qint64 nameOwner()
    {
        const QDBusReply<uint> pid =
            QDBusConnection::sessionBus().interface()->servicePid(AppConfig::applicationId);
        return pid.isValid() ? pid.value() : 0;
    }

    static bool firstWindowAnswers(const QProcess &first)
    {
        return windowAnswers() && nameOwner() == first.processId();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(!QDBusConnection::sessionBus()
                     .interface()
                     ->isServiceRegistered(AppConfig::applicationId)
                     .value());
        QVERIFY(m_folder.isValid());
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
        QVERIFY(m_server->listen());
        QFile served(m_folder.filePath(u"decks.json"_s));
        QVERIFY(served.open(QIODevice::WriteOnly));
        served.write(DeckDocument::write(DeckFile{
            {Deck{u"planets"_s, u"Planets"_s, {{u"Red planet"_s, u"Mars"_s}, {u"Ringed"_s, u"Saturn"_s}}}}}));
        served.close();
    }

    void cleanupTestCase() { finish(m_first); }

    // Two starts at once, as a double click on a launcher makes them: one window stays, the other
    // start raises it and ends, whichever of the two claimed the name first.
    void simultaneousStartsOpenOneWindow()
    {
        for (int round = 0; round < 5; ++round) {
            QProcess one;
            QProcess other;
            start(one, {});
            start(other, {});
            QSignalSpy oneDone(&one, &QProcess::finished);
            QSignalSpy otherDone(&other, &QProcess::finished);
            QTRY_VERIFY_WITH_TIMEOUT(oneDone.size() + otherDone.size() == 1, 30'000);
            QProcess &ended = oneDone.isEmpty() ? other : one;
            QProcess &stayed = oneDone.isEmpty() ? one : other;
            QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
            QVERIFY2(ended.exitCode() == 0, ended.readAllStandardError().constData());
            QVERIFY(firstWindowAnswers(stayed));
            QCOMPARE(stayed.state(), QProcess::Running);
            QVERIFY(finish(stayed));
            QTRY_COMPARE_WITH_TIMEOUT(nameOwner(), qint64(0), 10'000);
        }
    }

    // `quillet voice` playing the nonstop quiz holds the app's name while no window runs; a window
    // started then takes it over, later starts reach that window, and the quiz plays on to its end.
    void windowTakesTheNameFromAVoiceCommand()
    {
        QProcess voice;
        start(voice, {u"voice"_s, u"--say"_s, u"Nonstop quiz on planets in Quillet"_s});
        QTRY_COMPARE_WITH_TIMEOUT(playerStatus(), u"Playing"_s, 60'000);
        QCOMPARE(nameOwner(), voice.processId());

        start(m_first, {});
        QTRY_VERIFY_WITH_TIMEOUT(firstWindowAnswers(m_first), 30'000);
        const Run second = quillet({});
        QCOMPARE(second.err, QString());
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(m_first.state(), QProcess::Running);

        QCOMPARE(voice.state(), QProcess::Running);
        QProcess::execute(u"playerctl"_s, {u"--player=quillet"_s, u"stop"_s});
        QSignalSpy voiceDone(&voice, &QProcess::finished);
        QVERIFY(voice.state() == QProcess::NotRunning || voiceDone.wait(30'000));
        QVERIFY2(voice.exitCode() == 0, voice.readAllStandardError().constData());
        QVERIFY(firstWindowAnswers(m_first));
    }

    void secondStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("raise") << QStringList{} << 0 << QString();
        QTest::newRow("demo raises the running one") << QStringList{u"--demo"_s} << 0 << QString();
        QTest::newRow("quiz") << QStringList{u"--quiz"_s, u"planets"_s} << 0 << QString();
        QTest::newRow("study") << QStringList{u"--study"_s, u"planets"_s} << 0 << QString();
        QTest::newRow("unknown deck")
            << QStringList{u"--quiz"_s, u"nowhere"_s} << 1
            << u"quillet: There is no deck \u201cnowhere\u201d in the deck document.\n"_s;
        QTest::newRow("unknown deck to study")
            << QStringList{u"--study"_s, u"nowhere"_s} << 1
            << u"quillet: There is no deck \u201cnowhere\u201d in the deck document.\n"_s;
        QTest::newRow("overlong deck id") << QStringList{u"--quiz"_s, QString(1'001, u'x')} << 1
                                          << u"quillet: A deck id has at most 1000 characters.\n"_s;
    }

    // Whatever the second start asked, the first window keeps running: a deck it does not have
    // is the caller's mistake, not a reason for the window to end.
    void secondStartHandsOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        const Run run = quillet(arguments);
        QCOMPARE(run.err, err);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(m_first.state(), QProcess::Running);
        QVERIFY(firstWindowAnswers(m_first));
    }

    // The voice command still reaches the running app's voice actions.
    void voiceWorksBesideTheWindow()
    {
        QProcess voice;
        start(voice, {u"voice"_s, u"--say"_s, u"Stop the quiz in Quillet"_s});
        QSignalSpy done(&voice, &QProcess::finished);
        QVERIFY(done.wait(60'000));
        QCOMPARE(voice.exitCode(), 0);
        QCOMPARE(m_first.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
