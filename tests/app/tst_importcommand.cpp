/*
 * Starts the built quillet program as a child process for each case and compares its output, error
 * text and exit code exactly. quillet() does the running and returns all three in a Run; dryRun()
 * feeds it small CSV files, and the last test an installed vocabulary file, if there is one.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// quillet import of a file, run as a user would run it, with no display.
class ImportCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dryRun_data();
    void dryRun();
    void printsDebianVocabularyFile();

private:
    // Shared by all rows, so dryRun() clears words.csv before each.
    QTemporaryDir m_folder;
};

namespace {

struct Run
{
    // Stays -1 when the program did not start or finish in time, a value no row expects.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run quillet(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Also drops a platform chosen by the caller's environment, which could otherwise hide a need
    // for a display.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

void ImportCommandTest::dryRun_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("file"); // written as words.csv (unless null), given last
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // The header is skipped, the line break and the tab inside fields become spaces, and "alone"
    // has no back, so it is only counted in the note.
    const QByteArray csv = "front,back\nperro,\"dog\nhound\"\n\"tab\there\",x\nalone\n";
    QTest::newRow("cards, one a line; notes on standard error")
        << QStringList{u"--dry-run"_s} << csv << 0 << "perro\tdog hound\ntab here\tx\n"_ba
        << "1 row without both a front and a back was left out\n"_ba;
    QTest::newRow("a damaged file")
        << QStringList{u"--dry-run"_s} << "a,\"b\n"_ba << 1 << ""_ba
        << "quillet: Couldn't import words.csv: the quoted field that starts on line 1 is not "
           "closed.\n"_ba;
    QTest::newRow("a missing file is a file, not a link")
        << QStringList{u"--dry-run"_s, u"--name"_s, u"x"_s} << QByteArray() << 1 << ""_ba
        << "quillet: Couldn't import words.csv: there is no such file.\n"_ba;
    // The path is added after other.csv, which makes two files: exit code 2, where a failed import
    // gives 1.
    QTest::newRow("two files") << QStringList{u"--dry-run"_s, u"other.csv"_s} << csv << 2 << ""_ba
                               << "quillet: import takes one FILE or LINK. Try 'quillet --help'.\n"_ba;
}

void ImportCommandTest::dryRun()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const QString path = m_folder.filePath(u"words.csv"_s);
    QFile::remove(path);
    // A null array means no file at all; an empty one would still create it.
    if (!file.isNull()) {
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(file);
    }

    const Run run = quillet(QStringList{u"import"_s} + options + QStringList{path});
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.exitCode, exitCode);
}

void ImportCommandTest::printsDebianVocabularyFile()
{
    const QString path = u"/usr/share/apps/kvtml/de/animals.kvtml"_s;
    if (!QFile::exists(path))
        QSKIP("Debian's kdeedu-kvtml-data is not installed (scripts/bootstrap installs it).");
    const Run run = quillet({u"import"_s, u"--dry-run"_s, path});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith("Katze\tDieses beliebte Haustier schnurrt.\n"),
             run.out.left(200).constData());
    // One line for each card.
    QCOMPARE(run.out.count('\n'), 47);
    QCOMPARE(run.err, ""_ba);
}

// Needs no display for the test itself either.
QTEST_GUILESS_MAIN(ImportCommandTest)
#include "tst_importcommand.moc"
