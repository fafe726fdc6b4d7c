/*
 * Drives the whole study screen in a real window against a local deck server. The server and its
 * folder last for the whole class, while init() and cleanup() give each test, and each data row, a
 * new screen. A test opens a deck, sends mouse, touch or key events at items found by name, and
 * then checks both the StudyRun behind the screen and what the items show. Since animations and
 * loading take time, many checks poll with the QTRY macros instead of comparing at once.
 */
#include "AppCore.h"
#include "DeckDocument.h"
#include "FindItem.h"
#include "RepositoryServer.h"
#include "ScreenHarness.h"
#include "StudyRun.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// QML modules linked statically are found by the engine only if their plugins are imported into
// the executable by name.
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_StudyPlugin)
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

// Builds the decks the server hands out: three plain cards, two cards with media, and a deck with
// none. File names are appended directly to the media address, so it must end in a slash.
DeckFile document(const QString &media)
{
    Deck words{u"words"_s, u"Words"_s, {}};
    for (const QString &word : {u"one"_s, u"two"_s, u"three"_s})
        words.cards.append(card(word, word + u" back"_s));
    Card pictured = card(u"What is shown?"_s, u"A picture"_s);
    pictured.backImage = media + u"picture.png"_s;
    Card filmed = card(u"What moves?"_s, u"A ball"_s);
    // This card has both a video and a photo; its front shows the video.
    filmed.video = media + u"ball.webm"_s;
    filmed.image = media + u"photo.jpg"_s;
    Deck media_{u"media"_s, u"Media"_s, {pictured, filmed}};
    return DeckFile{{words, media_, Deck{u"blank"_s, u"Blank"_s, {}}}};
}

} // namespace

// The study screen, loaded offscreen on a core of its own and driven with the mouse and keys
// through its identifiers, as a person would.
class TestStudyView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dragMovesTheCardAndItsStamp();
    void releaseDecides_data();
    void releaseDecides();
    void touchSwipeGrades();
    void edgeAndVerticalDragsMoveNothing();
    void holdingSkips_data();
    void holdingSkips();
    void tapFlipsToTheBack();
    void keysDuringAFlyOffAreNotHandled();
    void buttonsGradeUndoAndComplete();
    void pictureAndVideoCards();
    void reloadKeepsTheRunningQueue();
    void clickedControlsLeaveTheKeysWithTheScreen_data();
    void clickedControlsLeaveTheKeysWithTheScreen();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void emptyDeckSaysItHasNoCards();

private:
    void serve(const DeckFile &document);
    void open(const QString &deckId);
    // The search begins at the window's content, so it needs the window that init() sets, and it
    // returns null for a name that is not in the scene.
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    QPoint centre(const QString &name) const
    {
        // A missing item gives the point 0, 0 instead of a null dereference, so a misspelt name
        // shows up as a click that has no effect.
        QQuickItem *target = item(name);
        return target ? target->mapToScene(target->boundingRect().center()).toPoint() : QPoint();
    }
    void nextFrame()
    {
        // The spy must listen before the update is requested, or a quick frame could pass
        // unnoticed. Items are laid out before a frame is drawn, so positions read afterwards are
        // current.
        QSignalSpy frame(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        QVERIFY(frame.wait());
    }
    // A mouse drag from `from` by `by`, in `steps` moves `interval` ms apart.
    void drag(QPoint from, QPoint by, int steps, int interval, bool release = true);
    void click(const QString &name)
    {
        // Waiting comes before centre() is computed: the item may just have appeared or moved, and
        // the click would otherwise aim at its old place.
        nextFrame();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre(name));
    }
    bool sendKey(Qt::Key key, bool autoRepeat)
    {
        // Sending the event directly, instead of through QTest::keyClick, lets a test mark it as
        // an auto-repeat and learn whether the screen accepted it. Only the press is sent, with no
        // release after it.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(m_window, &press);
        return press.isAccepted();
    }

    // Declared first and so destroyed last: the server reads from this folder and the screen loads
    // from the server.
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<ScreenHarness> m_screen;
    // These three point into what the harness holds; they are valid only between init() and
    // cleanup().
    AppCore *m_core = nullptr;
    QQuickWindow *m_window = nullptr;
    StudyRun *m_run = nullptr;
};

void TestStudyView::initTestCase()
{
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
    m_server->setMediaFolder(QStringLiteral(QUILLET_MEDIA_FIXTURES));
    QVERIFY(m_server->listen().ok());
    // The deck document carries full media addresses, so it is written once the server is
    // listening and its base address can be asked for. If a check here fails, Qt Test runs none of
    // the tests.
    serve(document(m_server->baseUrl().toString() + u"/media/"_s));
}

void TestStudyView::serve(const DeckFile &document)
{
    // Opening for writing empties the old document, and the file is flushed and closed when it
    // goes out of scope, so the server can read the new one as soon as this returns. A failed
    // check returns from this helper only, not from the test that called it.
    QFile file(m_folder.filePath(u"decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DeckDocument::write(document));
}

void TestStudyView::init()
{
    // The pattern matches any text, so a single warning, such as a QML binding error, fails the
    // test. Qt Test forgets this setting after each test function, which is why it is made here
    // and not once for the class.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    m_screen = std::make_unique<ScreenHarness>(m_server->decksUrl());
    m_core = &m_screen->core();
    m_window = &m_screen->window();
    QVERIFY(m_screen->start());
}

void TestStudyView::cleanup()
{
    // The pointers are cleared along with the screen, so a later test cannot use one left from
    // this one.
    m_screen.reset();
    m_core = nullptr;
    m_window = nullptr;
    m_run = nullptr;
}

void TestStudyView::open(const QString &deckId)
{
    // The harness reports why the screen did not open through this string, and the check prints
    // it.
    QString errors;
    m_run = m_screen->openStudy(deckId, &errors);
    QVERIFY2(m_run, qPrintable(errors));
    QCOMPARE(m_run->index(), 0);
    QVERIFY(item(u"topCard"_s));
    // Tests take positions right after opening, so the first layout has to be done by then.
    nextFrame();
}

void TestStudyView::drag(QPoint from, QPoint by, int steps, int interval, bool release)
{
    // Each position is computed from the start and not added to the last one, so rounding does not
    // build up: 111 across in 20 steps goes to 6 first and ends at exactly 111. The interval sets
    // the events' time stamps, from which the speed of the drag follows.
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(m_window, from + by * i / steps, interval);
    if (release)
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + by, interval);
}

void TestStudyView::dragMovesTheCardAndItsStamp()
{
    open(u"words"_s);
    const QPoint from = centre(u"cardStack"_s);
    drag(from, QPoint(-55, 40), 10, 30, false);
    // One to one across, a quarter down; the stamp and the card behind halfway.
    QCOMPARE(m_run->drag(), QSizeF(-55, 10));
    // 55 of the 110 points a swipe needs is half way, hence an opacity of 0.5 for the stamp on
    // that side and 0 for the other.
    QCOMPARE(item(u"missedStamp"_s)->opacity(), 0.5);
    QCOMPARE(item(u"gotStamp"_s)->opacity(), 0.0);
    QCOMPARE(item(u"behindCard"_s)->scale(), 0.97);
    // The long gap before the release makes this a pause and not a flick, and 55 is short of 110,
    // so the card returns ungraded.
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + QPoint(-55, 40), 300);
    QTRY_COMPARE(m_run->drag(), QSizeF(0, 0));
    QCOMPARE(m_run->index(), 0);
}

void TestStudyView::releaseDecides_data()
{
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("got");
    QTest::addColumn<int>("missed");
    // The slow rows cover about 140 points a second, so distance decides. The flicks cover 40
    // points in 16 ms, or 2500 a second, and are graded on speed although 40 is far below 110.
    QTest::newRow("110, slowly: back to rest") << 110 << 20 << 40 << 0 << 0;
    QTest::newRow("111, slowly: got it") << 111 << 20 << 40 << 1 << 0;
    QTest::newRow("-111, slowly: missed it") << -111 << 20 << 40 << 0 << 1;
    QTest::newRow("a short fast flick: got it") << 40 << 4 << 4 << 1 << 0;
    QTest::newRow("a short fast flick left: missed it") << -40 << 4 << 4 << 0 << 1;
}
void TestStudyView::releaseDecides()
{
    QFETCH(int, across);
    QFETCH(int, steps);
    QFETCH(int, interval);
    QFETCH(int, got);
    QFETCH(int, missed);
    open(u"words"_s);
    drag(centre(u"cardStack"_s), QPoint(across, 0), steps, interval);
    // The offset returns to zero both when the card springs back and when it has flown off, so one
    // wait serves both outcomes. The index then equals the number of verdicts.
    QTRY_COMPARE(m_run->drag(), QSizeF(0, 0));
    QVERIFY(!m_run->flyingOff());
    QCOMPARE(m_run->gotCount(), got);
    QCOMPARE(m_run->missedCount(), missed);
    QCOMPARE(m_run->index(), got + missed);
}

// A finger on a touchscreen swipes like the mouse.
void TestStudyView::touchSwipeGrades()
{
    open(u"words"_s);
    // The caller owns the device that createTouchDevice() returns, hence the unique_ptr.
    const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
    const QPoint from = centre(u"cardStack"_s);
    QTest::touchEvent(m_window, screen.get()).press(0, from);
    for (int i = 1; i <= 10; ++i) {
        // Touch events take no delay argument, so real time has to pass between the moves.
        QTest::qWait(20);
        QTest::touchEvent(m_window, screen.get()).move(0, from - QPoint(15 * i, 0));
        // Half way through, five moves of 15 points make 75 to the left. The check polls because a
        // touch move may reach the card later than it was sent.
        if (i == 5)
            QTRY_COMPARE(m_run->drag().width(), -75.0);
    }
    QTest::touchEvent(m_window, screen.get()).release(0, from - QPoint(150, 0));
    QTRY_COMPARE(m_run->index(), 1);
    QCOMPARE(m_run->missedCount(), 1);
}

void TestStudyView::edgeAndVerticalDragsMoveNothing()
{
    open(u"words"_s);
    const QPoint middle = centre(u"cardStack"_s);
    // From 24 points of the window's left edge: the system's, not the card's.
    drag(QPoint(24, middle.y()), QPoint(150, 0), 10, 30, false);
    // The drag ends at 174, far from the edge: only the place of the press matters.
    QCOMPARE(m_run->drag(), QSizeF(0, 0));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(174, middle.y()), 30);
    // Mostly down: the card stays; once it moves, it follows down at a quarter.
    drag(middle, QPoint(30, 60), 6, 30, false);
    QCOMPARE(m_run->drag(), QSizeF(0, 0));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, middle + QPoint(30, 60), 30);
    // The drag begins sideways, so it is accepted, and the later move to 80 down is followed as 80
    // / 4 = 20 even though it is now mostly vertical. At 60 across the release still falls short
    // of a verdict.
    drag(middle, QPoint(60, 0), 6, 30, false);
    QTest::mouseMove(m_window, middle + QPoint(60, 80), 30);
    QCOMPARE(m_run->drag(), QSizeF(60, 20));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, middle + QPoint(60, 80), 300);
    QTRY_COMPARE(m_run->drag(), QSizeF(0, 0));
    QCOMPARE(m_run->index(), 0);
}

void TestStudyView::holdingSkips_data()
{
    QTest::addColumn<int>("wander");
    QTest::addColumn<int>("index");
    // A small tremor is allowed: 8 points still count as a hold and 12 do not. The movement is
    // straight down, so it cannot turn into a swipe, and the card is not flipped in any of the
    // rows.
    QTest::newRow("still") << 0 << 1;
    QTest::newRow("moving 8 points") << 8 << 1;
    QTest::newRow("moving 12 points") << 12 << 0;
}
void TestStudyView::holdingSkips()
{
    QFETCH(int, wander);
    QFETCH(int, index);
    open(u"words"_s);
    const QPoint from = centre(u"cardStack"_s);
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    QTest::mouseMove(m_window, from + QPoint(0, wander), 50);
    // The hold times out on the clock; the release's time stamp says how long it was held.
    QTest::qWait(800);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + QPoint(0, wander), 800);
    QCOMPARE(m_run->index(), index);
    QCOMPARE(m_run->gotCount() + m_run->missedCount(), 0);
    QVERIFY(!m_run->flipped());
}

void TestStudyView::tapFlipsToTheBack()
{
    open(u"words"_s);
    // The search starts from the current card, so the text read is the one inside that card. The
    // hint changes with the side.
    QCOMPARE(findItem(item(u"currentCard"_s), u"cardHint"_s)->property("text").toString(),
             u"click to flip · swipe to grade · hold to skip"_s);
    click(u"cardStack"_s);
    QTRY_VERIFY(m_run->flipped());
    QCOMPARE(findItem(item(u"currentCard"_s), u"cardText"_s)->property("text").toString(), u"one back"_s);
    QCOMPARE(findItem(item(u"currentCard"_s), u"cardHint"_s)->property("text").toString(),
             u"answer · swipe → got it · ← missed"_s);
    // Space and Up turn it back and forth.
    QVERIFY(sendKey(Qt::Key_Space, false));
    QVERIFY(!m_run->flipped());
    QVERIFY(sendKey(Qt::Key_Up, false));
    QVERIFY(m_run->flipped());
}

// Holding the right arrow grades one card per fly-off: the repeats during it are passed on.
void TestStudyView::keysDuringAFlyOffAreNotHandled()
{
    open(u"words"_s);
    // The first press is accepted and starts the flight. The repeats are refused, not stored up,
    // so the index is 1 afterwards and not 6.
    QVERIFY(sendKey(Qt::Key_Right, false));
    QVERIFY(m_run->flyingOff());
    QVERIFY(!item(u"gotButton"_s)->isEnabled());
    for (int i = 0; i < 5; ++i)
        QVERIFY(!sendKey(Qt::Key_Right, true));
    QVERIFY(!sendKey(Qt::Key_Down, true));
    QTRY_VERIFY(!m_run->flyingOff());
    QCOMPARE(m_run->index(), 1);
    QCOMPARE(m_run->gotCount(), 1);
    // Once the flight is over, keys work again: Down skips at once, without a flight, so the index
    // can be compared directly.
    QVERIFY(sendKey(Qt::Key_Down, false));
    QCOMPARE(m_run->index(), 2);
    QVERIFY(!sendKey(Qt::Key_A, false));
    // This is the third and last card, so the run is complete as soon as its flight ends.
    QVERIFY(sendKey(Qt::Key_Left, false));
    QTRY_VERIFY(m_run->complete());
    // With no card left, the arrows are not the screen's.
    QVERIFY(!sendKey(Qt::Key_Right, false));
}

void TestStudyView::buttonsGradeUndoAndComplete()
{
    open(u"words"_s);
    QVERIFY(!item(u"undoButton"_s)->isEnabled());
    QCOMPARE(item(u"studyPosition"_s)->property("text").toString(), u"1 / 3"_s);
    click(u"gotButton"_s);
    QTRY_COMPARE(m_run->index(), 1);
    QCOMPARE(item(u"studyPosition"_s)->property("text").toString(), u"2 / 3"_s);
    // The queue keeps graded cards in place, so position 0 is still the card just got: box 2 now,
    // and back to 1 after the undo.
    QCOMPARE(m_core->progress().box(m_run->deck(), m_run->queue().at(0)), 2);
    QTRY_VERIFY(item(u"undoButton"_s)->isEnabled());
    click(u"undoButton"_s);
    QCOMPARE(m_run->index(), 0);
    QCOMPARE(m_core->progress().box(m_run->deck(), m_run->queue().at(0)), 1);

    // The verdicts that count are one missed and two got; the Got that was undone has left the
    // totals shown at the end.
    click(u"missedButton"_s);
    QTRY_COMPARE(m_run->index(), 1);
    click(u"gotButton"_s);
    QTRY_COMPARE(m_run->index(), 2);
    // The last card: nothing behind it.
    QVERIFY(!item(u"behindCard"_s)->isVisible());
    click(u"gotButton"_s);
    QTRY_VERIFY(item(u"completion"_s)->isVisible());
    QVERIFY(!item(u"studying"_s)->isVisible());
    QCOMPARE(item(u"completionCounts"_s)->property("text").toString(), u"2 got it · 1 missed"_s);
    click(u"studyAgain"_s);
    QTRY_VERIFY(item(u"studying"_s)->isVisible());
    QCOMPARE(m_run->front(), u"one"_s); // missed in the run: first now
}

void TestStudyView::pictureAndVideoCards()
{
    open(u"media"_s);
    // The same item serves every card in this test: the pointer is taken once and still holds
    // after the flip and after the skip.
    QQuickItem *current = item(u"currentCard"_s);
    // The picture belongs to the back, so on the front the item does not exist at all, rather than
    // being hidden.
    QVERIFY(!findItem(current, u"cardPicture"_s));
    click(u"cardStack"_s);
    QTRY_VERIFY(findItem(current, u"cardPicture"_s));
    QQuickItem *picture = findItem(findItem(current, u"cardPicture"_s), u"picture"_s);
    QTRY_VERIFY(picture->isVisible());
    QVERIFY(picture->height() > 0);
    // The answer is shorter than 90 characters, so the picture may be up to 360 high.
    QVERIFY(picture->height() <= 360);
    sendKey(Qt::Key_Down, false);
    QTRY_VERIFY(findItem(current, u"cardVideo"_s));
    QTRY_COMPARE(findItem(current, u"cardVideo"_s)->height(), 180.0);
}

void TestStudyView::reloadKeepsTheRunningQueue()
{
    open(u"words"_s);
    QVERIFY(sendKey(Qt::Key_Down, false));
    const DeckFile original = document(m_server->baseUrl().toString() + u"/media/"_s);
    // The deck shrinks to one card under the same id while the run is at its second card. The
    // store must take the new version, while the open run keeps its three cards and still shows
    // "two".
    serve(DeckFile{{Deck{u"words"_s, u"Words"_s, {card(u"new"_s, u"new back"_s)}}}});
    QCoro::waitFor(m_core->store().load());
    // The original is put back before anything is compared. A failed comparison returns from the
    // test at once, and the folder is shared, so later tests would otherwise find the one-card
    // deck.
    serve(original);
    QCOMPARE(m_core->store().deck(u"words"_s)->cards.size(), 1);
    QCOMPARE(m_run->cardCount(), 3);
    QCOMPARE(findItem(item(u"currentCard"_s), u"cardText"_s)->property("text").toString(), u"two"_s);
}

void TestStudyView::clickedControlsLeaveTheKeysWithTheScreen_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("got it") << u"gotButton"_s;
    QTest::newRow("undo") << u"undoButton"_s;
    QTest::newRow("card speaker") << u"cardSpeaker"_s;
    QTest::newRow("read-aloud switch") << u"readAloudButton"_s;
    QTest::newRow("study again") << u"studyAgain"_s;
}

// After a click on any control, Space still flips the card: it presses nothing.
void TestStudyView::clickedControlsLeaveTheKeysWithTheScreen()
{
    QFETCH(QString, control);
    open(u"words"_s);
    // Two of the controls need preparation: undo has to have something to undo, and "study again"
    // appears only after three skips have ended the run.
    if (control == u"undoButton"_s) {
        QVERIFY(sendKey(Qt::Key_Down, false));
    } else if (control == u"studyAgain"_s) {
        for (int i = 0; i < 3; ++i)
            QVERIFY(sendKey(Qt::Key_Down, false));
        QTRY_VERIFY(item(u"studyAgain"_s)->isVisible());
    }
    QTRY_VERIFY(item(control)->isEnabled());
    click(control);
    // A click on "got it" starts a flight and one on "study again" begins a new run; both must
    // settle before the state is noted, or the changes would be blamed on Space.
    QTRY_VERIFY(!m_run->flyingOff());
    QTRY_VERIFY(!m_run->complete());
    const int index = m_run->index();
    const bool readAloud = m_core->cardSpeaker().enabled();
    // If the clicked button had kept the focus, Space would press it again: the index or the
    // read-aloud setting would change, or the card would stay on its front.
    QTest::keyClick(m_window, Qt::Key_Space);
    QVERIFY(m_run->flipped());
    QCOMPARE(m_run->index(), index);
    QCOMPARE(m_core->cardSpeaker().enabled(), readAloud);
}

void TestStudyView::tabReachesEveryControl_data()
{
    QTest::addColumn<Qt::Key>("press");
    QTest::newRow("Space") << Qt::Key_Space;
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Enter") << Qt::Key_Enter;
}

void TestStudyView::tabReachesEveryControl()
{
    QFETCH(Qt::Key, press);
    open(u"words"_s);
    QVERIFY(sendKey(Qt::Key_Down, false)); // something to undo
    QSet<QString> reached;
    // Twelve steps are more than the five controls need, so other stops in the chain do no harm.
    // The names go into a set because the order and repeats do not matter.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        reached.insert(m_window->activeFocusItem()->objectName());
    }
    for (const QString &control :
         {u"readAloudButton"_s, u"cardSpeaker"_s, u"missedButton"_s, u"undoButton"_s, u"gotButton"_s})
        QVERIFY2(reached.contains(control), qPrintable(control));
    // The keys reach the focused control and press it.
    while (m_window->activeFocusItem()->objectName() != u"missedButton"_s)
        QTest::keyClick(m_window, Qt::Key_Tab);
    QTest::keyClick(m_window, press);
    QTRY_COMPARE(m_run->missedCount(), 1);
}

void TestStudyView::emptyDeckSaysItHasNoCards()
{
    QString errors;
    // Opened directly and not with open(), which insists on a top card.
    m_run = m_screen->openStudy(u"blank"_s, &errors);
    QVERIFY2(m_run, qPrintable(errors));
    QVERIFY(item(u"completion"_s)->isVisible());
    QCOMPARE(item(u"completionTitle"_s)->property("text").toString(), u"No cards yet"_s);
    QCOMPARE(item(u"completionCounts"_s)->property("text").toString(),
             u"This deck has no cards to study yet."_s);
    // With nothing to study, the completion page offers no second round.
    QVERIFY(!item(u"studyAgain"_s)->isVisible());
}

// The screen needs a GUI application object, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestStudyView)
#include "tst_studyview.moc"
