#include "AccessibleTree.h"
#include "DeckDocument.h"
#include "Preferences.h"
#include "RepositoryServer.h"
#include "VirtualDisplay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Node = AccessibleTree::Node;
using Match = std::function<bool(const Node &)>;

Match named(const QString &name)
{
    return [name](const Node &node) { return node.name == name; };
}

Match focusedNamed(const QString &name)
{
    return [name](const Node &node) { return node.focused && node.name == name; };
}

// The fixture's decks: each front's answer, for answering the practice test right.
const QList<Deck> decks = {
    Deck{u"planets"_s,
         u"Planets"_s,
         {{u"Red planet"_s, u"Mars"_s},
          {u"Ringed"_s, u"Saturn"_s},
          {u"Largest"_s, u"Jupiter"_s},
          {u"Closest to the sun"_s, u"Mercury"_s}}},
    Deck{u"capitals"_s,
         u"Capitals"_s,
         {{u"France"_s, u"Paris"_s}, {u"Peru"_s, u"Lima"_s}, {u"Kenya"_s, u"Nairobi"_s}}},
};

} // namespace

// The real app in a window on a private X server, against the local repository server, each
// scenario in a fresh configuration and cache: keys are pressed as a user presses them, and what
// each screen shows is read from the app's accessibility tree, as a screen reader reads it. Where
// the stored state is the truth (the repository's document, the study progress), it is read too.
class TestEndToEnd : public QObject
{
    Q_OBJECT

    VirtualDisplay m_display;
    AccessibleTree m_tree;
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    QProcess m_app;
    QString m_lastSeen;

    QProcessEnvironment appEnvironment(const QUrl &rawHost) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"DISPLAY"_s, m_display.name());
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        environment.insert(u"QUILLET_RAW_HOST"_s, rawHost.toString());
        environment.insert(u"QUILLET_API_HOST"_s, m_server->baseUrl().toString());
        environment.insert(u"QUILLET_TUTOR_HOST"_s, m_server->tutorUrl().toString());
        environment.insert(u"QUILLET_OWNER"_s, u"owner"_s);
        environment.insert(u"QUILLET_GITHUB_TOKEN"_s, u"end-to-end-token"_s);
        environment.insert(u"QUILLET_SPEECH_ENGINE"_s, u"flite"_s);
        environment.insert(u"QUILLET_COLOR_SCHEME"_s, u"light"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home->filePath(u"config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, m_home->filePath(u"cache"_s));
        environment.insert(u"XDG_CONFIG_DIRS"_s, m_home->filePath(u"no-installation-settings"_s));
        return environment;
    }

    void start(QProcess &process, const QUrl &rawHost, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(appEnvironment(rawHost));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(qEnvironmentVariable("QUILLET_BINARY"), arguments);
    }

    // Starts the app and waits for its window and its accessibility tree.
    [[nodiscard]] bool startApp(const QUrl &rawHost)
    {
        start(m_app, rawHost);
        return m_app.waitForStarted(30'000) && waitFor(named(u"Decks"_s));
    }

    [[nodiscard]] bool quitApp()
    {
        if (!press({u"ctrl+q"_s}))
            return false;
        return m_app.waitForFinished(60'000) && m_app.exitStatus() == QProcess::NormalExit &&
               m_app.exitCode() == 0;
    }

    // Waits until the app shows a node that `match` accepts; the tree last seen is kept for the
    // failure's message.
    [[nodiscard]] bool waitFor(const Match &match, int timeout = 90'000)
    {
        QDeadlineTimer deadline(timeout);
        while (true) {
            const QList<Node> nodes = m_tree.visibleNodes(m_app.processId());
            m_lastSeen = AccessibleTree::describe(nodes);
            if (std::any_of(nodes.cbegin(), nodes.cend(), match))
                return true;
            if (deadline.hasExpired() || m_app.state() != QProcess::Running)
                return false;
            QTest::qWait(200);
        }
    }

    [[nodiscard]] bool shows(const QString &name) { return waitFor(named(name)); }

    const char *seen() const { return qPrintable(u"the app shows:\n"_s + m_lastSeen); }

    [[nodiscard]] bool press(const QStringList &keys) const
    {
        return m_display.press(m_app.processId(), keys);
    }

    // Presses Tab until the control named `name` has the keys.
    [[nodiscard]] bool tabTo(const QString &name)
    {
        for (int i = 0; i < 30; ++i) {
            const QList<Node> nodes = m_tree.visibleNodes(m_app.processId());
            m_lastSeen = AccessibleTree::describe(nodes);
            if (std::any_of(nodes.cbegin(), nodes.cend(), focusedNamed(name)))
                return true;
            if (!press({u"Tab"_s}))
                return false;
        }
        return false;
    }

    // The document the repository holds now.
    std::optional<DeckFile> repositoryDocument() const
    {
        const Result<DeckFile> document = DeckDocument::read(m_server->document());
        if (!document)
            return std::nullopt;
        return document.value();
    }

    QString preferencesFolder() const { return m_home->filePath(u"config/quillet/preferences"_s); }

    std::optional<qint64> box(const QString &key) const
    {
        const std::optional<QCborMap> boxes = Preferences(preferencesFolder()).map(u"leitner"_s);
        if (!boxes || !boxes->contains(key))
            return std::nullopt;
        return boxes->value(key).toInteger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_display.name().isEmpty(), "Xvfb did not start");
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
        QVERIFY(m_folder.isValid());
        QFile served(m_folder.filePath(u"decks.json"_s));
        QVERIFY(served.open(QIODevice::WriteOnly));
        served.write(DeckDocument::write(DeckFile{decks}));
    }

    void init()
    {
        // A fresh repository for every scenario, so commits of one are not seen by the next.
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
        m_server->setAccessToken(u"end-to-end-token"_s);
        m_server->setMediaFolder(QString::fromUtf8(QUILLET_SAMPLE_MEDIA));
        QVERIFY(m_server->listen());
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
    }

    void cleanup()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(30'000))
                m_app.kill();
            m_app.waitForFinished();
        }
        m_server.reset();
    }

    void startShowsTheTiles()
    {
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY2(shows(u"Capitals, 3 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(quitApp());
    }

    // Each card one right answer from mastered: the first right answer masters it, the undo takes
    // that back, and the home tile counts what is left when the study screen closes.
    void swipeUndoAndBackChangeTheMasteredCount()
    {
        QCborMap boxes;
        for (const Card &card : decks.constFirst().cards)
            boxes.insert(u"planets|"_s + card.front, 4);
        QVERIFY(Preferences(preferencesFolder()).set(u"leitner"_s, boxes));

        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(press({u"Home"_s, u"Return"_s}));
        QVERIFY2(shows(u"1 / 4"_s), seen());
        QVERIFY2(shows(u"Red planet"_s), seen());

        QVERIFY(press({u"space"_s}));
        QVERIFY2(shows(u"Mars"_s), seen());
        QVERIFY(press({u"Right"_s}));
        QVERIFY2(shows(u"2 / 4"_s), seen());
        QTRY_COMPARE_WITH_TIMEOUT(box(u"planets|Red planet"_s), 5, 30'000);

        QVERIFY2(tabTo(u"Undo last card"_s), seen());
        QVERIFY(press({u"space"_s}));
        QVERIFY2(shows(u"1 / 4"_s), seen());
        QTRY_COMPARE_WITH_TIMEOUT(box(u"planets|Red planet"_s), 4, 30'000);

        // Missed, then got: the second card is mastered, the first is back in the lowest box.
        QVERIFY(press({u"Left"_s}));
        QVERIFY2(shows(u"2 / 4"_s), seen());
        QVERIFY(press({u"Right"_s}));
        QVERIFY2(shows(u"3 / 4"_s), seen());
        QVERIFY(press({u"Escape"_s}));
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 1 mastered"_s), seen());
        QCOMPARE(box(u"planets|Red planet"_s), 1);
        QCOMPARE(box(u"planets|Ringed"_s), 5);
        QVERIFY(quitApp());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
