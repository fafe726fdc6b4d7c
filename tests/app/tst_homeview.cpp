/*
 * Runs the real app window against a deck document served on this machine and checks what the home
 * grid shows, by looking up QML items by object name. init() gives every test row a fresh folder,
 * a two-deck decks.json and a listening server; openHome() then starts the app on that folder.
 * Served decks, stored boxes, a cached document and the server's failure mode therefore go in
 * before openHome() when the first load is to meet them. Loading and layout go on in the event
 * loop, so QTRY checks poll for their results, while plain checks right after a key demand an
 * immediate effect.
 */
#include "Awaited.h"
#include "DeckDocument.h"
#include "DeckListModel.h"
#include "DeckStore.h"
#include "FindItem.h"
#include "Navigation.h"
#include "Preferences.h"
#include "QuilletApp.h"
#include "RepositoryServer.h"
#include "StudyProgress.h"
#include "TestSetup.h"
#include "VoiceActions.h"

#include <QAbstractItemModelTester>
#include <QCborMap>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

// These QML modules are linked in statically. The macro refers to each plugin class so that the
// linker keeps it and the engine can import the module.
Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Walks the visual tree and counts `root` too when its name matches. Hidden items count, and a
// match inside another match counts again, so the prefix must belong to the tiles alone. `root`
// must not be null.
int countItems(QQuickItem *root, const QString &prefix)
{
    int count = root->objectName().startsWith(prefix) ? 1 : 0;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        count += countItems(child, prefix);
    return count;
}

} // namespace

// A slot with a `_data` partner runs once for each of its rows, with init() and cleanup() around
// every row, so no row sees the files, server or app of another.
class HomeViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsTilesWithCardAndMasteredCounts();
    void gradeUpdatesTheTileCaption();
    void spokenAnswerUpdatesTheTileCaption();
    void firstStartWithoutNetworkShowsMessageUnderEmptyGrid();
    void emptyRepositorySaysSo_data();
    void emptyRepositorySaysSo();
    void firstStartAgainstAStalledServerShowsOneSpinner();
    void refreshWhileDecksShownKeepsGridWithoutSpinner_data();
    void refreshWhileDecksShownKeepsGridWithoutSpinner();
    void gridColumnsFollowWindowWidth_data();
    void gridColumnsFollowWindowWidth();
    void cachedDecksShowBeforeTheReply();
    void refreshFailureIsNoticedAtTheTop();
    void tabReachesTheRefreshButton();
    void tilesLayOutByTheirNamesDirection_data();
    void tilesLayOutByTheirNamesDirection();
    void ctrlQQuits();
    void refreshKeepsTheScrollPosition();
    void keysMoveBetweenTiles_data();
    void keysMoveBetweenTiles();
    void quizOpensForADeckId();
    void tileOpensStudyAndBackShowsTheNewCount();
    void aGradeThatCannotBeSavedIsTold();
    void decksSharingAnIdOpenTheTileChosen_data();
    void decksSharingAnIdOpenTheTileChosen();

private:
    // Both overloads replace the whole document, so a test that calls one loses the two default
    // decks of init().
    void serve(const QList<Deck> &decks);
    void serve(int decks);
    // Copies the bytes being served at that moment, so it goes after any serve() and before
    // openHome().
    void seedCache();
    QQuickItem *grid() const { return item(u"deckGrid"_s); }
    void openHome(const QUrl &source);
    // Searches from the window's content item, so it needs openHome() to have run. The result may
    // be null, which spinnerShown() and text() allow for.
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    // A spinner that was never created counts as not shown, just like a hidden one.
    bool spinnerShown() const
    {
        QQuickItem *spinner = item(u"loadingSpinner"_s);
        return spinner && spinner->isVisible();
    }
    // Gives an empty string when there is no such item, so a comparison with real text fails
    // instead of following a null pointer.
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }

    // Declared before the server and the app that use its path, so it is destroyed after them:
    // members go in reverse order.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<QuilletApp> m_app;
    // Null until openHome() sets it, and set to null again in cleanup() once the app is gone.
    QQuickWindow *m_window = nullptr;
};

void HomeViewTest::init()
{
    // The pattern matches any message, so a single QML warning fails the test. Qt Test drops the
    // setting when a test function ends, which is why it is made again here.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    m_folder = std::make_unique<QTemporaryDir>();
    QDir(m_folder->path()).mkpath(u"repository"_s);
    // The order matters: tests take the verbs deck as `decks().at(1)`, and the counts of 12 and 4
    // cards appear in the captions they expect.
    serve({deckOf(u"planets"_s, u"Planets"_s, 12), deckOf(u"verbs"_s, u"Irregular verbs"_s, 4)});
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder->filePath(u"repository"_s));
    QVERIFY(m_server->listen().ok());
}

void HomeViewTest::cleanup()
{
    // The app goes first, as it talks to the server and keeps its files in the folder.
    m_app.reset();
    m_server.reset();
    // Cache writes still running on the pool finish before their folder goes.
    QThreadPool::globalInstance()->waitForDone();
    m_folder.reset();
    m_window = nullptr;
}

void HomeViewTest::serve(const QList<Deck> &decks)
{
    // WriteOnly truncates, so nothing of a longer earlier document is left behind the new one.
    QFile file(m_folder->filePath(u"repository/decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DeckDocument::write(DeckFile{decks}));
}

// Names the decks by their index, deck0 up to one less than `decks`, with three cards each, so a
// test can work out a tile's object name from its place in the grid. Zero writes a document
// without decks.
void HomeViewTest::serve(int decks)
{
    QList<Deck> served;
    for (int i = 0; i < decks; ++i)
        served.append(deckOf(u"deck%1"_s.arg(i), u"Deck %1"_s.arg(i), 3));
    serve(served);
}

void HomeViewTest::seedCache()
{
    // Stores the served file unchanged under the store's cache key, in the preferences folder the
    // app reads when it starts.
    QFile file(m_folder->filePath(u"repository/decks.json"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(Preferences(m_folder->filePath(u"preferences"_s)).setData(DeckStore::cacheKey, file.readAll()));
}

void HomeViewTest::openHome(const QUrl &source)
{
    m_app = std::make_unique<QuilletApp>(testSetup(m_folder->path(), source));
    m_window = m_app->openWindow();
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void HomeViewTest::showsTilesWithCardAndMasteredCounts()
{
    // Three of the twelve planet cards are mastered; one more sits in box 4.
    Preferences preferences(m_folder->filePath(u"preferences"_s));
    // Keys are the deck id, a bar and the card's front; values are box numbers. Box 5 counts as
    // mastered and box 4 does not, so three cards at 5 and one at 4 give "3 mastered".
    QCborMap boxes;
    for (int i = 1; i <= 3; ++i)
        boxes.insert(u"planets|Question %1"_s.arg(i), 5);
    boxes.insert(u"planets|Question 4"_s, 4);
    QVERIFY(preferences.set(StudyProgress::boxesKey, boxes));

    openHome(m_server->decksUrl());
    QTRY_COMPARE(countItems(m_window->contentItem(), u"deckTile_"_s), 2);
    // Tiles can be there before the load has ended, so the checks on the message and the spinner
    // wait for its end.
    QTRY_VERIFY(!m_app->store().loading());
    QCOMPARE(m_window->title(), u"Quillet"_s);

    QQuickItem *planets = item(u"deckTile_planets"_s);
    QVERIFY(planets);
    QCOMPARE(findItem(planets, u"deckName"_s)->property("text").toString(), u"Planets"_s);
    QCOMPARE(findItem(planets, u"deckCaption"_s)->property("text").toString(), u"12 cards · 3 mastered"_s);
    QCOMPARE(findItem(item(u"deckTile_verbs"_s), u"deckCaption"_s)->property("text").toString(),
             u"4 cards · 0 mastered"_s);
    QVERIFY(!item(u"refreshMessage"_s)->isVisible());
    QVERIFY(!spinnerShown());

    // A second model over the app's own store and progress. The tester is attached while the model
    // is still empty, so it also watches the changes that setStore() and setProgress() cause.
    DeckListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(&m_app->store());
    model.setProgress(&m_app->core().progress());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0).data(DeckListModel::MasteredCountRole).toInt(), 3);
}

void HomeViewTest::gradeUpdatesTheTileCaption()
{
    openHome(m_server->decksUrl());
    QTRY_VERIFY(item(u"deckTile_verbs"_s));
    const Deck verbs = m_app->store().decks().at(1);
    // A card without a stored box starts in box 1, and a right answer moves it up one: four of
    // them take it 1, 2, 3, 4, 5, and box 5 is mastered.
    for (int i = 0; i < 4; ++i)
        QVERIFY(m_app->core().progress().grade(verbs, verbs.cards.at(0), true));
    // No waiting here: the caption must have changed by the time grade() returns.
    QCOMPARE(findItem(item(u"deckTile_verbs"_s), u"deckCaption"_s)->property("text").toString(),
             u"4 cards · 1 mastered"_s);
}

// A voice answer graded by the running app reaches the tiles like a grade on a screen.
void HomeViewTest::spokenAnswerUpdatesTheTileCaption()
{
    // All four cards sit one step below mastery, so whichever one the voice action asks about, a
    // right answer gives exactly one mastered card.
    QCborMap boxes;
    for (int i = 1; i <= 4; ++i)
        boxes.insert(u"verbs|Question %1"_s.arg(i), 4);
    QVERIFY(Preferences(m_folder->filePath(u"preferences"_s)).set(StudyProgress::boxesKey, boxes));
    openHome(m_server->decksUrl());
    QTRY_VERIFY(item(u"deckTile_verbs"_s));
    const QString caption = u"deckCaption"_s;
    QCOMPARE(findItem(item(u"deckTile_verbs"_s), caption)->property("text").toString(),
             u"4 cards · 0 mastered"_s);

    VoiceActions &voice = m_app->core().voiceActions();
    // Only the id equals the served deck's; its name there is "Irregular verbs".
    const DeckEntity verbs{u"verbs"_s, u"Verbs"_s};
    // Without an answer quizMe() asks a question; called again with one, it judges that answer.
    const Result<IntentResult> question = awaited(voice.quizMe(verbs, std::nullopt));
    QVERIFY(question);
    QVERIFY(question->text.startsWith(u"Question "_s));
    // Takes off the nine characters of "Question " and the one character that closes the text,
    // which leaves the card's number. Question 3 is thus answered with "Answer 3".
    const QString answer = u"Answer "_s + question->text.mid(9).chopped(1);
    const Result<IntentResult> verdict = awaited(voice.quizMe(verbs, answer));
    QVERIFY(verdict);
    QVERIFY(verdict->text.startsWith(u"Correct!"_s));
    QCOMPARE(findItem(item(u"deckTile_verbs"_s), caption)->property("text").toString(),
             u"4 cards · 1 mastered"_s);
}

void HomeViewTest::firstStartWithoutNetworkShowsMessageUnderEmptyGrid()
{
    // A slow reply keeps the first load waiting long enough to see the spinner (the window itself
    // shows after 250 ms at most); then a refused connection with no cache leaves the grid empty
    // with the message under it.
    m_server->setFailure(RepositoryServer::Failure::Slow, 1500ms);
    openHome(m_server->decksUrl());
    QTRY_VERIFY(m_app->store().loading());
    QVERIFY(spinnerShown());
    QTRY_VERIFY(!m_app->store().loading());
    QVERIFY(!spinnerShown());

    // Read while the server still exists. The port was in use a moment ago and has no listener
    // after the reset, so a connection to it is refused.
    const quint16 closedPort = m_server->port();
    m_app.reset();
    m_server.reset(); // nothing listens on its port any more
    // The first run may have cached its decks in the old folder. With a new one the second start
    // has no cache to show and the grid stays empty.
    m_folder = std::make_unique<QTemporaryDir>();
    openHome(QUrl(u"http://127.0.0.1:%1/owner/quillet/main/decks.json"_s.arg(closedPort)));
    QTRY_VERIFY(item(u"refreshMessage"_s)->isVisible());
    QVERIFY(text(u"refreshMessage"_s).startsWith(u"Couldn't refresh decks: "_s));
    QCOMPARE(countItems(m_window->contentItem(), u"deckTile_"_s), 0);
    QVERIFY(!spinnerShown());
}

// Before there are decks the centred spinner tells the load; the tool bar's would say it twice.
void HomeViewTest::firstStartAgainstAStalledServerShowsOneSpinner()
{
    // Far longer than the five seconds a QTRY check waits by default, so the load cannot end
    // before the last check.
    m_server->setFailure(RepositoryServer::Failure::Slow, 60s);
    openHome(m_server->decksUrl());
    QTRY_VERIFY(spinnerShown());
    QVERIFY(m_app->store().loading());
    QVERIFY(!item(u"refreshBusy"_s)->isVisible());
    // An opaque button together with a hidden refreshBusy is the tool bar's idle look, though a
    // load is running. cachedDecksShowBeforeTheReply() checks the opposite pair.
    QCOMPARE(item(u"refreshButton"_s)->opacity(), 1);
}

void HomeViewTest::emptyRepositorySaysSo_data()
{
    // `decks` is the number served, `fails` makes the server answer NotFound, and `told` is
    // whether the noDecks text shows.
    QTest::addColumn<int>("decks");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("told");

    QTest::newRow("no decks") << 0 << false << true;
    QTest::newRow("decks") << 2 << false << false;
    // The failure's own message tells why there are none.
    QTest::newRow("no decks, failed") << 0 << true << false;
}

// An empty grid is never left blank: no decks in the repository says so, once the load ends, and
// Tab does not stop on the empty grid.
void HomeViewTest::emptyRepositorySaysSo()
{
    QFETCH(int, decks);
    QFETCH(bool, fails);
    QFETCH(bool, told);
    serve(decks);
    if (fails)
        m_server->setFailure(RepositoryServer::Failure::NotFound);
    openHome(m_server->decksUrl());
    QTRY_VERIFY(!m_app->store().loading());
    QCOMPARE(countItems(m_window->contentItem(), u"deckTile_"_s), decks);
    QCOMPARE(item(u"noDecks"_s)->isVisible(), told);
    // The two texts exclude each other over the rows: an empty document shows noDecks, a failure
    // without a cache shows refreshMessage, and a filled grid shows neither.
    QCOMPARE(item(u"refreshMessage"_s)->isVisible(), fails);

    // Tab reaches the grid only when it has a tile to show the keys on.
    bool gridReached = false;
    // Focus is sampled after each Tab, never before the first, so focus that the grid holds from
    // the start does not count by itself.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(m_window, Qt::Key_Tab);
        gridReached = gridReached || grid()->hasActiveFocus();
    }
    QCOMPARE(gridReached, decks > 0);
}

void HomeViewTest::refreshWhileDecksShownKeepsGridWithoutSpinner_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("F5") << QKeySequence(Qt::Key_F5);
    QTest::newRow("Ctrl+R") << QKeySequence(Qt::CTRL | Qt::Key_R);
}

void HomeViewTest::refreshWhileDecksShownKeepsGridWithoutSpinner()
{
    QFETCH(QKeySequence, keys);
    // A failing first load without a cache gives an empty grid with its message, so the first key
    // press also shows that a refresh recovers from that state.
    m_server->setFailure(RepositoryServer::Failure::NotFound);
    openHome(m_server->decksUrl());
    QTRY_VERIFY(item(u"refreshMessage"_s)->isVisible()); // no cache: the 404 page does not read

    m_server->setFailure(RepositoryServer::Failure::None);
    QTest::keySequence(m_window, keys);
    QTRY_COMPARE(countItems(m_window->contentItem(), u"deckTile_"_s), 2);
    QTRY_VERIFY(!m_app->store().loading());
    QVERIFY(!item(u"refreshMessage"_s)->isVisible());

    // A failing refresh over shown decks: no spinner, the grid stays, the message is hidden
    // while the load runs and comes back when it fails.
    m_server->setFailure(RepositoryServer::Failure::Slow, 300ms);
    QTest::keySequence(m_window, keys);
    // The key starts the load before keySequence() returns, and the 300 ms delay keeps it running
    // for this check and the two after it.
    QVERIFY(m_app->store().loading());
    QVERIFY(!spinnerShown());
    QVERIFY(!item(u"refreshMessage"_s)->isVisible());
    QTRY_VERIFY(!m_app->store().loading());
    // A quick failure may already have ended while the keys were delivered.
    m_server->setFailure(RepositoryServer::Failure::NotJson);
    QTest::keySequence(m_window, keys);
    // With decks on the grid a failure is told by offlineNotice; refreshMessage served the empty
    // grid above.
    QTRY_VERIFY(item(u"offlineNotice"_s)->isVisible());
    QCOMPARE(countItems(m_window->contentItem(), u"deckTile_"_s), 2);
    QVERIFY(!spinnerShown());
}

void HomeViewTest::gridColumnsFollowWindowWidth_data()
{
    // With margins of 16, gaps of 12 and tiles of at least 160, n columns need 172n - 12 inside
    // the margins. A width of 520 leaves 488, less than the 504 for three, so two fit. A width of
    // 1000 leaves 968: five need 848 and six 1020, so five fit.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("minimum width") << 420 << 2;
    QTest::newRow("default width") << 520 << 2;
    QTest::newRow("wide") << 1000 << 5;
}

void HomeViewTest::gridColumnsFollowWindowWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    openHome(m_server->decksUrl());
    m_window->resize(width, 800);
    QTRY_COMPARE(item(u"deckGrid"_s)->property("columns").toInt(), columns);
    QTRY_VERIFY(item(u"deckTile_planets"_s));
    // Tiles share the row equally, each at least the minimum width, even when a row is not full.
    const qreal cell = (width - 2 * 16 - (columns - 1) * 12) / qreal(columns);
    // The widths come to 188 at 420, 238 at 520 and 184 at 1000. In the wide row two decks fill
    // two of five columns, and a tile must still not grow into the empty ones.
    QTRY_COMPARE(item(u"deckTile_planets"_s)->width(), cell);
    QCOMPARE(item(u"deckTile_verbs"_s)->width(), cell);
    QVERIFY(cell >= 160);
}

void HomeViewTest::cachedDecksShowBeforeTheReply()
{
    seedCache();
    // No reply can arrive while the test runs, so the two tiles can come only from the cache.
    m_server->setFailure(RepositoryServer::Failure::Slow, 60s);
    openHome(m_server->decksUrl());
    QTRY_COMPARE(countItems(m_window->contentItem(), u"deckTile_"_s), 2);
    QVERIFY(m_app->store().loading());
    QVERIFY(!spinnerShown());
    // The refresh button says that the download still runs.
    QVERIFY(item(u"refreshBusy"_s)->isVisible());
    // The button is made transparent, not hidden, while refreshBusy shows.
    QCOMPARE(item(u"refreshButton"_s)->opacity(), 0);
}

void HomeViewTest::refreshFailureIsNoticedAtTheTop()
{
    seedCache();
    // A reply does arrive but does not read as a deck document, so the cached decks stay on the
    // grid.
    m_server->setFailure(RepositoryServer::Failure::NotJson);
    openHome(m_server->decksUrl());
    QTRY_VERIFY(item(u"offlineNotice"_s)->isVisible());
    // Once: what the grid shows, and why, at the top of the window whatever the grid's length.
    QCOMPARE(text(u"offlineNoticeText"_s),
             u"Showing the decks saved on this computer. "_s + m_app->store().errorMessageText());
    QVERIFY(m_app->store().errorMessageText().startsWith(u"Couldn't refresh decks: "_s));
    QVERIFY(!item(u"refreshMessage"_s)->isVisible());
    // Both corners are mapped to the scene because the items have different parents. y grows
    // downwards, so the smaller value is the higher item.
    QVERIFY(item(u"offlineNotice"_s)->mapToScene({0, 0}).y() < grid()->mapToScene({0, 0}).y());

    m_server->setFailure(RepositoryServer::Failure::None);
    QTest::keyClick(m_window, Qt::Key_F5);
    // F5 sets loading() while keyClick() runs, so this waits for the new load and is not satisfied
    // by the one that ended earlier.
    QTRY_VERIFY(!m_app->store().loading());
    QVERIFY(!item(u"offlineNotice"_s)->isVisible());
    QVERIFY(!item(u"refreshMessage"_s)->isVisible());
}

// From the grid the keys reach the tool bar: the ring shows where they went, Return refreshes,
// and the keys stay there through the refresh.
void HomeViewTest::tabReachesTheRefreshButton()
{
    openHome(m_server->decksUrl());
    QTRY_VERIFY(!m_app->store().loading());
    // The grid takes the keys by itself once it has tiles, so the Tabs below start from a known
    // place.
    QTRY_VERIFY(grid()->hasActiveFocus());
    QQuickItem *button = item(u"refreshButton"_s);
    QQuickItem *ring = findItem(button, u"focusRing"_s);
    QVERIFY(ring && !ring->isVisible());
    // Stops at the button. Up to two other tab stops may lie between it and the grid.
    for (int i = 0; i < 3 && !button->hasActiveFocus(); ++i)
        QTest::keyClick(m_window, Qt::Key_Tab);
    QVERIFY(button->hasActiveFocus());
    QVERIFY(ring->isVisible());
    QTest::keyClick(m_window, Qt::Key_Return);
    QVERIFY(m_app->store().loading());
    QTRY_VERIFY(!m_app->store().loading());
    QVERIFY(button->hasActiveFocus());
    QVERIFY(ring->isVisible());
}

void HomeViewTest::tilesLayOutByTheirNamesDirection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("Latin") << u"Planets"_s << false;
    QTest::newRow("Arabic") << u"\u0627\u0644\u0643\u0648\u0627\u0643\u0628"_s << true;
    QTest::newRow("Hebrew") << u"\u05de\u05d9\u05dc\u05d9\u05dd \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea"_s
                            << true;
    // Digits have no strong direction, so the first Hebrew letter decides. In the next row the
    // Latin letter comes first and the Arabic word after it changes nothing.
    QTest::newRow("Hebrew after a number") << u"3 \u05de\u05d9\u05dc\u05d9\u05dd"_s << true;
    QTest::newRow("Latin with an Arabic word")
        << u"Planets \u0627\u0644\u0643\u0648\u0627\u0643\u0628"_s << false;
}

// The icon, the name and the caption all start from the side the name is written from.
void HomeViewTest::tilesLayOutByTheirNamesDirection()
{
    QFETCH(QString, name);
    QFETCH(bool, rightToLeft);
    serve({deckOf(u"named"_s, name, 12)});
    openHome(m_server->decksUrl());
    QTRY_VERIFY(item(u"deckTile_named"_s));
    QQuickItem *tile = item(u"deckTile_named"_s);
    const qreal padding = 16;
    // Laid out once the tile's layout has been polished.
    QTRY_COMPARE(findItem(tile, u"deckCaption"_s)->width(), tile->width() - 2 * padding);

    for (const QString &part : {u"deckIcon"_s, u"deckName"_s, u"deckCaption"_s}) {
        QQuickItem *label = findItem(tile, part);
        // The label's box may be wider than its text, so the edges of the text are worked out from
        // its alignment and contentWidth. In a tile 238 wide the caption's box runs from 16 to
        // 222; right-aligned text 80 wide lies from 142 to 222, which is the tile's width less the
        // padding.
        const QRectF box = label->mapRectToItem(tile, label->boundingRect());
        const bool alignedRight = label->property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight;
        const qreal text = label->property("contentWidth").toReal();
        const qreal textLeft = alignedRight ? box.right() - text : box.left();
        const qreal textRight = alignedRight ? box.right() : box.left() + text;
        // Only the edge where reading starts is compared, as the other one moves with the length
        // of the text.
        if (rightToLeft)
            QCOMPARE(textRight, tile->width() - padding);
        else
            QCOMPARE(textLeft, padding);
    }
}

void HomeViewTest::ctrlQQuits()
{
    openHome(m_server->decksUrl());
    // Connected before the key is sent: the signal must come while keyClick() delivers it, and
    // nothing waits for it afterwards.
    QSignalSpy quit(&m_app->engine(), &QQmlEngine::quit);
    QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.size(), 1);
}

void HomeViewTest::refreshKeepsTheScrollPosition()
{
    serve(200);
    openHome(m_server->decksUrl());
    QTRY_VERIFY(!m_app->store().loading());
    QQuickItem *view = grid();
    // In two columns index 120 is the first tile of row 60, counted from 0, which puts the grid
    // well past the 1000 checked below.
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 120), Q_ARG(int, 1)); // Beginning
    const qreal scrolled = view->property("contentY").toReal();
    QVERIFY(scrolled > 1000);
    QQuickItem *tile = item(u"deckTile_deck120"_s);
    QVERIFY(tile);

    // A reload that brings the same decks and one that fails must both leave the view alone.
    for (auto failure : {RepositoryServer::Failure::None, RepositoryServer::Failure::NotFound}) {
        m_server->setFailure(failure);
        QTest::keyClick(m_window, Qt::Key_F5);
        QTRY_VERIFY(!m_app->store().loading());
        QCOMPARE(view->property("contentY").toReal(), scrolled);
        // Compares the pointers: the tile must be the same item as before, not a new one built in
        // its place.
        QCOMPARE(item(u"deckTile_deck120"_s), tile);
    }
}

void HomeViewTest::keysMoveBetweenTiles_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("current");
    // Two columns at the default width.
    QTest::newRow("right") << QList<int>{Qt::Key_Right} << 1;
    // Tiles are numbered row by row, so one row down adds the two columns: 0 becomes 2.
    QTest::newRow("down") << QList<int>{Qt::Key_Down} << 2;
    QTest::newRow("end") << QList<int>{Qt::Key_End} << 59;
    QTest::newRow("end then home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    // Ten tiles are five rows of two, the page that fits the window height set in the test.
    QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << 10;
    QTest::newRow("page down then up") << QList<int>{Qt::Key_PageDown, Qt::Key_PageUp} << 0;
}

void HomeViewTest::keysMoveBetweenTiles()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, current);
    serve(60);
    openHome(m_server->decksUrl());
    QTRY_VERIFY(!m_app->store().loading());
    // A page depends on the window's height, and a step down on its width, so both are fixed
    // before any key is sent.
    m_window->resize(520, 860);
    QTRY_VERIFY(grid()->hasActiveFocus());
    for (int key : keys)
        QTest::keyClick(m_window, Qt::Key(key));
    QCOMPARE(grid()->property("currentIndex").toInt(), current);
    // The current tile is in view and drawn as the keyboard's.
    QTRY_VERIFY(item(u"deckTile_deck%1"_s.arg(current)));
    QVERIFY(item(u"deckTile_deck%1"_s.arg(current))->property("keyboardCurrent").toBool());
}

// As the command line asks: before the first load has ended, then for a deck it does not have.
void HomeViewTest::quizOpensForADeckId()
{
    openHome(m_server->decksUrl());
    QSignalSpy unknown(&m_app->navigation(), &Navigation::deckNotFound);
    // openHome() does not wait for the load, so the request has to hold until the decks are there.
    m_app->navigation().quizDeck(u"planets"_s);
    QTRY_VERIFY(item(u"quizQuestion"_s));
    // With the load over, an unknown id can be answered at once, and the spy is read without
    // waiting.
    QTRY_VERIFY(!m_app->store().loading());
    m_app->navigation().quizDeck(u"nonesuch"_s);
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(unknown.at(0).at(0).toString(),
             u"There is no deck \u201cnonesuch\u201d in the deck document."_s);

    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!item(u"quizQuestion"_s));
    QVERIFY(grid()->isVisible());
}

// A person opens a deck, swipes its weakest card to mastery, takes it back, swipes again and goes
// back: the tile counts the card.
void HomeViewTest::tileOpensStudyAndBackShowsTheNewCount()
{
    // Card 2 is in box 4 and the others in box 5. That makes it the weakest, so it is the first
    // card up, and one right swipe takes the count from 3 to 4.
    QCborMap boxes;
    for (int i = 1; i <= 4; ++i)
        boxes.insert(u"verbs|Question %1"_s.arg(i), i == 2 ? 4 : 5);
    QVERIFY(Preferences(m_folder->filePath(u"preferences"_s)).set(StudyProgress::boxesKey, boxes));
    openHome(m_server->decksUrl());
    QTRY_VERIFY(item(u"deckTile_verbs"_s));
    QTRY_VERIFY(!m_app->store().loading());
    QQuickItem *tile = item(u"deckTile_verbs"_s);
    // Finds the tile anew on every call, so the check after coming back does not rest on the item
    // clicked earlier.
    const auto caption = [&] {
        return findItem(item(u"deckTile_verbs"_s), u"deckCaption"_s)->property("text");
    };
    QCOMPARE(caption().toString(), u"4 cards · 3 mastered"_s);

    // mouseClick() takes window coordinates, so the tile's centre is mapped out of its own
    // coordinate system first.
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      tile->mapToScene(tile->boundingRect().center()).toPoint());
    QTRY_VERIFY(item(u"cardStack"_s));
    QQuickItem *stack = item(u"cardStack"_s);
    QTRY_VERIFY(!item(u"screens"_s)->property("busy").toBool()); // pushed, not sliding in
    // Drags 150 pixels in ten steps of 15, with 20 ms before each, so that the stack sees a moving
    // pointer and not one jump. Both positions are worked out on each call.
    const auto swipeRight = [&] {
        const QPoint from = stack->mapToScene(stack->boundingRect().center()).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(m_window, from + QPoint(15 * i, 0), 20);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + QPoint(150, 0), 20);
    };
    swipeRight();
    QTRY_COMPARE(findItem(m_window->contentItem(), u"studyPosition"_s)->property("text").toString(),
                 u"2 / 4"_s);
    QQuickItem *undo = item(u"undoButton"_s);
    QTRY_VERIFY(undo->isEnabled());
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      undo->mapToScene(undo->boundingRect().center()).toPoint());
    // The undo brings back the card as well as the position, so the next swipe grades the same
    // card again and the final count is 4.
    QTRY_COMPARE(item(u"studyPosition"_s)->property("text").toString(), u"1 / 4"_s);
    swipeRight();
    QTRY_COMPARE(item(u"studyPosition"_s)->property("text").toString(), u"2 / 4"_s);

    // The practice test and back: the run goes on where it was.
    QQuickItem *quiz = item(u"quizButton"_s);
    QVERIFY(quiz->isVisible());
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      quiz->mapToScene(quiz->boundingRect().center()).toPoint());
    QTRY_VERIFY(item(u"quizQuestion"_s));
    QTRY_VERIFY(!item(u"screens"_s)->property("busy").toBool());
    // Alt+Left leaves the quiz for the study screen below it; Escape then leaves the study screen
    // for the grid.
    QTest::keyClick(m_window, Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(!item(u"quizQuestion"_s));
    QCOMPARE(item(u"studyPosition"_s)->property("text").toString(), u"2 / 4"_s);

    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!item(u"cardStack"_s));
    QTRY_COMPARE(caption().toString(), u"4 cards · 4 mastered"_s);
}

// A folder where the box map's file belongs makes every write of it fail, even for root.
void HomeViewTest::aGradeThatCannotBeSavedIsTold()
{
    openHome(m_server->decksUrl());
    QTRY_VERIFY(item(u"deckTile_verbs"_s));
    QQuickItem *tile = item(u"deckTile_verbs"_s);
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      tile->mapToScene(tile->boundingRect().center()).toPoint());
    QTRY_VERIFY(item(u"cardStack"_s));
    QTRY_VERIFY(!item(u"screens"_s)->property("busy").toBool());
    QVERIFY(!item(u"saveFailure"_s)->isVisible());

    // Blocked only after the app has started and the study screen is open, so the failure first
    // appears when the grade is written.
    const QString blocked = m_folder->filePath(u"preferences/leitner.cbor"_s);
    QVERIFY(QDir().mkpath(blocked));
    QTest::keyClick(m_window, Qt::Key_Right);
    QTRY_VERIFY(item(u"saveFailure"_s)->isVisible());
    QVERIFY2(text(u"saveFailureText"_s).startsWith(u"Couldn't save your progress: "_s),
             qPrintable(text(u"saveFailureText"_s)));
    // The grade is not kept in memory either: the first card of the verbs deck is still in box 1,
    // so screen and disk agree.
    QCOMPARE(
        m_app->core().progress().box(m_app->store().decks().at(1), m_app->store().decks().at(1).cards.at(0)),
        1);

    // With the folder gone the file can be written again, so the next grade is saved and the
    // notice goes away.
    QVERIFY(QDir(blocked).removeRecursively());
    QTRY_COMPARE(item(u"studyPosition"_s)->property("text").toString(), u"2 / 4"_s);
    QTest::keyClick(m_window, Qt::Key_Right);
    QTRY_VERIFY(!item(u"saveFailure"_s)->isVisible());
}

void HomeViewTest::decksSharingAnIdOpenTheTileChosen_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false;
    QTest::newRow("Return") << true;
}

// Tiles stand for decks by their place: of two decks that share an id, the second tile studies the
// second deck, and its practice test quizzes that deck too, though the first cannot be quizzed.
void HomeViewTest::decksSharingAnIdOpenTheTileChosen()
{
    QFETCH(bool, byKeyboard);
    // The card counts tell the decks apart: 1 for the first and 4 for the second. A mix-up by id
    // would show in the counts below as well as in the name.
    serve({deckOf(u"planets"_s, u"Planets"_s, 1), deckOf(u"planets"_s, u"Planets again"_s, 4)});
    openHome(m_server->decksUrl());
    QTRY_VERIFY(!m_app->store().loading());
    QTRY_COMPARE(countItems(m_window->contentItem(), u"deckTile_"_s), 2);
    if (byKeyboard) {
        // Keys sent before the grid has focus would go elsewhere. Right moves the current tile
        // from 0 to 1 and Return opens it.
        QTRY_VERIFY(grid()->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Right);
        QTest::keyClick(m_window, Qt::Key_Return);
    } else {
        // Both tiles have the object name deckTile_planets, so a search from the window could not
        // choose between them. The grid is asked for the cell at index 1, and the search starts
        // inside it.
        QQuickItem *cell = nullptr;
        QMetaObject::invokeMethod(grid(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, 1));
        QQuickItem *tile = findItem(cell, u"deckTile_planets"_s);
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          tile->mapToScene(tile->boundingRect().center()).toPoint());
    }
    // Reads the run of whichever screen is on top at the time of the call: the study screen's at
    // first, the practice test's once that is open.
    const auto shownRun = [&] {
        auto *screen = item(u"screens"_s)->property("currentItem").value<QQuickItem *>();
        return screen->property("run").value<QObject *>();
    };
    QTRY_VERIFY(item(u"cardStack"_s));
    QCOMPARE(shownRun()->property("deckName").toString(), u"Planets again"_s);
    QCOMPARE(shownRun()->property("cardCount").toInt(), 4);

    QTRY_VERIFY(!item(u"screens"_s)->property("busy").toBool());
    QQuickItem *quiz = item(u"quizButton"_s);
    // The button shows because the second deck has enough cards for a practice test.
    QVERIFY(quiz->isVisible());
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      quiz->mapToScene(quiz->boundingRect().center()).toPoint());
    QTRY_VERIFY(item(u"quizQuestion"_s));
    QCOMPARE(shownRun()->property("deckName").toString(), u"Planets again"_s);
    QCOMPARE(shownRun()->property("questionCount").toInt(), 4);
}

// Provides the GUI application object that the window needs. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(HomeViewTest)
#include "tst_homeview.moc"
