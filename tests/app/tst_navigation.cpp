/*
 * Checks the navigation without a window: it asks for screens, sheets and leaving, then looks at
 * the signals sent and at the screen, sheet and notice reported. init() writes the decks, starts a
 * local server and builds the core and the navigation, but loads nothing. A test that needs decks
 * loads them itself, to the end with QCoro::waitFor() or in the background with refresh() when it
 * wants to ask while the load runs. Calling serve() between two loads plays the part of a changed
 * repository. Runs are taken from the signals, and the test works them in place of a screen.
 */
#include "AppCore.h"
#include "CardSpeaker.h"
#include "DeckDocument.h"
#include "Navigation.h"
#include "QuizRun.h"
#include "RepositoryServer.h"
#include "StudyRun.h"
#include "TestSetup.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Two decks share an id; the first has too few cards to be quizzed.
const QList<Deck> served{deckOf(u"planets"_s, u"Planets"_s, 1), deckOf(u"planets"_s, u"Planets again"_s, 4),
                         deckOf(u"verbs"_s, u"Verbs"_s, 3)};

// The run a signal handed over; the navigation keeps it.
template<typename Run> Run *takeRun(QSignalSpy &spy)
{
    // Takes the signal out of the spy, so a later size() counts only what came after it. The spy
    // must hold a signal, and the run must be its first argument.
    return spy.takeFirst().at(0).template value<Run *>();
}

} // namespace

// Which screens and sheets are open, without a window: the runs the screens get and what is
// offered on them.
class TestNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void screensOpenOnTheDeckAtTheirPlace_data();
    void screensOpenOnTheDeckAtTheirPlace();
    void practiceTestQuizzesTheStudiedDeckAfterAReorder();
    void quizDeckWaitsForTheLoad_data();
    void quizDeckWaitsForTheLoad();
    void studyDeckOpensAsItsTileAndALaterAskReplacesIt();
    void sheetsOpenOneAtATime();
    void quizOfferedForADeckARefreshRemovedSaysSo_data();
    void quizOfferedForADeckARefreshRemovedSaysSo();
    void backClosesTheRunAndDeletesIt();
    void leavingAsksOnlyForATestHalfDone();

private:
    void serve(const QList<Deck> &decks);

    // One folder for all the tests, so whatever a test leaves in it is still there when the next
    // init() runs.
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<AppCore> m_core;
    std::unique_ptr<Navigation> m_navigation;
};

void TestNavigation::init()
{
    QDir(m_folder.path()).mkpath(u"repository"_s);
    // No offline copy from an earlier test: the first load's decks come with its download.
    QVERIFY(QDir(m_folder.filePath(u"preferences"_s)).removeRecursively());
    // Written again for each test, because some tests replace the decks with their own list.
    serve(served);
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.filePath(u"repository"_s));
    QVERIFY(m_server->listen().ok());
    m_core = std::make_unique<AppCore>(testSetup(m_folder.path(), m_server->decksUrl()));
    m_navigation =
        std::make_unique<Navigation>(m_core->store(), m_core->studyLauncher(), m_core->quizLauncher());
}

// In reverse order of building: the navigation was given the core's store and launchers, and the
// core loads from the server, so each goes before what it uses.
void TestNavigation::cleanup()
{
    m_navigation.reset();
    m_core.reset();
    m_server.reset();
}

// WriteOnly empties the file first, so a shorter list leaves nothing of a longer one behind. The
// file is closed on return, and the store sees the new decks only at its next load.
void TestNavigation::serve(const QList<Deck> &decks)
{
    QFile file(m_folder.filePath(u"repository/decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DeckDocument::write(DeckFile{decks}));
}

// The decks have 1, 4 and 3 cards, so the practice test is offered for the last two. That flag
// concerns the study screen's offer: openQuiz() is expected to open a run for the 1-card deck too.
void TestNavigation::screensOpenOnTheDeckAtTheirPlace_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("deckName"); // empty: nothing opens
    QTest::addColumn<bool>("canPracticeTest");
    QTest::newRow("first of a shared id") << 0 << u"Planets"_s << false;
    QTest::newRow("second of a shared id") << 1 << u"Planets again"_s << true;
    QTest::newRow("last") << 2 << u"Verbs"_s << true;
    QTest::newRow("past the end") << 3 << QString() << false;
    QTest::newRow("before the start") << -1 << QString() << false;
}

void TestNavigation::screensOpenOnTheDeckAtTheirPlace()
{
    QFETCH(int, position);
    QFETCH(QString, deckName);
    QFETCH(bool, canPracticeTest);
    QCoro::waitFor(m_core->store().load());
    QSignalSpy studies(m_navigation.get(), &Navigation::studyOpened);
    QSignalSpy quizzes(m_navigation.get(), &Navigation::quizOpened);

    m_navigation->openStudy(position);
    // value() gives an empty deck for a position outside the list, so the rows 3 and -1 pass an
    // empty id here where at() would assert.
    m_navigation->openQuiz(position, served.value(position).id);
    if (deckName.isEmpty()) {
        QCOMPARE(studies.size(), 0);
        QCOMPARE(quizzes.size(), 0);
        QCOMPARE(m_navigation->screen(), Navigation::Screen::Home);
        QVERIFY(!m_navigation->canGoBack());
        return;
    }
    QCOMPARE(studies.size(), 1);
    // Read before takeRun(), which removes the signal and its arguments from the spy.
    QCOMPARE(studies.at(0).at(1).toBool(), canPracticeTest);
    QCOMPARE(takeRun<StudyRun>(studies)->deckName(), deckName);
    QCOMPARE(takeRun<QuizRun>(quizzes)->deckName(), deckName);
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Quiz);
}

// The study screen keeps its deck while a reload moves the decks about; back walks down to the
// home screen and stops there.
void TestNavigation::practiceTestQuizzesTheStudiedDeckAfterAReorder()
{
    QCoro::waitFor(m_core->store().load());
    QSignalSpy studies(m_navigation.get(), &Navigation::studyOpened);
    QSignalSpy quizzes(m_navigation.get(), &Navigation::quizOpened);
    QSignalSpy closed(m_navigation.get(), &Navigation::screenClosed);
    m_navigation->openStudy(1);

    // The order is now Verbs, Planets, Planets again: the studied deck has moved from position 1
    // to 2. Its old position holds "Planets", which is also the first deck with its id, so going
    // by position or by the first match of the id would quiz the wrong deck.
    serve({served[2], served[0], served[1]});
    QCoro::waitFor(m_core->store().load());
    QCOMPARE(m_core->store().decks().at(1).name, u"Planets"_s);
    m_navigation->openPracticeTest();
    QCOMPARE(quizzes.size(), 1);
    QCOMPARE(takeRun<QuizRun>(quizzes)->deckName(), u"Planets again"_s);
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Quiz);
    m_navigation->openPracticeTest(); // offered on the study screen only
    QCOMPARE(quizzes.size(), 0);

    const QList<Navigation::Screen> below{Navigation::Screen::Study, Navigation::Screen::Home};
    for (Navigation::Screen screen : below) {
        m_navigation->back();
        QCOMPARE(m_navigation->screen(), screen);
    }
    QVERIFY(!m_navigation->canGoBack());
    // One back too many: the two screens closed above stay the only ones counted.
    m_navigation->back();
    QCOMPARE(closed.size(), 2);
}

void TestNavigation::quizDeckWaitsForTheLoad_data()
{
    QTest::addColumn<QString>("deckId");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("deckName"); // empty: the deck is not found
    QTest::newRow("arriving with the load") << u"verbs"_s << true << u"Verbs"_s;
    QTest::newRow("shared id: the first") << u"planets"_s << true << u"Planets"_s;
    QTest::newRow("missing after the load") << u"nonesuch"_s << true << QString();
    // The server does have the verbs, but init() loads nothing, so the store is still empty and
    // the answer comes at once.
    QTest::newRow("missing, no load running") << u"verbs"_s << false << QString();
}

void TestNavigation::quizDeckWaitsForTheLoad()
{
    QFETCH(QString, deckId);
    QFETCH(bool, loading);
    QFETCH(QString, deckName);
    QSignalSpy quizzes(m_navigation.get(), &Navigation::quizOpened);
    QSignalSpy notFound(m_navigation.get(), &Navigation::deckNotFound);
    // refresh() returns with the load still running, so quizDeck() is asked before any deck has
    // arrived.
    if (loading)
        m_core->store().refresh();
    m_navigation->quizDeck(deckId);
    // Nothing is decided while the load runs, and one answer once it has ended.
    QCOMPARE(quizzes.size() + notFound.size(), loading ? 0 : 1);
    QTRY_VERIFY(!m_core->store().loading());
    QCOMPARE(quizzes.size() + notFound.size(), 1);
    if (deckName.isEmpty()) {
        QCOMPARE(notFound.at(0).at(0).toString(),
                 u"There is no deck \u201c%1\u201d in the deck document."_s.arg(deckId));
        QCOMPARE(m_navigation->screen(), Navigation::Screen::Home);
    } else {
        QCOMPARE(takeRun<QuizRun>(quizzes)->deckName(), deckName);
    }
}

// The first deck of the id, at its place in the store as a tile opens it; whichever screen was
// asked for last while the load ran is the one that opens.
void TestNavigation::studyDeckOpensAsItsTileAndALaterAskReplacesIt()
{
    QSignalSpy studies(m_navigation.get(), &Navigation::studyOpened);
    QSignalSpy quizzes(m_navigation.get(), &Navigation::quizOpened);
    m_core->store().refresh();
    m_navigation->quizDeck(u"verbs"_s);
    m_navigation->studyDeck(u"planets"_s);
    QTRY_VERIFY(!m_core->store().loading());
    // The earlier ask for the verbs is dropped without a signal, although that deck did arrive and
    // could have been opened.
    QCOMPARE(quizzes.size(), 0);
    QCOMPARE(studies.size(), 1);
    QCOMPARE(studies.at(0).at(1).toBool(), false); // the first "planets" has too few cards
    QCOMPARE(takeRun<StudyRun>(studies)->deckName(), u"Planets"_s);
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Study);
}

void TestNavigation::sheetsOpenOneAtATime()
{
    QSignalSpy changed(m_navigation.get(), &Navigation::sheetChanged);
    QCOMPARE(m_navigation->sheet(), Navigation::Sheet::None);
    m_navigation->showEditor();
    QCOMPARE(m_navigation->sheet(), Navigation::Sheet::Editor);
    m_navigation->showImport();
    QCOMPARE(m_navigation->sheet(), Navigation::Sheet::Import);
    m_navigation->showSettings();
    m_navigation->showSettings();
    QCOMPARE(m_navigation->sheet(), Navigation::Sheet::Settings);
    m_navigation->closeSheet();
    m_navigation->closeSheet();
    QCOMPARE(m_navigation->sheet(), Navigation::Sheet::None);
    // Four changes from seven calls to show or close: editor, import, settings and none. Showing
    // the open sheet again and closing when none is open send no signal.
    QCOMPARE(changed.size(), 4);
}

// In the first row position 2 is past the end; in the second it holds a deck whose id is "planets"
// and not "verbs". openQuiz() therefore has to check both the range and the id.
void TestNavigation::quizOfferedForADeckARefreshRemovedSaysSo_data()
{
    QTest::addColumn<QList<Deck>>("reloaded");
    QTest::newRow("the last deck removed") << QList<Deck>{served[0], served[1]};
    QTest::newRow("another deck in its place") << QList<Deck>{served[0], served[1], served[1]};
}

// The tile offered the test for the verbs, the third deck; a refresh changed the decks before the
// offer was taken.
void TestNavigation::quizOfferedForADeckARefreshRemovedSaysSo()
{
    QFETCH(QList<Deck>, reloaded);
    // The verbs are in the store after this load, so the later one really takes away a deck that
    // was there to be offered.
    QCoro::waitFor(m_core->store().load());
    QSignalSpy quizzes(m_navigation.get(), &Navigation::quizOpened);
    serve(reloaded);
    QCoro::waitFor(m_core->store().load());
    m_navigation->openQuiz(2, u"verbs"_s);
    QCOMPARE(quizzes.size(), 0);
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Home);
    QCOMPARE(m_navigation->notice(), Navigation::deckGoneNotice);
    // The next screen that opens clears it.
    m_navigation->openStudy(0);
    QCOMPARE(m_navigation->notice(), QString());
}

void TestNavigation::backClosesTheRunAndDeletesIt()
{
    QCoro::waitFor(m_core->store().load());
    // With read-aloud off and auto-next on, the right answer below leaves a move to the next
    // question pending, so the run is closed in the middle of that wait.
    m_core->cardSpeaker().setEnabled(false);
    QVERIFY(m_core->preferences().set(QuizRun::autoNextKey, true));
    QSignalSpy quizzes(m_navigation.get(), &Navigation::quizOpened);
    m_navigation->openQuiz(2, u"verbs"_s);
    QPointer<QuizRun> run = takeRun<QuizRun>(quizzes);
    // There is no screen here, so the test calls shown() itself before it taps an option.
    run->shown();
    run->tapOption(*run->questions().at(0).correct.cbegin()); // right: auto-next waits
    m_navigation->back();
    QVERIFY(run); // until the screen has gone
    // The run outlives back() and is deleted later, from the event loop, which QTRY_VERIFY keeps
    // running while it waits.
    QTRY_VERIFY(!run);
}

// Goes through three states of a quiz: nothing answered, one question answered, and finished. Only
// the middle one asks, so the single signal counted at the end also covers the calls to leave()
// before and after it.
void TestNavigation::leavingAsksOnlyForATestHalfDone()
{
    QCoro::waitFor(m_core->store().load());
    QSignalSpy quizzes(m_navigation.get(), &Navigation::quizOpened);
    QSignalSpy asked(m_navigation.get(), &Navigation::leaveAsked);
    m_navigation->openStudy(2);
    m_navigation->openPracticeTest();
    QuizRun *run = takeRun<QuizRun>(quizzes);
    run->shown();
    m_navigation->leave(); // nothing answered yet
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Study);
    // On the study screen leave() goes straight back, with nothing to ask.
    m_navigation->leave();
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Home);

    m_navigation->openQuiz(2, u"verbs"_s);
    run = takeRun<QuizRun>(quizzes);
    run->shown();
    run->tapOption(0);
    // The one answer given is enough: leave() sends leaveAsked and the quiz stays open.
    m_navigation->leave();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Quiz);
    // Taps the first option of each question, right or wrong; moving on from the last question
    // finishes the run. The first question was tapped above already, so the tap at i = 0 is its
    // second.
    for (int i = 0; i < run->questionCount(); ++i) {
        run->tapOption(0);
        run->advance();
    }
    QVERIFY(run->finished());
    m_navigation->leave(); // the summary: nothing more to lose
    QCOMPARE(asked.size(), 1);
    QCOMPARE(m_navigation->screen(), Navigation::Screen::Home);
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
