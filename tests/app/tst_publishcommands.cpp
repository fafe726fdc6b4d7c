/*
 * Runs the app's command-line deck commands as child processes and checks their output, exit code
 * and the commits that reach a local repository server. Each test gets a fresh folder holding a
 * one-deck document, and a server over that folder. The commands find the server through
 * environment variables and keep their config and cache in the same folder, so runs within one
 * test share state and separate tests share none. Expected documents are built from the same
 * starting deck and compared in serialized form.
 */
#include "DeckDocument.h"
#include "RepositoryServer.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Set on the server and, by default, passed to each run, so a run is refused only when a test
// gives another token.
const QString serverToken = u"test-token"_s;
const QString savedLine = u"Saved — live on all your devices in about a minute\n"_s;

struct Run
{
    // Stays -1 when a run times out, which matches no exit code expected here.
    int exitCode = -1;
    QString out;
    QString err;
};

DeckFile original()
{
    return DeckFile{{Deck{u"moons"_s, u"Moons"_s, {Card{u"Triton"_s, u"Neptune"_s}}}}};
}

} // namespace

// The commands run as the real binary, without a display, against the local server in this process.
class PublishCommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void savesCommitAsTheEditorDoesAndDecksListsThem();
    void failures_data();
    void failures();
    void refreshFailureListsTheOfflineCopy();

private:
    Run quillet(const QStringList &arguments, const QString &token = serverToken);

    // Declared before the server that serves it, so the folder also outlives the server when
    // members are destroyed in reverse order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RepositoryServer> m_server;
};

void PublishCommandsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile file(m_dir->filePath(u"decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DeckDocument::write(original()));
    // Closing flushes the document to disk before the server can be asked for it.
    file.close();
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_dir->path());
    m_server->setAccessToken(serverToken);
    QVERIFY(m_server->listen());
}

void PublishCommandsTest::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

// Waits with the event loop running, so the server in this process answers meanwhile.
Run PublishCommandsTest::quillet(const QStringList &arguments, const QString &token)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these the binary can't pick up the display or platform plugin of the session running
    // the test.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(u"XDG_CONFIG_HOME"_s, m_dir->filePath(u"config"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, m_dir->filePath(u"cache"_s));
    environment.insert(u"QUILLET_RAW_HOST"_s, m_server->baseUrl().toString());
    environment.insert(u"QUILLET_API_HOST"_s, m_server->baseUrl().toString());
    environment.insert(u"QUILLET_OWNER"_s, u"owner"_s);
    environment.insert(u"QUILLET_GITHUB_TOKEN"_s, token);
    process.setProcessEnvironment(environment);
    // Created before the start, so a process that ends quickly can't finish unseen.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    // A binary that never starts emits no finished signal either, so it also ends here after 30
    // seconds. A process still running is killed by the QProcess destructor.
    if (!finished.wait(30'000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void PublishCommandsTest::savesCommitAsTheEditorDoesAndDecksListsThem()
{
    Run run =
        quillet({u"add-card"_s, u"--image"_s, u" example.org/io.png "_s, u"moons"_s, u"Io"_s, u" Jupiter"_s});
    // Checked before the exit code, so a failed run reports its message rather than just a number.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, savedLine);
    QCOMPARE(run.exitCode, 0);
    run = quillet({u"new-deck"_s, u"Rock Types"_s});
    QCOMPARE(run.out, savedLine);
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(m_server->commits().size(), 2);
    QCOMPARE(m_server->commits().at(0).message, u"feat: add card to moons from desktop"_s);
    QCOMPARE(m_server->commits().at(1).message, u"feat: new deck rock-types from desktop"_s);
    DeckFile expected = original();
    expected.decks[0].cards.append(Card{u"Io"_s, u" Jupiter"_s, u"https://example.org/io.png"_s});
    expected.decks.append(Deck{u"rock-types"_s, u"Rock Types"_s});
    QCOMPARE(m_server->document(), DeckDocument::write(expected));

    run = quillet({u"decks"_s});
    // The third column counts cards: moons had one and gained Io, which makes 2, and the new deck
    // has 0.
    QCOMPARE(run.out, u"moons\tMoons\t2\t0\nrock-types\tRock Types\t0\t0\n"_s);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(m_server->requestCount(m_server->decksPath()), 2); // the reload after each save only
}

// Exit code 1 goes with a request the repository could not fulfil, 2 with a command line that is
// wrong in itself.
void PublishCommandsTest::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");

    QTest::newRow("deck gone") << QStringList{u"add-card"_s, u"gone"_s, u"a"_s, u"b"_s} << serverToken << 1
                               << u"Deck gone not found in decks.json\n"_s;
    QTest::newRow("refused") << QStringList{u"new-deck"_s, u"x"_s} << u"wrong"_s << 1
                             << u"GitHub 401: {\"message\":\"Bad credentials\"}\n"_s;
    QTest::newRow("empty back") << QStringList{u"add-card"_s, u"moons"_s, u"a"_s, QString()} << serverToken
                                << 2
                                << u"quillet: add-card takes a DECK, a FRONT and a BACK, none of them empty. "
                                   u"Try 'quillet --help'.\n"_s;
    QTest::newRow("no name") << QStringList{u"new-deck"_s} << serverToken << 2
                             << u"quillet: new-deck takes one NAME. Try 'quillet --help'.\n"_s;
    QTest::newRow("option of another command")
        << QStringList{u"new-deck"_s, u"--image"_s, u"x"_s, u"y"_s} << serverToken << 2
        << u"quillet: unknown option '--image'. Try 'quillet --help'.\n"_s;
}

void PublishCommandsTest::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, token);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    const Run run = quillet(arguments, token);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.exitCode, exitCode);
    // Whatever the reason, a failed command leaves the repository without a new commit.
    QVERIFY(m_server->commits().isEmpty());
}

void PublishCommandsTest::refreshFailureListsTheOfflineCopy()
{
    // This run fills the cache that the second run falls back on.
    QCOMPARE(quillet({u"decks"_s, u"--refresh"_s}).out, u"moons\tMoons\t1\t0\n"_s);
    // With the served file gone the next refresh fails, though the server still answers.
    QFile::remove(m_dir->filePath(u"decks.json"_s));
    const Run run = quillet({u"decks"_s, u"--refresh"_s});
    // Only the start is compared, since the rest carries the details of the failure.
    QVERIFY2(run.err.startsWith(u"Couldn't refresh decks: "_s), qPrintable(run.err));
    QCOMPARE(run.out, u"moons\tMoons\t1\t0\n"_s);
    QCOMPARE(run.exitCode, 1);
}

QTEST_GUILESS_MAIN(PublishCommandsTest)
#include "tst_publishcommands.moc"
