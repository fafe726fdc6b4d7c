/*
 * Drives the app's own window against a local repository server and takes the import sheet through
 * two openings, the first by a click on the home button, the second through navigation. The steps
 * share one process and depend on their order: the browser engine must be absent before the first
 * opening, and text typed into that opening must be gone in the second.
 */
#include "BrowserProcess.h"
#include "DeckDocument.h"
#include "FindItem.h"
#include "ImportScreen.h"
#include "Navigation.h"
#include "QuilletApp.h"
#include "RepositoryServer.h"
#include "TestSetup.h"
#include "WebPageHarness.h"
#include "WindowPlugins.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Whether the browser engine's library is mapped into this process.
bool browserEngineLoaded()
{
    // Linux lists the files mapped into the process here; if it cannot be opened, the answer is
    // false.
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

// The home screen's import button and the sheet it opens, in the app's own window. One test
// function: the first opening in the process is what loads the browser engine.
class ImportSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void browserEngineLoadsWithTheSheetAndEachOpeningStartsEmpty();
};

void ImportSheetTest::browserEngineLoadsWithTheSheetAndEachOpeningStartsEmpty()
{
    QTemporaryDir folder;
    QFile decks(folder.filePath(u"decks.json"_s));
    QVERIFY(decks.open(QIODevice::WriteOnly));
    decks.write(DeckDocument::write(DeckFile{{deckOf(u"biology"_s, u"Biology"_s, 3)}}));
    decks.close();
    RepositoryServer server(u"owner"_s, folder.path());
    QVERIFY(server.listen());
    QuilletApp app(testSetup(folder.filePath(u"core"_s), server.decksUrl()));
    QQuickWindow *window = app.openWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(!app.store().loading());
    // Has to run before the click, or the later check for a loaded engine would prove nothing
    // about the sheet.
    QVERIFY(!browserEngineLoaded());

    QQuickItem *button = findItem(window->contentItem(), u"importButton"_s);
    QVERIFY(button);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QCOMPARE(app.navigation().sheet(), Navigation::Sheet::Import);
    QTRY_VERIFY(findItem(window->contentItem(), u"importLink"_s));
    QVERIFY(browserEngineLoaded());
    QQuickItem *link = findItem(window->contentItem(), u"importLink"_s);
    QTRY_VERIFY(link->hasActiveFocus());
    // The array includes the literal's closing zero, so 12 characters are visited and 11 typed.
    for (const char character : "example.org")
        if (character)
            QTest::keyClick(window, character);
    QCOMPARE(link->property("text").toString(), u"example.org"_s);

    QQuickItem *close = findItem(window->contentItem(), u"importClose"_s);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    QCOMPARE(app.navigation().sheet(), Navigation::Sheet::None);
    // Waits until the old field is gone, so that the next search cannot find it again.
    QTRY_VERIFY(!findItem(window->contentItem(), u"importLink"_s));

    app.navigation().showImport();
    QTRY_VERIFY(findItem(window->contentItem(), u"importLink"_s));
    QCOMPARE(findItem(window->contentItem(), u"importLink"_s)->property("text").toString(), QString());
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(app.navigation().sheet(), Navigation::Sheet::None);
}

int main(int argc, char *argv[])
{
    // Comes before the application object, because Qt WebEngine has to be initialized before that
    // exists.
    BrowserProcess::prepare();
    QGuiApplication application(argc, argv);
    ImportSheetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importsheet.moc"
