/*
 * Drives the app through its real window with synthetic keys and clicks, against a deck server run
 * by the test, and reads the outcome from the navigation, the run behind the screen and a
 * synthesiser that records what it is told to say. A test starts with openHome(), which builds the
 * app and fills m_window and m_reader; before that both are null. Items are found by object name,
 * so a renamed item breaks the tests that look for it. Screen changes take time, so a test waits
 * for an item of the new screen and then for settled() before it sends input there.
 */
#include "AskBox.h"
#include "CardSpeaker.h"
#include "DeckDocument.h"
#include "FindItem.h"
#include "Navigation.h"
#include "QuilletApp.h"
#include "QuizRun.h"
#include "RecordingSynthesiser.h"
#include "RepositoryServer.h"
#include "StudyRun.h"
#include "TestSetup.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

// These macros pull in the statically linked QML plugins. Without a reference from here the linker
// could drop a module, and its types would be missing when the window's QML loads.
Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_StudyPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The one deck the server hands out, so it stands at position 0 and position 1 is past the end.
// Its first card asks "Capital of France?" and answers "Paris".
Deck capitals()
{
    Deck deck{u"capitals"_s, u"Capitals"_s, {}};
    for (const auto &[country, city] : {std::pair{u"France"_s, u"Paris"_s},
                                        {u"Italy"_s, u"Rome"_s},
                                        {u"Spain"_s, u"Madrid"_s},
                                        {u"Greece"_s, u"Athens"_s}})
        deck.cards.append(Card{u"Capital of "_s + country + u'?', city});
    return deck;
}

} // namespace

// The study and quiz screens in the app's window, pushed and popped by the navigation: what
// leaving them by a key does, and that a closed screen's run does nothing more.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void closedQuizLeavesTheStudyScreenAlone();
    void tutorReplyAfterClosingIsDropped();
    void tutorChatWorksByKeyboard();
    void studyReadsItsCardOncePerAppearance();
    void quizForARemovedDeckIsTold();

private:
    void openHome(bool steadyTimers = false);
    // Null while no item of that name exists. The QTRY_VERIFY waits and isShown() count on that;
    // code that calls straight through the result needs the item to be there already.
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    // A missing item counts as not shown. QQuickItem::isVisible() takes in the ancestors too, so
    // an item inside a hidden parent is not shown either.
    bool isShown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Reads the run from the current screen's "run" property. A screen without one gives null as
    // well, because an invalid QVariant converts to a null pointer.
    QObject *shownRun() const
    {
        auto *screen = item(u"screens"_s)->property("currentItem").value<QQuickItem *>();
        return screen ? screen->property("run").value<QObject *>() : nullptr;
    }
    bool settled() const { return !item(u"screens"_s)->property("busy").toBool(); }
    // After the next frame, so that the layouts have placed what the last change showed.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        // The spy is set up before update(), or a frame swapped in between would be missed.
        // update() asks for a frame even if nothing has changed; otherwise the wait could run out
        // on an idle window.
        QSignalSpy frame(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(frame.wait());
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          target->mapToScene(target->boundingRect().center()).toPoint());
    }
    void type(const QString &text)
    {
        // Latin-1 text only: toLatin1() turns any other character into 0, which is no key to
        // click.
        for (QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    QString focused() const
    {
        QQuickItem *focus = m_window->activeFocusItem();
        return focus ? focus->objectName() : QString();
    }
    // The borrowed question on screen answered right by its number key.
    void answerRight(QuizRun &run)
    {
        // The correct options are held as indexes from 0 and the keys count from 1, so index 2 is
        // answered with Key_3. The set must not be empty, since its first element is read
        // unchecked.
        QTest::keyClick(m_window, Qt::Key(Qt::Key_1 + *run.questions().at(run.index()).correct.cbegin()));
        QVERIFY(run.checked());
        QVERIFY(run.right());
    }
    // From the quiz whose questions were begun: Escape asks, and the dialog's second button leaves.
    void leaveTestByKeyboard()
    {
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(isShown(u"leaveTestText"_s));
        QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Quiz);
        // Focus may reach the dialog a little after its text shows. A Tab sent before that would
        // start from wherever the focus still was and land on another item.
        QTRY_COMPARE(focused(), u"keepTesting"_s);
        QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(focused(), u"leaveTestButton"_s);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(m_app->navigation().screen() != Navigation::Screen::Quiz);
    }

    // Kept for the whole class: the repository written once in initTestCase() serves all the
    // tests, while init() empties the preferences.
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<QuilletApp> m_app;
    QQuickWindow *m_window = nullptr;
    // The read-aloud speaker's synthesiser: the first the core makes.
    RecordingSynthesiser *m_reader = nullptr;
};

void TestMainWindow::initTestCase()
{
    QDir(m_folder.path()).mkpath(u"repository"_s);
    QFile file(m_folder.filePath(u"repository/decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DeckDocument::write(DeckFile{{capitals()}}));
}

void TestMainWindow::init()
{
    // Any warning fails the test, those from QML included. Qt Test forgets the pattern after each
    // test function, so it is set here and not in initTestCase().
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    // removeRecursively() also returns true when the folder does not exist, as before the first
    // test.
    QVERIFY(QDir(m_folder.filePath(u"preferences"_s)).removeRecursively());
    // A new server for each test, so that the slow tutor reply one test sets does not reach the
    // next.
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.filePath(u"repository"_s));
    QVERIFY(m_server->listen().ok());
}

// The app goes before the server it talks to. m_reader points into an object the app was given,
// and openHome() fills it only when it is null, so a pointer left over would dangle and keep the
// next test's reader from being recorded.
void TestMainWindow::cleanup()
{
    m_app.reset();
    m_server.reset();
    m_window = nullptr;
    m_reader = nullptr;
}

// The setup is complete before the app is built from it. With steadyTimers the gap timer factory
// is cleared, which the test that waits out QuizRun::autoNextDelay in real time asks for.
void TestMainWindow::openHome(bool steadyTimers)
{
    AppCore::Setup setup = testSetup(m_folder.path(), m_server->decksUrl());
    setup.tutorHost = m_server->tutorUrl().toString();
    // Called once per synthesiser the core wants. The address is noted before ownership passes to
    // the caller, and later synthesisers leave m_reader as it is.
    setup.makeSynthesiser = [this] {
        auto synthesiser = std::make_unique<RecordingSynthesiser>();
        if (!m_reader)
            m_reader = synthesiser.get();
        return synthesiser;
    };
    if (steadyTimers)
        setup.makeGapTimer = nullptr;
    m_app = std::make_unique<QuilletApp>(std::move(setup));
    m_window = m_app->openWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The tests open decks by their position in the store, so the first load has to be over before
    // they begin.
    QTRY_VERIFY(!m_app->store().loading());
}

// A right answer with auto-next on and read-aloud off waits 1.5 s to move on. Left before then,
// the test must not move on behind the study screen, nor stop what that screen reads.
void TestMainWindow::closedQuizLeavesTheStudyScreenAlone()
{
    openHome(true);
    m_app->core().cardSpeaker().setEnabled(false);
    QVERIFY(m_app->core().preferences().set(QuizRun::autoNextKey, true));
    m_app->navigation().openStudy(0);
    QTRY_VERIFY(item(u"cardStack"_s));
    QTRY_VERIFY(settled());
    m_app->navigation().openPracticeTest();
    QTRY_VERIFY(item(u"quizQuestion"_s));
    QTRY_VERIFY(settled());
    QPointer<QuizRun> quiz = qobject_cast<QuizRun *>(shownRun());
    QVERIFY(quiz);
    answerRight(*quiz);

    leaveTestByKeyboard();
    QTRY_VERIFY(!quiz); // deleted with its screen
    QTRY_VERIFY(isShown(u"cardSpeaker"_s));
    // Read-aloud is off, so this click gives the first recorded line; a count of 1 also shows that
    // neither screen spoke before it.
    click(item(u"cardSpeaker"_s));
    const QStringList said = m_reader->lines;
    QCOMPARE(said.size(), 1);
    const int stops = m_reader->stops;
    // 1.8 s in all, counted from well after the answer, so a move still pending from the closed
    // quiz would fall due within the wait.
    QTest::qWait(int((QuizRun::autoNextDelay + 300ms).count()));
    QCOMPARE(m_reader->lines, said);
    QCOMPARE(m_reader->stops, stops);
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Study);
}

void TestMainWindow::tutorReplyAfterClosingIsDropped()
{
    // The reply takes 400 ms, which leaves time to close the quiz first, and the 800 ms wait at
    // the end outlasts it.
    m_server->setTutorReply(RepositoryServer::TutorReply::Slow, 400ms);
    openHome();
    m_app->core().cardSpeaker().setEnabled(true);
    m_app->navigation().openQuiz(0, u"capitals"_s);
    QTRY_VERIFY(item(u"quizQuestion"_s));
    QTRY_VERIFY(settled());
    auto *quiz = qobject_cast<QuizRun *>(shownRun());
    answerRight(*quiz);
    QTRY_VERIFY(item(u"quizAskOpen"_s)->isVisible());
    click(item(u"quizAskOpen"_s));
    QTRY_COMPARE(focused(), u"quizAskField"_s);
    type(u"why"_s);
    QTest::keyClick(m_window, Qt::Key_Return);
    // Proves that a question is under way; otherwise the silence checked at the end would show
    // nothing.
    QVERIFY(quiz->askBox()->busy());

    QTest::keyClick(m_window, Qt::Key_Escape); // leaves the field
    leaveTestByKeyboard();
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Home);
    const QStringList said = m_reader->lines;
    QTest::qWait(800);
    QCOMPARE(m_reader->lines, said);
}

// Tab and Shift+Tab go round the field, Send and Next; Escape leaves the field, then asks before
// it leaves the test, and a second Escape keeps the test.
void TestMainWindow::tutorChatWorksByKeyboard()
{
    openHome();
    m_app->core().cardSpeaker().setEnabled(false);
    m_app->navigation().openQuiz(0, u"capitals"_s);
    QTRY_VERIFY(item(u"quizQuestion"_s));
    QTRY_VERIFY(settled());
    auto *quiz = qobject_cast<QuizRun *>(shownRun());
    answerRight(*quiz);
    QTRY_VERIFY(item(u"quizAskOpen"_s)->isVisible());
    click(item(u"quizAskOpen"_s));
    QTRY_COMPARE(focused(), u"quizAskField"_s);
    type(u"why"_s);
    QTest::keyClick(m_window, Qt::Key_Tab);
    QCOMPARE(quiz->askBox()->text(), u"why"_s); // no tab typed
    QCOMPARE(focused(), u"quizAskSend"_s);
    QTest::keyClick(m_window, Qt::Key_Tab);
    QCOMPARE(focused(), u"quizNext"_s);
    // Two steps back from Next: first Send, then the field.
    QTest::keyClick(m_window, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(m_window, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focused(), u"quizAskField"_s);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(quiz->askBox()->turns().size(), 1);

    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY(!item(u"quizAskField"_s)->hasActiveFocus());
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Quiz);
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(isShown(u"leaveTestText"_s));
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!isShown(u"leaveTestText"_s));
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Quiz);
    // The keys are the quiz's again; Tab reaches Next, and Return on it moves on, though the open
    // chat holds the screen's Return.
    QCOMPARE(m_window->activeFocusItem(), item(u"screens"_s)->property("currentItem").value<QQuickItem *>());
    // The limit of 12 ends the loop if Tab does not reach Next, and the comparison after it then
    // fails instead of the test hanging.
    for (int tabs = 0; tabs < 12 && focused() != u"quizNext"_s; ++tabs)
        QTest::keyClick(m_window, Qt::Key_Tab);
    QCOMPARE(focused(), u"quizNext"_s);
    QTest::keyClick(m_window, Qt::Key_Return);
    QCOMPARE(quiz->index(), 1);
}

void TestMainWindow::studyReadsItsCardOncePerAppearance()
{
    openHome();
    m_app->core().cardSpeaker().setEnabled(true);
    m_app->navigation().openStudy(0);
    QTRY_VERIFY(item(u"cardStack"_s));
    auto *study = qobject_cast<StudyRun *>(shownRun());
    // The recorder holds text as it is spoken, so the card's front goes through the same
    // conversion before it is looked for.
    const QString front = CardSpeaker::spoken(study->front());
    QTRY_VERIFY(settled());
    QCOMPARE(m_reader->lines.count(front), 1);

    m_app->navigation().openPracticeTest();
    QTRY_VERIFY(item(u"quizQuestion"_s));
    QTRY_VERIFY(settled());
    QTest::keyClick(m_window, Qt::Key_Escape); // nothing answered: nothing to ask
    QTRY_VERIFY(!item(u"quizQuestion"_s));
    QTRY_VERIFY(settled());
    // The recorded lines are not cleared in between: one reading is from the first appearance and
    // the second from the return. The check on the last line shows that the front came after
    // anything the quiz read.
    QCOMPARE(m_reader->lines.count(front), 2);
    QCOMPARE(m_reader->lines.constLast(), front);
}

void TestMainWindow::quizForARemovedDeckIsTold()
{
    openHome();
    QVERIFY(!item(u"navigationNotice"_s)->isVisible());
    m_app->navigation().openQuiz(1, u"gone"_s);
    // Checked without waiting: the notice has to be visible by the time openQuiz() returns.
    QVERIFY(item(u"navigationNotice"_s)->isVisible());
    QCOMPARE(findItem(item(u"navigationNotice"_s), u"navigationNoticeText"_s)->property("text").toString(),
             Navigation::deckGoneNotice);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
