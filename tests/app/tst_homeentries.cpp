/*
 * Starts the whole app against a local repository server and drives its home screen with mouse and
 * key events. Before each test row init() writes two decks, serves them, opens the window and
 * waits until the grid has its tiles and the focus; cleanup() takes it all down again. The tests
 * then check two things: the Navigation state, expected as soon as the event returns, and the QML
 * items, looked up by name and waited for because they may appear later.
 */
#include "DeckDocument.h"
#include "FindItem.h"
#include "Navigation.h"
#include "QuilletApp.h"
#include "RepositoryServer.h"
#include "TestSetup.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
// TMP Q_IMPORT_QML_PLUGIN(Quillet_AuthoringPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

// The home screen's ways to the other screens: the tool bar's sheets and a tile's menu.
class HomeEntriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void toolBarOpensSheets_data();
    void toolBarOpensSheets();
    void sheetIsBuiltAfreshEachTime();
    void tileMenuOpensThePracticeTest_data();
    void tileMenuOpensThePracticeTest();
    void tileMenuIsOnlyForDecksThatCanBeQuizzed_data();
    void tileMenuIsOnlyForDecksThatCanBeQuizzed();

private:
    // Looks the item up afresh on each call and gives null when there is none. Sheets come and go,
    // so a kept pointer could dangle.
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    // False for an item that does not exist as well as for a hidden one, so it can be polled while
    // a screen is still being built.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Scene coordinates are those of the window's content, which is what the QTest mouse functions
    // take. The item must not be null.
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(item->boundingRect().center()).toPoint();
    }
    QQuickItem *tile(int position) const;
    QQuickItem *grid() const { return item(u"deckGrid"_s); }

    // The order matters: members are destroyed in reverse, so the app goes before the server it
    // loads from, and the server before its folder.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<QuilletApp> m_app;
    QQuickWindow *m_window = nullptr;
};

void HomeEntriesTest::init()
{
    // Turns every warning, QML ones included, into a failure. Qt Test forgets this after each test
    // function, so it is set here and not once for the class.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    m_folder = std::make_unique<QTemporaryDir>();
    QDir(m_folder->path()).mkpath(u"repository"_s);
    // Planets can be quizzed; two cards are too few for a quiz.
    QFile file(m_folder->filePath(u"repository/decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DeckDocument::write(
        DeckFile{{deckOf(u"planets"_s, u"Planets"_s, 5), deckOf(u"pair"_s, u"A pair"_s, 2)}}));
    // Flushes the file before the server can hand it out.
    file.close();
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder->filePath(u"repository"_s));
    QVERIFY(m_server->listen().ok());
    m_app = std::make_unique<QuilletApp>(testSetup(m_folder->path(), m_server->decksUrl()));
    m_window = m_app->openWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The waits build on each other: the load ends, then the grid creates the tiles, then it takes
    // the focus. The keyboard tests send keys straight away and would lose them without the last
    // wait.
    QTRY_VERIFY(!m_app->store().loading());
    QTRY_VERIFY(tile(1));
    QTRY_VERIFY(grid()->hasActiveFocus());
}

void HomeEntriesTest::cleanup()
{
    // The same order as the members' destruction: the app first, while its server and folder still
    // exist. The window pointer is only cleared, not deleted.
    m_app.reset();
    m_server.reset();
    m_folder.reset();
    m_window = nullptr;
}

// Gives null while the grid has no cell at this position, which lets init() poll it. Position 0 is
// the planets deck and any other position is taken as the pair.
QQuickItem *HomeEntriesTest::tile(int position) const
{
    QQuickItem *cell = nullptr;
    // The grid is a QML type without a public C++ class, so its method is called by name.
    QMetaObject::invokeMethod(grid(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, position));
    return cell ? findItem(cell, position == 0 ? u"deckTile_planets"_s : u"deckTile_pair"_s) : nullptr;
}

void HomeEntriesTest::toolBarOpensSheets_data()
{
    QTest::addColumn<QString>("button");
    // Empty: a click on the button; "Tab": Tab until the button has the focus, then Space.
    QTest::addColumn<QString>("keys");
    // Other texts in the keys column, such as "Ctrl+N", are sent as a key sequence.
    QTest::addColumn<Navigation::Sheet>("sheet");
    QTest::addColumn<QString>("screen");
    const auto editor = Navigation::Sheet::Editor;
    const auto settings = Navigation::Sheet::Settings;
    QTest::newRow("add, clicked") << u"addButton"_s << QString() << editor << u"editorView"_s;
    QTest::newRow("add, Ctrl+N") << u"addButton"_s << u"Ctrl+N"_s << editor << u"editorView"_s;
    QTest::newRow("add, Tab") << u"addButton"_s << u"Tab"_s << editor << u"editorView"_s;
    QTest::newRow("settings, clicked") << u"settingsButton"_s << QString() << settings << u"settingsView"_s;
    QTest::newRow("settings, Ctrl+,") << u"settingsButton"_s << u"Ctrl+,"_s << settings << u"settingsView"_s;
    QTest::newRow("settings, Tab") << u"settingsButton"_s << u"Tab"_s << settings << u"settingsView"_s;
}

// The sheet is modal over the home screen; once it closes the keys are the grid's again.
void HomeEntriesTest::toolBarOpensSheets()
{
    QFETCH(QString, button);
    QFETCH(QString, keys);
    QFETCH(Navigation::Sheet, sheet);
    QFETCH(QString, screen);
    QVERIFY(shown(button));
    if (keys.isEmpty()) {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item(button)));
    } else if (keys == u"Tab"_s) {
        // At most six presses, so a button that Tab cannot reach fails the check below instead of
        // looping for ever.
        for (int i = 0; i < 6 && !item(button)->hasActiveFocus(); ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY(item(button)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Space);
    } else {
        QTest::keySequence(m_window, QKeySequence(keys));
    }
    // Compared without waiting: the state must have changed by the time the event has been
    // handled. Only the sheet's view gets time to appear.
    QCOMPARE(m_app->navigation().sheet(), sheet);
    QTRY_VERIFY(shown(screen));

    // The other sheet's shortcut does not replace this one.
    QTest::keySequence(m_window,
                       QKeySequence(sheet == Navigation::Sheet::Editor ? u"Ctrl+,"_s : u"Ctrl+N"_s));
    QCOMPARE(m_app->navigation().sheet(), sheet);

    // A click beside the sheet neither closes it nor reaches the tile under it.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(4, m_window->height() - 4));
    QCOMPARE(m_app->navigation().sheet(), sheet);
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Home);

    // By mouse, the sheet's own control closes it; by keyboard, Escape.
    if (keys.isEmpty())
        QTest::mouseClick(
            m_window, Qt::LeftButton, {},
            centreOf(item(sheet == Navigation::Sheet::Editor ? u"closeButton"_s : u"doneButton"_s)));
    else
        QTest::keyClick(m_window, Qt::Key_Escape);
    QCOMPARE(m_app->navigation().sheet(), Navigation::Sheet::None);
    // The view must be gone, not merely hidden: item() would still find a hidden one.
    QTRY_VERIFY(!item(screen));
    if (keys == u"Tab"_s)
        return; // the keys are back with the button that opened it
    QTRY_VERIFY(grid()->hasActiveFocus());
    // The grid starts at index 0, so one press of Right leads to index 1 if the keys really reach
    // it.
    QTest::keyClick(m_window, Qt::Key_Right);
    QCOMPARE(grid()->property("currentIndex").toInt(), 1);
}

// What was typed in a sheet is gone when it opens again.
void HomeEntriesTest::sheetIsBuiltAfreshEachTime()
{
    m_app->navigation().showEditor();
    QTRY_VERIFY(shown(u"frontField"_s));
    // One event carries the whole word as its text. It goes to the item with the focus, so this
    // also needs the front field to have the focus when the sheet opens.
    QTest::sendKeyEvent(QTest::KeyAction::Click, m_window, Qt::Key_unknown, u"Mercury"_s, {});
    QTRY_COMPARE(item(u"frontField"_s)->property("text").toString(), u"Mercury"_s);
    QQuickItem *close = item(u"closeButton"_s);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(close));
    QCOMPARE(m_app->navigation().sheet(), Navigation::Sheet::None);

    m_app->navigation().showEditor();
    QTRY_VERIFY(shown(u"frontField"_s));
    QCOMPARE(item(u"frontField"_s)->property("text").toString(), QString());
}

void HomeEntriesTest::tileMenuOpensThePracticeTest_data()
{
    // The two keyboard ways act on the grid's current tile, which is the first one after init().
    // The click aims at that same tile.
    QTest::addColumn<int>("way");
    QTest::newRow("secondary click") << 0;
    QTest::newRow("Menu key") << 1;
    QTest::newRow("Shift+F10") << 2;
}

void HomeEntriesTest::tileMenuOpensThePracticeTest()
{
    QFETCH(int, way);
    if (way == 0)
        QTest::mouseClick(m_window, Qt::RightButton, {}, centreOf(tile(0)));
    else if (way == 1)
        QTest::keyClick(m_window, Qt::Key_Menu);
    else
        QTest::keyClick(m_window, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(shown(u"practiceTestItem"_s));
    // The menu opens over the home screen: the secondary click did not open the deck too.
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Home);

    if (way == 0)
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item(u"practiceTestItem"_s)));
    else
        QTest::keyClick(m_window, Qt::Key_Return);
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Quiz);
    QTRY_VERIFY(item(u"quizQuestion"_s));
    // The title shows that the quiz is for the deck whose menu was used.
    QCOMPARE(item(u"screens"_s)->property("currentItem").value<QQuickItem *>()->property("title").toString(),
             u"Planets"_s);
}

void HomeEntriesTest::tileMenuIsOnlyForDecksThatCanBeQuizzed_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("secondary click") << false;
    QTest::newRow("Menu key") << true;
}

void HomeEntriesTest::tileMenuIsOnlyForDecksThatCanBeQuizzed()
{
    QFETCH(bool, byKeyboard);
    if (byKeyboard) {
        // Moves from the planets tile to the pair, which has too few cards.
        QTest::keyClick(m_window, Qt::Key_Right);
        QTest::keyClick(m_window, Qt::Key_Menu);
    } else {
        QTest::mouseClick(m_window, Qt::RightButton, {}, centreOf(tile(1)));
    }
    // Gives a menu opened by mistake time to appear. Polling for its absence would succeed at once
    // and prove nothing.
    QTest::qWait(100);
    QVERIFY(!shown(u"practiceTestItem"_s));
    // The keys stay with the grid.
    QVERIFY(grid()->hasActiveFocus());
    // Return opens the pair in both rows. In the mouse row no arrow key was pressed, so the
    // secondary click must have made that tile the current one.
    QTest::keyClick(m_window, Qt::Key_Return);
    QCOMPARE(m_app->navigation().screen(), Navigation::Screen::Study);
    QCOMPARE(item(u"screens"_s)->property("currentItem").value<QQuickItem *>()->property("title").toString(),
             u"A pair"_s);
}

QTEST_MAIN(HomeEntriesTest)
#include "tst_homeentries.moc"
