#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the app binary with no display at all: these commands must not need one.
Run quillet(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class DocumentCommandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_folder.isValid()); }
    void validate_data();
    void validate();
    void formatNormalisesAHandEdit();
    void formatRefusesABrokenDocument();

private:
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

void DocumentCommandsTest::validate_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("two decks")
        << QByteArray("{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"cards\":["
                      "{\"front\":\"1\",\"back\":\"2\"}]},{\"id\":\"b\",\"name\":\"B\","
                      "\"cards\":[{\"front\":\"3\",\"back\":\"4\"},{\"front\":\"5\",\"back\":\"6\"}]}]}")
        << 0 << QByteArray("2 decks, 3 cards\n");
    QTest::newRow("one of each") << QByteArray("{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"cards\":["
                                               "{\"front\":\"1\",\"back\":\"2\"}]}]}")
                                 << 0 << QByteArray("1 deck, 1 card\n");
    QTest::newRow("empty") << QByteArray("{\"decks\":[]}") << 0 << QByteArray("0 decks, 0 cards\n");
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
    const Run broken = quillet({u"format"_s, write("{\"decks\":[{\"id\":1,\"name\":\"N\",\"cards\":[]}]}")});
    QCOMPARE(broken.exitCode, 1);
    QVERIFY(broken.out.isEmpty());
    QVERIFY2(broken.err.contains("\u201cid\u201d in deck 1 must be a text, not a number"),
             broken.err.constData());

    const Run missing = quillet({u"format"_s, m_folder.filePath(u"absent.json"_s)});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith("Cannot read "));
}

QTEST_GUILESS_MAIN(DocumentCommandsTest)
#include "tst_documentcommands.moc"
