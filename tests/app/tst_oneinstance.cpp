#include "AppConfig.h"
#include "DeckDocument.h"
#include "RepositoryServer.h"
#include "WindowBusService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QUILLET_RAW_HOST"_s, m_server->baseUrl().toString());
        environment.insert(u"QUILLET_OWNER"_s, u"owner"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, m_folder.filePath(u"config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, m_folder.filePath(u"cache"_s));
        environment.insert(u"QUILLET_SPEECH_ENGINE"_s, u"flite"_s);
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

    // Whether the first window answers at the app's name.
    static bool firstWindowAnswers()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(AppConfig::applicationId, WindowBusService::objectPath,
                                           WindowBusService::interfaceName, u"Raise"_s));
        return reply.type() == QDBusMessage::ReplyMessage;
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
        start(m_first, {});
        QTRY_VERIFY_WITH_TIMEOUT(firstWindowAnswers(), 30'000);
    }

    void cleanupTestCase()
    {
        m_first.terminate();
        QSignalSpy done(&m_first, &QProcess::finished);
        if (m_first.state() != QProcess::NotRunning && !done.wait(30'000))
            m_first.kill();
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
        QVERIFY(firstWindowAnswers());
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
