/*
 * Installs the build into a temporary folder and checks what landed there as a desktop would use
 * it: the program, its desktop entry, metainfo and icons. initTestCase does the install, and the
 * other tests look up their files under the same prefix, so none of them can pass without it. The
 * helpers above the class run programs and read the two description files, giving empty results on
 * failure so that the comparisons fail instead of crashing.
 */
#include "AppConfig.h"
#include "MprisPlayer.h"

#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    // Stays -1 for a program that did not start, did not finish in time or crashed, so a check
    // against 0 catches these as well.
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Error output is read together with normal output, so a failed check can print both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False both when the program cannot start and when two minutes have passed; a program still
    // running is killed as the QProcess goes out of scope.
    if (!process.waitForFinished(120'000))
        return {};
    // The exit code means nothing after a crash, so it is replaced by -1.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAll())};
}

// One group of a desktop entry, read by hand: QSettings would take its quotes and lists apart.
QHash<QString, QString> desktopGroup(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QHash<QString, QString> keys;
    bool inGroup = false;
    // Any line starting with a bracket ends the group before it, so the Name of an action does not
    // replace the Name of the main entry. A line is cut at its first equals sign, so Exec=a --b=c
    // gives the key Exec and the value a --b=c.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inGroup = line == u'[' + name + u']';
        else if (const qsizetype equals = line.indexOf(u'='); inGroup && equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// The text of each element directly inside the metainfo's component, by its name (the first of each).
QHash<QString, QString> componentTexts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QString> texts;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"component"_s)
        return {};
    // Each turn consumes a whole child element, by skipping it or reading its text, so the loop
    // stays at the component's own level and ends at its closing tag.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (texts.contains(name))
            xml.skipCurrentElement();
        else
            texts.insert(name, xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    // A file that breaks off or is malformed gives nothing, not the part read before the error.
    return xml.hasError() ? QHash<QString, QString>() : texts;
}

// A desktop entry's Exec line split as the desktop does it: words, and double-quoted words.
QStringList execWords(const QString &exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    // Quotes are dropped and only switch whether a space ends the word: quillet "a b" c gives the
    // three words quillet, a b and c.
    for (const QChar c : exec) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u' ' && !quoted) {
            // The exchange hands over the finished word and leaves an empty one for the next;
            // several spaces in a row add no empty words.
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

} // namespace

class tst_Installation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

    QString installed(const QString &path) const { return m_prefix.filePath(path); }
    QString desktopFile() const
    {
        return installed(u"share/applications/"_s + AppConfig::applicationId + u".desktop"_s);
    }
    QString metainfoFile() const
    {
        return installed(u"share/metainfo/"_s + AppConfig::applicationId + u".metainfo.xml"_s);
    }

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails. The path of CMake and
    // the build folder come from the environment, which has to be set by whoever starts the test.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const Run install =
            run(qEnvironmentVariable("QUILLET_CMAKE"),
                {u"--install"_s, qEnvironmentVariable("QUILLET_BUILD_DIR"), u"--prefix"_s, m_prefix.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void installsTheApp()
    {
        const Run version = run(installed(u"bin/quillet"_s), {u"--version"_s});
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(version.output.startsWith(u"quillet "_s), qPrintable(version.output));
    }

    void validates_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << u"desktop-file-validate"_s << QStringList() << desktopFile();
        QTest::newRow("metainfo") << u"appstreamcli"_s << QStringList{u"validate"_s, u"--no-net"_s}
                                  << metainfoFile();
    }

    void validates()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QVERIFY(QFile::exists(file));
        const Run check = run(validator, arguments << file);
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
        // Both print nothing but a success line when there is nothing to remark on.
        const QStringList lines = check.output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(u"✔"_s), qPrintable(check.output));
    }

    void iconAtEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void iconAtEverySize()
    {
        QFETCH(int, size);
        // Both places marked %1 take the same number, so 16 looks in the folder 16x16.
        QImageReader icon(
            installed(u"share/icons/hicolor/%1x%1/apps/"_s.arg(size) + AppConfig::applicationId + u".png"_s));
        // The format is empty when the file is missing or unreadable, so this check covers those
        // cases too.
        QCOMPARE(icon.format(), "png");
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(QFile::exists(
            installed(u"share/icons/hicolor/scalable/apps/"_s + AppConfig::applicationId + u".svg"_s)));
    }

    // The shell finds the window's entry by the application id, and the media controls find the
    // player's the same way; the store launches what the metainfo names.
    void namesMatchTheApp()
    {
        // With no bus the player stays silent; its properties still read as the desktop would.
        const MprisPlayer player(QDBusConnection(u"no bus"_s));
        const QString identity = player.property("Identity").toString();
        const QHash<QString, QString> entry = desktopGroup(desktopFile(), u"Desktop Entry"_s);
        QCOMPARE(entry.value(u"Icon"_s), AppConfig::applicationId);
        QCOMPARE(entry.value(u"Name"_s), identity);
        QCOMPARE(player.property("DesktopEntry").toString(), AppConfig::applicationId);

        const QHash<QString, QString> component = componentTexts(metainfoFile());
        QCOMPARE(component.value(u"id"_s), AppConfig::applicationId);
        QCOMPARE(component.value(u"launchable"_s), AppConfig::applicationId + u".desktop"_s);
        QCOMPARE(component.value(u"name"_s), identity);
        // componentTexts keeps the first of several url elements, so the project's address has to
        // come first in the metainfo.
        QCOMPARE(component.value(u"url"_s), AppConfig::projectURL());
    }

    // Run as the desktop runs it, with no window and nothing playing: understood, and says so.
    void stopActionIsUnderstood()
    {
        const QStringList words =
            execWords(desktopGroup(desktopFile(), u"Desktop Action stop-quiz"_s).value(u"Exec"_s));
        // value(0) gives an empty string when the action or its Exec line is missing, so this
        // fails without reading past the end of the list.
        QCOMPARE(words.value(0), u"quillet"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Settings and cache go to a temporary folder, so the run does not depend on or touch
        // those of the user running the test.
        QTemporaryDir home;
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        environment.insert(u"QUILLET_RAW_HOST"_s, u"http://127.0.0.1:9"_s);
        environment.insert(u"QUILLET_SPEECH_ENGINE"_s, u"flite"_s);
        // The first word is the program's name; the installed copy is started by its full path
        // instead, so that another one on the search path is not picked up.
        const Run stop = run(installed(u"bin/quillet"_s), words.mid(1), environment);
        QVERIFY2(stop.exitCode == 0, qPrintable(stop.output));
        QVERIFY2(!stop.output.contains(u"didn't understand"_s), qPrintable(stop.output));
    }
};

QTEST_GUILESS_MAIN(tst_Installation)
#include "tst_installation.moc"
