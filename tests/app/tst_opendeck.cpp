#include "AppProcess.h"
#include "DeckDocument.h"
#include "RepositoryServer.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The real app started on a deck from the command line, as a benchmark or a launcher starts it:
// the deck's screen opens over the tiles, and --report-first-frame says when each is first drawn.
// The test's event loop keeps running while the app runs, since the repository server answers
// from this process.
class TestOpenDeck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;

    void start(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = appEnvironment(m_server->baseUrl(), m_folder.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    }

    // Waits, the event loop running, for `count` more "first-frame" lines; any other line fails.
    static bool waitForFrames(QProcess &process, int count)
    {
        int seen = 0;
        bool unexpected = false;
        const bool ended = QTest::qWaitFor(
            [&] {
                while (process.canReadLine() && seen < count) {
                    const QByteArray line = process.readLine();
                    unexpected = unexpected || line != "first-frame\n";
                    ++seen;
                }
                return seen == count || process.state() == QProcess::NotRunning;
            },
            30'000);
        return ended && seen == count && !unexpected;
    }

    static void end(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(30'000)) {
            process.kill();
            process.waitForFinished();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
        QVERIFY(m_server->listen());
        QFile served(m_folder.filePath(u"decks.json"_s));
        QVERIFY(served.open(QIODevice::WriteOnly));
        served.write(DeckDocument::write(DeckFile{
            {Deck{u"planets"_s, u"Planets"_s, {{u"Red planet"_s, u"Mars"_s}, {u"Ringed"_s, u"Saturn"_s}}}}}));
    }

    void deckScreenIsReportedOnceDrawn_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("study") << u"--study"_s;
        QTest::newRow("quiz") << u"--quiz"_s;
    }

    // The tiles' frame and the deck screen's: two lines, whichever frames they come in.
    void deckScreenIsReportedOnceDrawn()
    {
        QFETCH(QString, option);
        QProcess app;
        start(app, {u"--report-first-frame"_s, option, u"planets"_s});
        const bool drawn = waitForFrames(app, 2);
        const QProcess::ProcessState state = app.state();
        end(app);
        QVERIFY2(drawn, app.readAllStandardError().constData());
        QCOMPARE(state, QProcess::Running);
    }

    // Without a deck on the command line the tiles' frame is the only one reported until a deck
    // opens; a second start opening one in the window is reported as its first screen.
    void secondStartOpeningADeckIsReported()
    {
        QProcess app;
        start(app, {u"--report-first-frame"_s});
        QVERIFY(waitForFrames(app, 1));
        QTest::qWait(500);
        QVERIFY(!app.canReadLine());

        QProcess second;
        start(second, {u"--study"_s, u"planets"_s});
        QSignalSpy done(&second, &QProcess::finished);
        QVERIFY(done.wait(30'000));
        QCOMPARE(second.exitCode(), 0);
        const bool drawn = waitForFrames(app, 1);
        end(app);
        QVERIFY(drawn);
    }

    void badDeckOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown deck to study")
            << QStringList{u"--study"_s, u"nowhere"_s} << 1
            << u"quillet: There is no deck \u201cnowhere\u201d in the deck document.\n"_s;
        QTest::newRow("study and quiz")
            << QStringList{u"--study"_s, u"planets"_s, u"--quiz"_s, u"planets"_s} << 2
            << u"quillet: --study and --quiz each open a deck: give one of them. Try 'quillet --help'.\n"_s;
        QTest::newRow("study without a deck")
            << QStringList{u"--study"_s} << 2
            << u"quillet: Missing value after '--study'. Try 'quillet --help'.\n"_s;
    }

    void badDeckOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QProcess app;
        start(app, arguments);
        QSignalSpy done(&app, &QProcess::finished);
        if (app.state() != QProcess::NotRunning && !done.wait(30'000)) {
            end(app);
            QFAIL("the app did not end");
        }
        QCOMPARE(QString::fromUtf8(app.readAllStandardError()), err);
        QCOMPARE(app.exitCode(), exitCode);
    }
};

QTEST_GUILESS_MAIN(TestOpenDeck)
#include "tst_opendeck.moc"
