/*
 * Runs the quillet program as a child process and compares its exit code, standard output and
 * standard error with what a user should see. run() points the program at a RepositoryServer
 * living in the test process, through environment variables, and gives it an empty home. The dry
 * runs share one server, while the tests that save set up their own on a temporary folder, so that
 * their commits can be counted from zero. After a save, the document is read back from that server
 * to see what was stored.
 */
#include "DeckDocument.h"
#include "RepositoryServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

using namespace Qt::StringLiterals;

// quillet import, run as a user runs it, on the fixture pages the local server serves and on
// flashcard files.
class ImportCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dryRunPrintsStatusAndCards_data();
    void dryRunPrintsStatusAndCards();
    void savesTheCardsAsTheNamedDeck();
    void fileDryRun_data();
    void fileDryRun();
    void printsDebianVocabularyFile();
    void savesAFileAsItsDeck();

private:
    // Runs quillet import with `arguments` against the server; its exit code, output and errors.
    std::tuple<int, QString, QString> run(const QStringList &arguments, const RepositoryServer &server,
                                          const QString &token = {});

    // Shared by the dry runs, and listening from initTestCase() on.
    std::unique_ptr<RepositoryServer> m_server;
    // Holds the flashcard files of all the tests, so each test either uses a file name of its own
    // or clears away the old file first.
    QTemporaryDir m_files;
};

void ImportCommandTest::initTestCase()
{
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, QStringLiteral(QUILLET_TEST_DATA));
    m_server->setMediaFolder(QStringLiteral(QUILLET_TEST_DATA "/pages"));
    QVERIFY(m_server->listen());
}

void ImportCommandTest::dryRunPrintsStatusAndCards_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "import"; {page} is a fixture's address
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("cards")
        << QStringList{u"--dry-run"_s, u"{page}/terms.html"_s} << 0
        << u"Loading\u2026\n2 cards found\nMercury\tClosest to the sun\nVenus\tHottest planet\n"_s
        << QString();
    // The failure shows up twice: as a status line on standard output and, with the program's name
    // in front, on standard error.
    QTest::newRow("refused") << QStringList{u"--dry-run"_s, RepositoryServer::closedOrigin().toString()} << 1
                             << u"Loading\u2026\nnet::ERR_CONNECTION_REFUSED\n"_s
                             << u"quillet: net::ERR_CONNECTION_REFUSED\n"_s;
    // Arguments that cannot be used end with code 2 and print nothing on standard output; a load
    // that fails ends with 1.
    QTest::newRow("not a link") << QStringList{u"--dry-run"_s, u"https://"_s} << 2 << QString()
                                << u"quillet: That doesn't look like a link\n"_s;
    QTest::newRow("no link") << QStringList{u"--dry-run"_s} << 2 << QString()
                             << u"quillet: import takes one FILE or LINK. Try 'quillet --help'.\n"_s;
}

std::tuple<int, QString, QString> ImportCommandTest::run(const QStringList &arguments,
                                                         const RepositoryServer &server, const QString &token)
{
    // A fresh home for each run keeps the settings of whoever runs the tests out of the result. It
    // is declared before the process, so it is removed only after the process object is gone.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    // Both hosts lead to the local server, so reading and committing reach the same document.
    environment.insert(u"QUILLET_RAW_HOST"_s, server.baseUrl().toString());
    environment.insert(u"QUILLET_API_HOST"_s, server.baseUrl().toString());
    environment.insert(u"QUILLET_OWNER"_s, u"owner"_s);
    environment.insert(u"QUILLET_GITHUB_TOKEN"_s, token);
    QProcess process;
    process.setProcessEnvironment(environment);
    // QUILLET_BINARY has to name the built program in the environment of the test.
    process.start(qEnvironmentVariable("QUILLET_BINARY"), QStringList{u"import"_s} + arguments);
    // The server answers on this thread, so the wait keeps the event loop running.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000))
        return {-1, {}, u"still running"_s};
    // A crash gives -1, as running out of time does, so neither can pass for an exit code of the
    // program.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void ImportCommandTest::dryRunPrintsStatusAndCards()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // The rows cannot know the server's address, so it is filled in here: {page}/terms.html
    // becomes the base address followed by /media/terms.html.
    for (QString &argument : arguments)
        argument.replace(u"{page}"_s, m_server->baseUrl().toString() + u"/media"_s);
    const auto [code, printed, errors] = run(arguments, *m_server);
    // Standard error comes first because a failed comparison ends the test, and the program's own
    // message explains the most.
    QCOMPARE(errors, err);
    QCOMPARE(printed, out);
    QCOMPARE(code, exitCode);
}

void ImportCommandTest::savesTheCardsAsTheNamedDeck()
{
    QTemporaryDir folder;
    QFile decks(folder.filePath(u"decks.json"_s));
    QVERIFY(decks.open(QIODevice::WriteOnly));
    decks.write(DeckDocument::write(DeckFile{{Deck{u"biology"_s, u"Biology"_s, {{u"Cell"_s, u"Unit"_s}}}}}));
    // Closing flushes what was written, so the server finds the whole document in the folder.
    decks.close();
    RepositoryServer server(u"owner"_s, folder.path());
    server.setMediaFolder(QStringLiteral(QUILLET_TEST_DATA "/pages"));
    server.setAccessToken(u"command-token"_s);
    QVERIFY(server.listen());

    const auto [code, printed, errors] =
        run({u"--name"_s, u"Ocean Life"_s, server.baseUrl().toString() + u"/media/terms.html"_s}, server,
            u"command-token"_s);
    QCOMPARE(errors, QString());
    // Only the end is compared, since the status lines of the page load come before the cards.
    QVERIFY2(
        printed.endsWith(
            u"Venus\tHottest planet\nSaved 2 cards as Ocean Life \u2014 live on all your devices in about a minute\n"_s),
        qPrintable(printed));
    QCOMPARE(code, 0);
    QCOMPARE(server.commits().size(), 1);
    // The id comes from the given name, and the source is the host of the link without its port.
    QCOMPARE(server.commits().first().message, u"feat: import deck ocean-life (2 cards) from 127.0.0.1"_s);
    const Result<DeckFile> held = DeckDocument::read(server.document());
    QVERIFY(held);
    // The new deck goes behind the one the document already held.
    QCOMPARE(held->decks.last().id, u"ocean-life"_s);
    QCOMPARE(held->decks.last().cards.size(), 2);

    // A refused fetch is told on standard error, and nothing is committed.
    const auto [refusedCode, refusedOut, refusedErrors] =
        run({server.baseUrl().toString() + u"/media/terms.html"_s}, server, u"wrong"_s);
    QCOMPARE(refusedCode, 1);
    QVERIFY2(refusedErrors.startsWith(u"quillet: GitHub 401: "_s), qPrintable(refusedErrors));
    // Still the one commit of the first run.
    QCOMPARE(server.commits().size(), 1);
}

void ImportCommandTest::fileDryRun_data()
{
    QTest::addColumn<QByteArray>("file"); // written as words.csv unless null, given last
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // One card takes one line with a tab between its sides, so a line break or tab inside a field
    // is printed as a space. The heading row is neither printed nor counted as left out; only the
    // row with a single field is.
    QTest::newRow("cards one a line, what was left out on standard error")
        << "front,back\nperro,\"dog\nhound\"\n\"tab\there\",x\nalone\n"_ba << 0
        << u"perro\tdog hound\ntab here\tx\n"_s << u"1 row without both a front and a back was left out\n"_s;
    // Nothing is printed on standard output, not even the field read before the damage.
    QTest::newRow("a damaged file")
        << "a,\"b\n"_ba << 1 << QString()
        << u"quillet: Couldn't import words.csv: the quoted field that starts on line 1 is not closed.\n"_s;
    QTest::newRow("a missing file is a file, not a link")
        << QByteArray() << 1 << QString()
        << u"quillet: Couldn't import words.csv: there is no such file.\n"_s;
}

void ImportCommandTest::fileDryRun()
{
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QString path = m_files.filePath(u"words.csv"_s);
    // The rows share one path, so a file left by the row before would make the missing file exist.
    QFile::remove(path);
    // Null means no file at all; a row with an empty but non-null array would still get an empty
    // file.
    if (!file.isNull()) {
        // The object ends with this block, which closes the file and flushes it before the program
        // reads it.
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(file);
    }

    const auto [code, printed, errors] = run({u"--dry-run"_s, path}, *m_server);
    QCOMPARE(errors, err);
    QCOMPARE(printed, out);
    QCOMPARE(code, exitCode);
}

void ImportCommandTest::printsDebianVocabularyFile()
{
    const QString path = u"/usr/share/apps/kvtml/de/animals.kvtml"_s;
    if (!QFile::exists(path))
        QSKIP("Debian's kdeedu-kvtml-data is not installed (scripts/bootstrap installs it).");
    const auto [code, printed, errors] = run({u"--dry-run"_s, path}, *m_server);
    QCOMPARE(errors, QString());
    QVERIFY2(printed.startsWith(u"Katze\tDieses beliebte Haustier schnurrt.\n"_s),
             qPrintable(printed.left(200)));
    // A card takes exactly one line, so 47 line ends mean 47 cards.
    QCOMPARE(printed.count(u'\n'), 47);
    QCOMPARE(code, 0);
}

void ImportCommandTest::savesAFileAsItsDeck()
{
    QTemporaryDir folder;
    QFile decks(folder.filePath(u"decks.json"_s));
    QVERIFY(decks.open(QIODevice::WriteOnly));
    decks.write(DeckDocument::write(DeckFile{{Deck{u"biology"_s, u"Biology"_s, {{u"Cell"_s, u"Unit"_s}}}}}));
    decks.close();
    RepositoryServer server(u"owner"_s, folder.path());
    server.setAccessToken(u"command-token"_s);
    QVERIFY(server.listen());
    // No name is given to the command, so the deck is called after the file without its suffix:
    // Spanish Verbs, with the id spanish-verbs. The commit names the whole file name as its
    // source.
    const QString path = m_files.filePath(u"Spanish Verbs.tsv"_s);
    QFile tsv(path);
    QVERIFY(tsv.open(QIODevice::WriteOnly));
    tsv.write("ser\tto be\nir\tto go\n");
    tsv.close();

    const auto [code, printed, errors] = run({path}, server, u"command-token"_s);
    QCOMPARE(errors, QString());
    // A file has no page to load, so the output begins with the cards and can be compared whole.
    QCOMPARE(
        printed,
        u"ser\tto be\nir\tto go\nSaved 2 cards as Spanish Verbs \u2014 live on all your devices in about a "
        u"minute\n"_s);
    QCOMPARE(code, 0);
    QCOMPARE(server.commits().size(), 1);
    QCOMPARE(server.commits().first().message,
             u"feat: import deck spanish-verbs (2 cards) from Spanish Verbs.tsv"_s);
    const Result<DeckFile> held = DeckDocument::read(server.document());
    QVERIFY(held);
    QCOMPARE(held->decks.last(),
             (Deck{u"spanish-verbs"_s, u"Spanish Verbs"_s, {{u"ser"_s, u"to be"_s}, {u"ir"_s, u"to go"_s}}}));
}

QTEST_GUILESS_MAIN(ImportCommandTest)
#include "tst_importcommand.moc"
