/*
 * Plays whole quizzes through the QML screen and compares what it shows with the state of the
 * QuizRun behind it. A deck file written once into a temporary folder is served by a local
 * RepositoryServer, and each test gets a fresh ScreenHarness pointed at that server. A test calls
 * open() first, since that loads the deck and sets m_run; it then sends clicks and keys to the
 * window, or calls m_run directly, and looks items up by object name. Layout and replies take
 * time, so many checks poll with QTRY macros or wait for a frame.
 */
#include "AppCore.h"
#include "AskBox.h"
#include "DeckDocument.h"
#include "FindItem.h"
#include "Icons.h"
#include "QuizRun.h"
#include "RepositoryServer.h"
#include "ScreenHarness.h"
#include "Theme.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Statically linked QML modules need these references; without them the linker may drop the
// plugins and the imports fail at run time.
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

namespace {

Card card(const QString &front, const QString &back)
{
    Card result;
    result.front = front;
    result.back = back;
    return result;
}

// One deck for each kind of question: planets has lettered options with one answer, multi has
// three answers, capitals has no options of its own, and empty yields no question. The first field
// of each deck is the id that open() takes.
DeckFile document()
{
    Deck lettered{u"planets"_s, u"Planets"_s, {}};
    // The back repeats an option line, which makes option 1 the right one; the tests pick option
    // 0, or key A, to be wrong.
    Card jupiter = card(u"Largest planet?\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth"_s, u"B. Jupiter"_s);
    jupiter.why = u"It is a gas giant."_s;
    jupiter.whyNot = QMap<QString, QString>{{u"A"_s, u"Mars is small."_s}};
    jupiter.keyDoubt = u"Saturn is close."_s;
    lettered.cards = {jupiter};
    Deck multi{u"multi"_s,
               u"Multi"_s,
               {card(u"Pick the inner ones\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth"_s,
                     u"A. Mars\nC. Venus\nD. Earth"_s)}};
    // These fronts carry no options, so the quiz has to borrow them from the other cards. Tests
    // must not assume which position holds the right city.
    Deck capitals{u"capitals"_s, u"Capitals"_s, {}};
    for (const auto &[country, city] : {std::pair{u"France"_s, u"Paris"_s},
                                        {u"Italy"_s, u"Rome"_s},
                                        {u"Spain"_s, u"Madrid"_s},
                                        {u"Greece"_s, u"Athens"_s},
                                        {u"Egypt"_s, u"Cairo"_s}})
        capitals.cards.append(card(u"Capital of "_s + country + u'?', city));
    // Cards with a blank back give nothing to ask, so three of them still make a quiz without
    // questions.
    Deck empty{u"empty"_s, u"Empty"_s, {card(u"a"_s, u""_s), card(u"b"_s, u""_s), card(u"c"_s, u""_s)}};
    return DeckFile{{lettered, multi, capitals, empty}};
}

} // namespace

// The quiz screen, loaded offscreen on a core of its own and driven through its identifiers.
class TestQuizView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QFile file(m_folder.filePath(u"decks.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(DeckDocument::write(document()));
        // Closing flushes the buffered text, so the deck file is complete before the server starts
        // on the folder.
        file.close();
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
        QVERIFY(m_server->listen().ok());
    }
    void init();
    void cleanup();

    void wrongCheckShowsTheAnswerAndWhy();
    void optionTilesFollowThePalette();
    void multiAnswerWaitsForEveryPick();
    void keysPickAndMoveOn();
    void summaryBelowAndAboveTarget();
    void deckWithoutQuestionsSaysSo();
    void keysPickAsTyped_data();
    void keysPickAsTyped();
    void keyboardReachesTilesNextAndAsk();
    void chatKeepsTheNewestAnswerAndTheFieldInView();

private:
    void open(const QString &deckId);
    // Searches the scene again at each call, so tiles rebuilt for the next question are found.
    // Needs m_window, which init() sets.
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    // A missing item gives an empty string, so a comparison with real text fails with a message
    // instead of crashing.
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // The mark drawn in a tile, such as the cross or check glyph; empty when the tile has none.
    // The tile must exist.
    QString status(int option) const
    {
        return findItem(item(u"quizOption%1"_s.arg(option)), u"status"_s)->property("text").toString();
    }
    // After the next frame, so that the layouts have placed what the last change showed.
    void click(const QString &name)
    {
        // The spy is set up before the update is requested, so the frame cannot slip by unseen;
        // update() makes sure that one comes even if nothing changed.
        QSignalSpy frame(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(frame.wait());
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        // The window's events use scene coordinates, so the item's own centre is mapped first.
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          target->mapToScene(target->boundingRect().center()).toPoint());
    }

    QString focused() const
    {
        QQuickItem *focus = m_window->activeFocusItem();
        return focus ? focus->objectName() : QString();
    }
    // Sends no key if the item already has the focus. The limit of 16 ends the loop when the item
    // is out of reach, and the comparison then names the item where the focus stopped.
    void tabTo(const QString &name)
    {
        for (int tabs = 0; tabs < 16 && focused() != name; ++tabs)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(focused(), name);
    }
    bool ringShown(const QString &name) const { return findItem(item(name), u"focusRing"_s)->isVisible(); }

    // Members are destroyed in reverse order: the screen goes before the server it talks to, and
    // the server before the folder it serves.
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<ScreenHarness> m_screen;
    // This pointer and m_run come from m_screen and are valid no longer than it; cleanup() clears
    // them together.
    QQuickWindow *m_window = nullptr;
    QuizRun *m_run = nullptr;
    Theme m_theme;
};

void TestQuizView::init()
{
    // The pattern matches any message, so a QML binding warning fails the test. Qt Test forgets
    // the pattern after each test function, hence the call here, ahead of building the screen.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    // Decks and tutor replies both come from the test's own server.
    m_screen = std::make_unique<ScreenHarness>(m_server->decksUrl(), [&](AppCore::Setup &setup) {
        setup.tutorHost = m_server->tutorUrl().toString();
    });
    m_window = &m_screen->window();
    QVERIFY(m_screen->start());
}

void TestQuizView::cleanup()
{
    m_screen.reset();
    m_window = nullptr;
    m_run = nullptr;
}

void TestQuizView::open(const QString &deckId)
{
    QString errors;
    m_run = m_screen->openQuiz(deckId, &errors);
    QVERIFY2(m_run, qPrintable(errors));
    // Ready means either a first tile or the notice for a deck without questions; waiting for a
    // tile alone would time out on the empty deck.
    QTRY_VERIFY(item(u"quizOption0"_s) || item(u"quizEmpty"_s)->isVisible());
}

// With a single answer, one click both picks and checks: Next is not pressed here. The points then
// read right answers over checked ones, going from 0/0 to 0/1.
void TestQuizView::wrongCheckShowsTheAnswerAndWhy()
{
    open(u"planets"_s);
    QCOMPARE(text(u"quizPoints"_s), u"Points: 0/0"_s);
    QCOMPARE(text(u"quizPosition"_s), u"1 / 1"_s);
    QVERIFY(!item(u"quizPickCount"_s)->isVisible());
    QVERIFY(!item(u"quizExplanation"_s)->isVisible());
    click(u"quizOption0"_s);
    QTRY_VERIFY(item(u"quizExplanation"_s)->isVisible());
    QCOMPARE(text(u"quizVerdict"_s), u"Not quite"_s);
    QCOMPARE(item(u"quizVerdict"_s)->property("color").value<QColor>(), m_theme.red());
    QCOMPARE(text(u"quizAnswer"_s), u"Answer: B. Jupiter"_s);
    QCOMPARE(text(u"quizWhy"_s), u"It is a gas giant."_s);
    QCOMPARE(text(u"quizKeyDoubt"_s), u"Saturn is close."_s);
    QCOMPARE(text(u"quizPoints"_s), u"Points: 0/1"_s);
    // The wrong pick keeps its border and shows a cross; the right option, not picked, a check.
    QCOMPARE(status(0), Icons::glyph(u"xmark.circle"_s));
    QCOMPARE(status(1), Icons::glyph(u"checkmark.circle"_s));
    // An option that was neither picked nor right carries no mark.
    QCOMPARE(status(2), QString());
    QCOMPARE(item(u"quizOption0"_s)->property("picked").toBool(), true);
    QVERIFY(item(u"quizAskOpen"_s)->isVisible());
}

void TestQuizView::optionTilesFollowThePalette()
{
    open(u"planets"_s);
    // Expected colours by tile position, from option 0 to option 3.
    const QList<QColor> expected{m_theme.teal(), m_theme.green(), m_theme.orange(), m_theme.red()};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(item(u"quizOption%1"_s.arg(i))->property("fill").value<QColor>(), expected[i]);
}

// The answer has three lines, so the hint reads "Pick 3" and the right set is options 0, 2 and 3.
// Picks gather without a check until Next is pressed with all three made.
void TestQuizView::multiAnswerWaitsForEveryPick()
{
    open(u"multi"_s);
    QVERIFY(item(u"quizPickCount"_s)->isVisible());
    QCOMPARE(text(u"quizPickCount"_s), u"Pick 3"_s);
    QQuickItem *next = item(u"quizNext"_s);
    // Next is dimmed while picks are missing and reaches full opacity at the third.
    QCOMPARE(next->opacity(), 0.35);
    click(u"quizOption0"_s);
    click(u"quizOption2"_s);
    click(u"quizNext"_s); // two of three: nothing
    QVERIFY(!m_run->checked());
    click(u"quizOption3"_s);
    QTRY_COMPARE(next->opacity(), 1.0);
    // Before the check, a picked tile shows a filled circle, which says nothing about right or
    // wrong.
    QCOMPARE(status(0), Icons::glyph(u"circle.inset.filled"_s));
    click(u"quizNext"_s);
    QTRY_VERIFY(m_run->checked());
    QCOMPARE(text(u"quizVerdict"_s), u"Correct"_s);
    QCOMPARE(item(u"quizVerdict"_s)->property("color").value<QColor>(), m_theme.green());
    // Several answers are listed on lines of their own, without the "Answer:" prefix that a single
    // one gets.
    QCOMPARE(text(u"quizAnswer"_s), u"A. Mars\nC. Venus\nD. Earth"_s);
    QVERIFY(!item(u"quizPickCount"_s)->isVisible());
}

void TestQuizView::keysPickAndMoveOn()
{
    open(u"capitals"_s);
    // Borrowed questions: digits pick by position; Return moves on once checked.
    QTest::keyClick(m_window, Qt::Key_2);
    QTRY_VERIFY(m_run->checked());
    // Digits count from 1 and options from 0, so key 2 picks option 1.
    QCOMPARE(m_run->picked(), QSet<int>{1});
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(m_run->index(), 1);

    // With the tutor box open, Return types into its field instead.
    QTest::keyClick(m_window, Qt::Key_1);
    // The second question is checked first, so that Return would move on if the field did not take
    // it.
    QTRY_VERIFY(m_run->checked());
    click(u"quizAskOpen"_s);
    QTRY_VERIFY(item(u"quizAskField"_s)->hasActiveFocus());
    for (const Qt::Key key : {Qt::Key_W, Qt::Key_H, Qt::Key_Y})
        QTest::keyClick(m_window, key);
    QTest::keyClick(m_window, Qt::Key_Return);
    // Still on the second question: the field took Return and sent the text.
    QCOMPARE(m_run->index(), 1);
    // The demo relay answers from the request.
    QTRY_COMPARE(m_run->askBox()->turns().size(), 1);
    // The typed word comes back in the reply, which shows that the keys reached the field and the
    // request.
    QVERIFY(m_run->askBox()->turns().constFirst().answer.contains(u"why"_s));
}

void TestQuizView::summaryBelowAndAboveTarget()
{
    open(u"capitals"_s);
    for (int i = 0; i < 5; ++i) {
        QTRY_VERIFY(item(u"quizOption0"_s));
        // Picks an option known to be wrong: if option 0 is right, option 1 is taken, otherwise
        // option 0. This works because each capital has one right answer.
        const int wrong = m_run->questions().at(i).correct.contains(0) ? 1 : 0;
        m_run->tapOption(wrong);
        // The fifth call, after the last question, brings up the summary.
        m_run->advance();
    }
    QTRY_VERIFY(item(u"quizSummary"_s)->isVisible());
    QCOMPARE(text(u"quizScore"_s), u"0/5"_s);
    QCOMPARE(text(u"quizPercent"_s), u"0% correct"_s);
    // Orange marks a score below the target, green one that reaches it; the runs of 0% and 100%
    // stay clear of the exact limit.
    QCOMPARE(item(u"quizPercent"_s)->property("color").value<QColor>(), m_theme.orange());
    QVERIFY(item(u"quizRetry"_s)->isVisible());
    QCOMPARE(text(u"quizRetry"_s), u"Retry the 5 missed"_s);

    click(u"quizRetry"_s);
    QTRY_VERIFY(!item(u"quizSummary"_s)->isVisible());
    for (int i = 0; i < 5; ++i) {
        // The set of right options has one element here, so its first is the whole answer.
        m_run->tapOption(*m_run->questions().at(i).correct.cbegin());
        m_run->advance();
    }
    QTRY_VERIFY(item(u"quizSummary"_s)->isVisible());
    QCOMPARE(text(u"quizPercent"_s), u"100% correct"_s);
    QCOMPARE(item(u"quizPercent"_s)->property("color").value<QColor>(), m_theme.green());
    // With nothing missed there is nothing to retry, but a new test is still offered.
    QVERIFY(!item(u"quizRetry"_s)->isVisible());
    QVERIFY(item(u"quizNewTest"_s)->isVisible());
}

void TestQuizView::deckWithoutQuestionsSaysSo()
{
    open(u"empty"_s);
    QVERIFY(item(u"quizEmpty"_s)->isVisible());
    QVERIFY(!item(u"quizQuestion"_s)->isVisible());
    QVERIFY(item(u"quizSpeaker"_s)->isVisible());
}

// Key and text are separate columns because Caps Lock and Shift both give "B" and differ just in
// the modifiers: the first picks option 1, the second picks nothing.
void TestQuizView::keysPickAsTyped_data()
{
    QTest::addColumn<QString>("deckId");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("picked"); // -1: none
    QTest::newRow("letter") << u"planets"_s << int(Qt::Key_B) << u"b"_s << Qt::KeyboardModifiers() << 1;
    QTest::newRow("letter under Caps Lock")
        << u"planets"_s << int(Qt::Key_B) << u"B"_s << Qt::KeyboardModifiers() << 1;
    QTest::newRow("letter with Shift")
        << u"planets"_s << int(Qt::Key_B) << u"B"_s << Qt::KeyboardModifiers(Qt::ShiftModifier) << -1;
    QTest::newRow("keypad digit") << u"capitals"_s << int(Qt::Key_2) << u"2"_s
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
}

// Keypad Enter moves on like Return.
void TestQuizView::keysPickAsTyped()
{
    QFETCH(QString, deckId);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, picked);
    open(deckId);
    // keyClick would derive the text from the key; this call passes the row's own text along with
    // its modifiers.
    QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key(key), text, modifiers);
    if (picked < 0) {
        QVERIFY(m_run->picked().isEmpty());
        return;
    }
    QCOMPARE(m_run->picked(), QSet<int>{picked});
    QVERIFY(m_run->checked());
    QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
    // For capitals index 1 is the second question; for planets, which has one question, it lies
    // past the end.
    QCOMPARE(m_run->index(), 1);
}

// Tab reaches the tiles, Next and the tutor's button, each ringed while it has the focus; Space
// and Return choose a tile.
void TestQuizView::keyboardReachesTilesNextAndAsk()
{
    open(u"multi"_s);
    tabTo(u"quizOption0"_s);
    QTRY_VERIFY(ringShown(u"quizOption0"_s));
    QTest::keyClick(m_window, Qt::Key_Space);
    QTest::keyClick(m_window, Qt::Key_Tab);
    // Option 1 is passed over without a pick, so the set below also shows that moving the focus
    // chooses nothing.
    QCOMPARE(focused(), u"quizOption1"_s);
    QVERIFY(!ringShown(u"quizOption0"_s));
    QTest::keyClick(m_window, Qt::Key_Tab);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTest::keyClick(m_window, Qt::Key_Tab);
    QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(m_run->picked(), (QSet<int>{0, 2, 3}));
    // Return on a focused tile picks it rather than checking, even once all three picks are made.
    QVERIFY(!m_run->checked());

    tabTo(u"quizNext"_s);
    QVERIFY(ringShown(u"quizNext"_s));
    QTest::keyClick(m_window, Qt::Key_Space);
    QVERIFY(m_run->checked());
    QVERIFY(m_run->right());
    tabTo(u"quizAskOpen"_s);
    QVERIFY(ringShown(u"quizAskOpen"_s));
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(focused(), u"quizAskField"_s);
}

// At the smallest window, three exchanges overflow the question; after each reply the newest
// answer and the field are in view.
void TestQuizView::chatKeepsTheNewestAnswerAndTheFieldInView()
{
    m_window->resize(420, 640);
    open(u"planets"_s);
    QTest::keyClick(m_window, Qt::Key_A); // wrong: the whole explanation shows
    tabTo(u"quizAskOpen"_s);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(focused(), u"quizAskField"_s);
    QQuickItem *scroll = item(u"quizScroll"_s);
    // Maps the item into the scroll area's coordinates, where the visible part runs from 0 to its
    // height. In an area 300 high, an item from 10 to 200 is in view and one from -5 to 200 is
    // not.
    const auto inView = [&](QQuickItem *shown) {
        const QRectF place = shown->mapRectToItem(scroll, shown->boundingRect());
        return place.top() >= 0 && place.bottom() <= scroll->height();
    };
    for (int turn = 1; turn <= 3; ++turn) {
        for (const Qt::Key key : {Qt::Key_W, Qt::Key_H, Qt::Key_Y})
            QTest::keyClick(m_window, key);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_run->askBox()->turns().size(), turn);
        // A reply in the model is not yet laid out; the frame gives the view time to place and
        // scroll to it.
        QSignalSpy frame(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(frame.wait());
        QList<QQuickItem *> answers;
        // Walks the item tree depth first, in child order, so the last answer collected is taken
        // as the newest. It is a std::function because a plain lambda cannot call itself by name.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *parent) {
            const auto children = parent->childItems();
            for (QQuickItem *child : children) {
                if (child->objectName() == u"quizAskAnswer"_s)
                    answers.append(child);
                collect(child);
            }
        };
        collect(scroll);
        QCOMPARE(answers.size(), turn);
        QVERIFY2(inView(answers.constLast()), qPrintable(u"turn %1"_s.arg(turn)));
        QVERIFY(inView(item(u"quizAskField"_s)));
    }
    // Shows that the content did overflow and scroll; otherwise the checks in the loop would hold
    // trivially.
    QVERIFY(scroll->property("contentY").toReal() > 0);
}

QTEST_MAIN(TestQuizView)
#include "tst_quizview.moc"
