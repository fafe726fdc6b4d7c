#include "AccessibleTree.h"
#include "ChildProcess.h"
#include "DeckDocument.h"
#include "Preferences.h"
#include "RepositoryServer.h"
#include "VirtualDisplay.h"

#include <QFile>
#include <QProcess>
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

Match containing(const QString &text)
{
    return [text](const Node &node) { return node.name.contains(text); };
}

// The home screen's notice over the saved decks when a refresh failed, saying why.
Match offlineNotice(const QString &why)
{
    return [why](const Node &node) {
        return node.name.startsWith(
                   u"Showing the decks saved on this computer. Couldn't refresh decks: "_s) &&
               node.name.contains(why);
    };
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
    QByteArray m_lastSeen;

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
        endWithTheTest(process);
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
            const QList<Node> nodes = look();
            if (std::any_of(nodes.cbegin(), nodes.cend(), match))
                return true;
            if (deadline.hasExpired() || m_app.state() != QProcess::Running)
                return false;
            QTest::qWait(200);
        }
    }

    [[nodiscard]] bool shows(const QString &name) { return waitFor(named(name)); }

    // The visible nodes now, kept for a failure's message.
    QList<Node> look()
    {
        const QList<Node> nodes = m_tree.visibleNodes(m_app.processId());
        m_lastSeen = "the app shows:\n" + AccessibleTree::describe(nodes).toUtf8();
        return nodes;
    }

    const char *seen() const { return m_lastSeen.constData(); }

    [[nodiscard]] bool press(const QStringList &keys) const
    {
        return m_display.press(m_app.processId(), keys);
    }

    // What has the keys: each focused node as "role name", the window and its page included (a
    // web view's document says it is focused too).
    QStringList focusedNodes()
    {
        QStringList focused;
        for (const Node &node : look()) {
            if (node.focused)
                focused.append(node.role + u' ' + node.name);
        }
        return focused;
    }

    // Presses Tab until the control named `name` has the keys. After each press it waits for the
    // keys to move, so a press the app has not handled yet is not taken for one that missed.
    [[nodiscard]] bool tabTo(const QString &name)
    {
        QStringList focused = focusedNodes();
        for (int i = 0; i < 30; ++i) {
            if (std::any_of(focused.cbegin(), focused.cend(),
                            [&](const QString &node) { return node.endsWith(u' ' + name); }))
                return true;
            if (!press({u"Tab"_s}))
                return false;
            const QStringList before = focused;
            QDeadlineTimer deadline(10'000);
            while ((focused = focusedNodes()) == before && !deadline.hasExpired())
                QTest::qWait(100);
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

    // Picks an option of the practice test's question shown: the right one, or the first wrong
    // one. False if no question shows.
    [[nodiscard]] bool answer(bool right)
    {
        const QList<Node> nodes = look();
        // The question follows the progress bar, and its options follow it at the same depth.
        const auto progress = std::find_if(nodes.cbegin(), nodes.cend(),
                                           [](const Node &node) { return node.role == u"progress bar"_s; });
        if (progress == nodes.cend() || progress + 1 == nodes.cend())
            return false;
        const Node &question = *(progress + 1);
        QString rightOption;
        for (const Deck &deck : decks) {
            for (const Card &card : deck.cards) {
                if (card.front == question.name)
                    rightOption = card.back.toString();
            }
        }
        int number = 0;
        for (auto option = progress + 2; option != nodes.cend() && option->depth >= question.depth;
             ++option) {
            if (option->depth != question.depth)
                continue;
            if (option->role != u"push button"_s)
                break;
            ++number;
            if ((option->name == rightOption) == right)
                return press({QString::number(number)});
        }
        return false;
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
            boxes.insert(u"planets|"_s + card.front.toString(), 4);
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

        // Missed, then got by a swipe to the right: the second card is mastered, the first is back
        // in the lowest box.
        QVERIFY(press({u"Left"_s}));
        QVERIFY2(shows(u"2 / 4"_s), seen());
        QVERIFY2(shows(u"Ringed"_s), seen());
        const QList<Node> nodes = look();
        const auto card = std::find_if(nodes.cbegin(), nodes.cend(), [](const Node &node) {
            return node.name == u"Ringed"_s && node.role == u"push button"_s;
        });
        QVERIFY2(card != nodes.cend(), seen());
        const QRect place = m_tree.extents(m_app.processId(), *card);
        QVERIFY(!place.isEmpty());
        QVERIFY(m_display.drag(place.center(), place.center() + QPoint(place.width(), 0)));
        QVERIFY2(shows(u"3 / 4"_s), seen());
        QVERIFY(press({u"Escape"_s}));
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 1 mastered"_s), seen());
        QCOMPARE(box(u"planets|Red planet"_s), 1);
        QCOMPARE(box(u"planets|Ringed"_s), 5);
        QVERIFY(quitApp());
    }

    // One question missed and explained by the tutor relay, the rest answered right.
    void quizToItsSummaryWithTheTutor()
    {
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(press({u"Home"_s, u"Menu"_s}));
        QVERIFY2(waitFor(focusedNamed(u"Practice Test"_s)), seen());
        QVERIFY(press({u"Return"_s}));
        QVERIFY2(shows(u"Points: 0/0"_s), seen());

        QVERIFY2(answer(false), seen());
        QVERIFY2(waitFor(containing(u"Not quite"_s)), seen());
        QVERIFY2(tabTo(u"Ask about this question"_s), seen());
        QVERIFY(press({u"space"_s}));
        QVERIFY2(tabTo(u"e.g. what's the difference between RPO and RTO?"_s), seen());
        QVERIFY(m_display.type(m_app.processId(), u"Why not this one?"_s));
        QVERIFY(press({u"Return"_s}));
        QVERIFY2(waitFor(containing(u"You asked \u201cWhy not this one?\u201d"_s)), seen());
        QCOMPARE(m_server->requestCount(u"/explain"_s), 1);

        QVERIFY2(tabTo(u"Next question"_s), seen());
        QVERIFY(press({u"Return"_s}));
        for (int question = 2; question <= 4; ++question) {
            QVERIFY2(shows(u"%1 / 4"_s.arg(question)), seen());
            QVERIFY2(answer(true), seen());
            QVERIFY2(shows(u"Next question"_s), seen());
            QVERIFY(press({u"Return"_s}));
        }
        QVERIFY2(shows(u"3/4"_s), seen());
        QVERIFY2(shows(u"75% correct"_s), seen());
        QVERIFY2(shows(u"Retry the 1 missed"_s), seen());
        QVERIFY(quitApp());
    }

    // The saved card shows on its deck's tile at once and is in the repository's document. The raw
    // host serves the old document for a while after a commit, as the real one's cache does, so
    // the new count cannot come from a refresh.
    void addedCardCountsOnTheTileAtOnce()
    {
        m_server->setStaleRawAfterCommit(std::chrono::minutes(10));
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(press({u"ctrl+n"_s}));
        QVERIFY2(shows(u"Edit Decks"_s), seen());
        QVERIFY2(tabTo(u"Front"_s), seen());
        QVERIFY(m_display.type(m_app.processId(), u"Hottest"_s));
        QVERIFY2(tabTo(u"Back"_s), seen());
        QVERIFY(m_display.type(m_app.processId(), u"Venus"_s));
        QVERIFY2(tabTo(u"Save to GitHub"_s), seen());
        QVERIFY(press({u"Return"_s}));
        QVERIFY2(shows(u"Planets, 5 cards \u00b7 0 mastered"_s), seen());
        QCOMPARE(m_server->commits().size(), 1);
        const std::optional<DeckFile> stored = repositoryDocument();
        QVERIFY(stored);
        QCOMPARE(stored->decks.constFirst().cards.size(), 5);
        QCOMPARE(stored->decks.constFirst().cards.constLast(), (Card{u"Hottest"_s, u"Venus"_s}));
        QVERIFY(quitApp());
    }

    void createdDeckGetsItsTile()
    {
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(press({u"ctrl+n"_s}));
        QVERIFY2(tabTo(u"New Deck"_s), seen());
        QVERIFY(press({u"space"_s}));
        QVERIFY2(tabTo(u"Deck name"_s), seen());
        QVERIFY(m_display.type(m_app.processId(), u"Oceans"_s));
        QVERIFY2(tabTo(u"Save to GitHub"_s), seen());
        QVERIFY(press({u"Return"_s}));
        QVERIFY2(waitFor(containing(u"Oceans, 0 cards"_s)), seen());
        const std::optional<DeckFile> stored = repositoryDocument();
        QVERIFY(stored);
        QCOMPARE(stored->decks.size(), 3);
        QCOMPARE(stored->decks.constLast().name, u"Oceans"_s);
        QVERIFY(stored->decks.constLast().cards.isEmpty());
        QVERIFY(quitApp());
    }

    void failedRefreshKeepsTheDecks()
    {
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        m_server->setFailure(RepositoryServer::Failure::NotFound);
        QVERIFY(press({u"F5"_s}));
        QVERIFY2(waitFor(offlineNotice(u"404"_s)), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY2(shows(u"Capitals, 3 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(quitApp());
    }

    void secondStartOfflineShowsTheCachedDecks()
    {
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Capitals, 3 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(quitApp());
        QVERIFY2(startApp(RepositoryServer::closedOrigin()), seen());
        QVERIFY2(waitFor(offlineNotice(QString())), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY2(shows(u"Capitals, 3 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(quitApp());
    }

    // The second start hands over and ends; the first window takes the focus it had lost.
    void secondStartRaisesTheFirst()
    {
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        const QString window = m_display.windowOf(m_app.processId());
        QVERIFY(m_display.takeFocusAwayFrom(m_app.processId()));
        QVERIFY(m_display.focusedWindow() != window);

        QProcess second;
        start(second, m_server->baseUrl());
        QVERIFY(second.waitForFinished(60'000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_display.focusedWindow(), window, 30'000);
        QCOMPARE(m_app.state(), QProcess::Running);
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        QVERIFY(quitApp());
    }

    // The same set imported twice under its page's name: the second save merges into the deck
    // the first made, adding none of the cards it already has.
    void importFromAPageAndMergeAgain()
    {
        const QString link = m_server->baseUrl().toString() + u"/media/flashcards.html"_s;
        QVERIFY2(startApp(m_server->baseUrl()), seen());
        QVERIFY2(shows(u"Planets, 4 cards \u00b7 0 mastered"_s), seen());
        for (const QString &saved : {u"Saved 12 cards as Ocean animals"_s,
                                     u"Added 0 new cards to Ocean animals (12 already there)"_s}) {
            QVERIFY2(tabTo(u"Import cards from a web page"_s), seen());
            QVERIFY(press({u"space"_s}));
            QVERIFY2(tabTo(u"Flashcard set link"_s), seen());
            QVERIFY(press({u"ctrl+a"_s}));
            QVERIFY(m_display.type(m_app.processId(), link));
            QVERIFY(press({u"Return"_s}));
            QVERIFY2(shows(u"12 cards"_s), seen());
            QVERIFY2(tabTo(u"Save as deck"_s), seen());
            QVERIFY(press({u"Return"_s}));
            QVERIFY2(waitFor(containing(saved)), seen());
            QVERIFY(press({u"Escape"_s}));
            QVERIFY2(shows(u"Ocean animals, 12 cards \u00b7 0 mastered"_s), seen());
        }
        const std::optional<DeckFile> stored = repositoryDocument();
        QVERIFY(stored);
        QCOMPARE(stored->decks.size(), 3);
        QCOMPARE(stored->decks.constLast().name, u"Ocean animals"_s);
        QCOMPARE(stored->decks.constLast().cards.size(), 12);
        QVERIFY(quitApp());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
