/*
 * Runs the quillet binary as a child process and checks the exit code, standard output and
 * standard error of its validate, format, help and version commands. The test functions go through
 * quillet(), which starts the binary in a controlled environment, feeds it standard input and
 * returns a Run. Documents reach the binary as files in one temporary folder shared by the whole
 * test object, or through standard input. Exit code 0 means success, 1 a document that cannot be
 * read, written or passed, and 2 a wrong command line. The in-place tests also check that a failed
 * run leaves the file and its folder as they were.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What one run of the binary left behind. The default exit code of -1 matches no expected value in
// these tests, so a run that did not start or finish fails the comparison.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the app binary with no display at all: these commands must not need one.
Run quillet(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child otherwise inherits the test's environment. QT_QPA_PLATFORM has to go as well,
    // since a value such as offscreen would let a command that needs a display pass unnoticed.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    // Fixed values for the version rows of commandLine_data(), which expect "quillet 9.8 (build
    // 76)".
    environment.insert(u"QUILLET_VERSION"_s, u"9.8"_s);
    environment.insert(u"QUILLET_BUILD_NUMBER"_s, u"76"_s);
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    process.write(input);
    // Ends the child's standard input once the bytes are written. Without it a command reading "-"
    // would wait for more until the timeout.
    process.closeWriteChannel();
    // Also false when the binary cannot be started. The empty Run then carries exit code -1.
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class DocumentCommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here stops the test functions from running, so they can rely on the folder.
    void initTestCase() { QVERIFY(m_folder.isValid()); }
    void validate_data();
    void validate();
    void formatNormalisesAHandEdit();
    void formatRefusesABrokenDocument();
    void commandLine_data();
    void commandLine();
    void usage_data();
    void usage();
    void formatInPlace_data();
    void formatInPlace();
    void formatInPlaceOnAFullDisk();

private:
    // Puts the bytes in a new file and returns its path. The counter is raised first, so the names
    // run decks-1.json, decks-2.json and so on, and no call overwrites a file that an earlier one
    // wrote.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(u"decks-%1.json"_s.arg(++m_files));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
    int m_files = 0;
};

// The output column has two meanings: with exit code 0 it is the exact standard output, otherwise
// a piece of text that standard error must contain.
void DocumentCommandsTest::validate_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    // One card in the first deck and two in the second: the count is the sum over the decks, 1 + 2
    // = 3.
    QTest::newRow("two decks")
        << QByteArray("{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"cards\":["
                      "{\"front\":\"1\",\"back\":\"2\"}]},{\"id\":\"b\",\"name\":\"B\","
                      "\"cards\":[{\"front\":\"3\",\"back\":\"4\"},{\"front\":\"5\",\"back\":\"6\"}]}]}")
        << 0 << QByteArray("2 decks, 3 cards\n");
    // One of each takes the singular, while zero in the next row takes the plural.
    QTest::newRow("one of each") << QByteArray("{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"cards\":["
                                               "{\"front\":\"1\",\"back\":\"2\"}]}]}")
                                 << 0 << QByteArray("1 deck, 1 card\n");
    QTest::newRow("empty") << QByteArray("{\"decks\":[]}") << 0 << QByteArray("0 decks, 0 cards\n");
    // Decks are numbered from 1 in messages, so the first and only deck is "deck 1".
    QTest::newRow("missing cards") << QByteArray("{\"decks\":[{\"id\":\"a\",\"name\":\"A\"}]}") << 1
                                   << QByteArray("\u201ccards\u201d is missing in deck 1");
    QTest::newRow("not JSON") << QByteArray("{\"decks\": [\n  oops\n]}") << 1 << QByteArray("line 2");
}

void DocumentCommandsTest::validate()
{
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    const Run run = quillet({u"validate"_s, write(document)});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(run.out, output);
    } else {
        // The second argument prints the actual message when the expected text is not in it.
        QVERIFY2(run.err.contains(output), run.err.constData());
        QVERIFY(run.out.isEmpty());
    }
}

void DocumentCommandsTest::formatNormalisesAHandEdit()
{
    const Run run = quillet({u"format"_s, QFINDTESTDATA("fixtures/hand-edited.json")});
    QCOMPARE(run.exitCode, 0);
    QFile expected(QFINDTESTDATA("fixtures/hand-edited.formatted.json"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QCOMPARE(run.out, expected.readAll());
    // The normalised text is a fixed point.
    QCOMPARE(quillet({u"format"_s, write(run.out)}).out, run.out);
}

void DocumentCommandsTest::formatRefusesABrokenDocument()
{
    // The id is a number where a text is expected. Nothing may reach standard output, or a shell
    // redirection would keep half a document.
    const Run broken = quillet({u"format"_s, write("{\"decks\":[{\"id\":1,\"name\":\"N\",\"cards\":[]}]}")});
    QCOMPARE(broken.exitCode, 1);
    QVERIFY(broken.out.isEmpty());
    QVERIFY2(broken.err.contains("\u201cid\u201d in deck 1 must be a text, not a number"),
             broken.err.constData());

    // No file of this name is written. The command line itself is well formed, so the exit code is
    // 1 and not 2.
    const Run missing = quillet({u"format"_s, m_folder.filePath(u"absent.json"_s)});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith("Cannot read "));
}

void DocumentCommandsTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE stands for a file holding the document
    QTest::addColumn<QByteArray>("document");   // also the standard input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // Wrong command lines end with this hint. It starts with a space because it follows the
    // message's full stop on the same line.
    const QByteArray hint = " Try 'quillet --help'.\n";
    QTest::newRow("version") << QStringList{u"--version"_s} << QByteArray() << 0
                             << QByteArray("quillet 9.8 (build 76)\n") << QByteArray();
    QTest::newRow("version, short") << QStringList{u"-v"_s} << QByteArray() << 0
                                    << QByteArray("quillet 9.8 (build 76)\n") << QByteArray();
    QTest::newRow("unknown option") << QStringList{u"--frob"_s} << QByteArray() << 2 << QByteArray()
                                    << "quillet: unknown option '--frob'." + hint;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s, u"x"_s} << QByteArray() << 2
                                     << QByteArray() << "quillet: unknown command 'frobnicate'." + hint;
    // The option exists, but only for format: options are checked against the command they are
    // given to.
    QTest::newRow("another command's option")
        << QStringList{u"validate"_s, u"--in-place"_s, u"FILE"_s} << QByteArray("{\"decks\":[]}") << 2
        << QByteArray() << "quillet: unknown option '--in-place'." + hint;
    QTest::newRow("command without a file") << QStringList{u"format"_s} << QByteArray() << 2 << QByteArray()
                                            << "quillet: format takes one FILE." + hint;
    QTest::newRow("in place on standard input")
        << QStringList{u"format"_s, u"--in-place"_s, u"-"_s} << QByteArray("{\"decks\":[]}") << 2
        << QByteArray() << "quillet: --in-place needs a FILE to replace, not standard input." + hint;

    // The two documents differ only in the misspelt "imgae" key, so any difference in the results
    // comes from that key.
    const QByteArray clean = R"({"decks":[{"id":"a","name":"A","cards":[{"front":"Q","back":"A"}]}]})";
    const QByteArray misspelt =
        R"({"decks":[{"id":"a","name":"A","cards":[{"front":"Q","back":"A","imgae":"https://example.org/a.png"}]}]})";
    // The warning counts cards and decks from 1 and adds the deck's id, here "a".
    const QByteArray misspeltWarning =
        "warning: \u201cimgae\u201d in card 1 of deck 1 (\u201ca\u201d) is unknown: "
        "the app ignores it and drops it when it writes the document.\n";
    QTest::newRow("validate from standard input")
        << QStringList{u"validate"_s, u"-"_s} << clean << 0 << QByteArray("1 deck, 1 card\n") << QByteArray();
    QTest::newRow("format from standard input")
        << QStringList{u"format"_s, u"-"_s} << QByteArray("{\"decks\":[]}") << 0
        << QByteArray("{\n  \"decks\": []\n}\n") << QByteArray();
    QTest::newRow("validate warns") << QStringList{u"validate"_s, u"FILE"_s} << misspelt << 0
                                    << QByteArray("1 deck, 1 card\n") << misspeltWarning;
    // The count is still printed: --strict changes the exit code from 0 to 1, not the output.
    QTest::newRow("validate --strict fails on warnings")
        << QStringList{u"validate"_s, u"--strict"_s, u"FILE"_s} << misspelt << 1
        << QByteArray("1 deck, 1 card\n") << misspeltWarning;
    // The option stands after the file here, so the order of the two must not matter.
    QTest::newRow("validate --strict passes a clean document")
        << QStringList{u"validate"_s, u"-"_s, u"--strict"_s} << clean << 0 << QByteArray("1 deck, 1 card\n")
        << QByteArray();
    // The output has no "imgae" key and is still complete. The warning goes to standard error and
    // so stays out of the formatted text.
    QTest::newRow("format warns about what it drops")
        << QStringList{u"format"_s, u"-"_s} << misspelt << 0
        << QByteArray(
               "{\n  \"decks\": [\n    {\n      \"id\": \"a\",\n      \"name\": \"A\",\n      \"cards\": [\n"
               "        {\n          \"front\": \"Q\",\n          \"back\": \"A\"\n        }\n      ]\n    "
               "}\n  ]\n}\n")
        << misspeltWarning;
    // The text {"decks": is 9 characters long, so the end is found at column 10, one past the last
    // character.
    QTest::newRow("a document that does not read, from standard input")
        << QStringList{u"validate"_s, u"-"_s} << QByteArray("{\"decks\":") << 1 << QByteArray()
        << QByteArray(
               "The deck document is not valid JSON: line 1, column 10: the document ends too early.\n");
}

void DocumentCommandsTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, document);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // Rows without FILE keep their arguments as they are. The path is known only now, as write()
    // picks a new name on each call.
    if (const qsizetype file = arguments.indexOf(u"FILE"_s); file >= 0)
        arguments[file] = write(document);
    const Run run = quillet(arguments, document);
    // Standard error is compared first because a failed comparison ends the function, and the
    // binary's own message tells more than a bare exit code.
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
}

void DocumentCommandsTest::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{u"--help"_s};
    QTest::newRow("-h") << QStringList{u"-h"_s};
    QTest::newRow("help") << QStringList{u"help"_s};
    QTest::newRow("validate --help") << QStringList{u"validate"_s, u"--help"_s};
    // Help wins over the rest of the command line: decks.json is not created by this test.
    QTest::newRow("format -h, with a file") << QStringList{u"format"_s, u"-h"_s, u"decks.json"_s};
}

void DocumentCommandsTest::usage()
{
    QFETCH(QStringList, arguments);
    const Run run = quillet(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.startsWith("Usage: quillet"), run.out.constData());
    QVERIFY(run.out.contains("--in-place"));
    // Decoded first, so that the limit of 80 counts characters and not UTF-8 bytes.
    for (const QString &line : QString::fromUtf8(run.out).split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
    // The text is the same whichever command or spelling asked for it.
    QCOMPARE(run.out, quillet({u"--help"_s}).out);
}

void DocumentCommandsTest::formatInPlace_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("writableFolder");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("after");

    const QByteArray broken = "{\"decks\":[{\"id\":\"a\",\"name\":\"A\"}]}";
    const QByteArray compact = "{\"decks\":[]}";
    QTest::newRow("replaces the file") << compact << true << 0 << QByteArray("{\n  \"decks\": []\n}\n");
    // The expected content equals the input: a document that fails to read must not touch its
    // file.
    QTest::newRow("a document that does not read") << broken << true << 1 << broken;
    // The document is good, but the folder refuses new files. The command must fail and not write
    // over the file directly.
    QTest::newRow("a folder it cannot write to") << compact << false << 1 << compact;
}

void DocumentCommandsTest::formatInPlace()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, writableFolder);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, after);

    // The row's name gives each row a folder of its own, which keeps the permissions and the file
    // listing below apart from other rows.
    const QString folder = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/decks.json"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
    // Closing flushes the buffered bytes before the binary reads the file, and lets the same
    // object open the path again later.
    file.close();
    if (!writableFolder) {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Root ignores the permission bits. If the probe can be created, the row cannot show
        // anything.
        if (QFile probe(folder + u"/probe"_s); probe.open(QIODevice::WriteOnly))
            QSKIP("This user writes into any folder");
    }

    const Run run = quillet({u"format"_s, u"--in-place"_s, path});
    // Restored before the checks, since a failed check returns at once and the temporary folder
    // could then not be emptied.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QByteArray());
    // Both ways round: a success is silent and a failure says something.
    QCOMPARE(run.err.isEmpty(), exitCode == 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
    // No temporary file stays beside the document, whether the run succeeded or failed.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"decks.json"_s});
}

// The written document is larger than the space left: FILE stays whole and the error says why.
void DocumentCommandsTest::formatInPlaceOnAFullDisk()
{
    const QString folder = m_folder.filePath(u"full"_s);
    QVERIFY(QDir().mkpath(folder));
    SmallDisk disk(folder, 32 * 1024);
    if (!disk.mounted())
        QSKIP("This process may not mount a tmpfs");
    // Written without spaces or line breaks, so the formatted text is several times as long as its
    // cards multiply: 40 cards take about 1.1 kB here.
    QByteArray document = "{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"cards\":[";
    for (int i = 0; i < 40; ++i)
        document +=
            QByteArray(i ? "," : "") + "{\"front\":\"Q" + QByteArray::number(i) + "\",\"back\":\"A\"}";
    document += "]}]}";
    const QString path = folder + u"/decks.json"_s;
    QFile file(path);
    // The document goes in first, while there is room. The filler then takes what is left.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
    file.close();
    QFile filler(folder + u"/filler"_s);
    // Unbuffered, so that each write reaches the disk and reports at once that it is full. A
    // buffer would accept the bytes and hide it.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Ends at the first block not taken whole, be it a short write or an error.
    while (filler.write(QByteArray(512, 'x')) == 512) {
    }
    filler.close();

    const Run run = quillet({u"format"_s, u"--in-place"_s, path});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("No space left on device"), run.err.constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), document);
    // The listing is sorted by name. Only the two files made here may remain, with no partial
    // output.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{u"decks.json"_s, u"filler"_s}));
}

// No GUI application is needed here, as the commands run in the child process.
QTEST_GUILESS_MAIN(DocumentCommandsTest)
#include "tst_documentcommands.moc"
