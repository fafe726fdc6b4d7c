/*
 * Tests the import view by itself in a plain window, with a real core behind it and a local server
 * that plays both the deck repository and the web pages. Each test gets a fresh folder, server,
 * core, QML engine, window and view from init(), so decks saved by one test are not seen by the
 * next. Cards come in either from a fetched page or from a file, appear in the preview, and are
 * then saved as a commit that the tests read back from the server. Loading, reading and saving end
 * asynchronously, so the tests wait on the screen's state before they compare results.
 */
#include "BrowserProcess.h"
#include "DeckDocument.h"
#include "FindItem.h"
#include "ImportScreen.h"
#include "Keychain.h"
#include "RepositoryServer.h"
#include "TestSetup.h"
#include "WebPageHarness.h"

#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Statically linked QML modules are registered only when their plugin is imported like this;
// without it the engine could not resolve their types.
Q_IMPORT_QML_PLUGIN(Quillet_AuthoringPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_WebImportPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// In milliseconds, as the QTRY macros and qWaitFor expect; an upper bound, since the waits end as
// soon as their condition holds.
constexpr int pageWait = 15000;
// Handed to both the server and the environment in init(), so the two agree until a test changes
// one side.
const QString token = u"import-test-token"_s;
} // namespace

// The import sheet on a core of its own, over the local repository server's decks and fixture pages.
class ImportViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void previewShowsSixCardsAndCountsTheRest_data();
    void previewShowsSixCardsAndCountsTheRest();
    void deckNameComesFromTheTitleOnlyWhileEmpty();
    void fetchButtonFollowsTheFieldAndTheLoad();
    void fileShowsItsCards_data();
    void fileShowsItsCards();
    void fileThatDoesNotReadKeepsThePreview();
    void droppedFileIsRead();
    void laterFileWins();
    void fileSavesWithItsNameAsTheSource();
    void savesANewDeckThenMergesNothingTwice();
    void mergeAddsOnlyNewFrontsToTheStoredDeck();
    void fetchFailureLeavesTheStoreUntouched();
    void tabBringsTheFocusedControlIntoView();

private:
    // Searches the window again on each call, so tests need not hold pointers to items that the
    // view may replace.
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    // Dereferences the view's property without a check, so it may be called only after init() has
    // created the view.
    ImportScreen &screen() const { return *m_view->property("screen").value<ImportScreen *>(); }
    void typeInto(const QString &field, const QString &text);
    QUrl writeFile(const QString &name, const QByteArray &bytes) const;
    // Opens `file` as the dialog or a drop would, and waits for its reading to end.
    void openFile(const QUrl &file);
    void click(const QString &name);
    void findCards(const QString &query);
    // Presses the save button and waits for the save to end; whether the store already had the
    // deck `deckId` with `cards` cards when busy cleared.
    bool saveAndAwait(const QString &deckId, int cards);
    // `rest` is appended as it stands and must bring its own question mark: "numbered.html" with
    // "?count=3" gives ".../media/numbered.html?count=3".
    QUrl page(const QString &name, const QString &rest = {}) const
    {
        return QUrl(m_server->baseUrl().toString() + u"/media/"_s + name + rest);
    }

    // Declared in order of dependence: members are destroyed in reverse, so the view goes first
    // and the folder last, the same order cleanup() uses.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<AppCore> m_core;
    std::unique_ptr<QQmlEngine> m_qml;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_view;
};

// The browser engine's start prints warnings of its own once per process; they pass before the
// tests begin to fail on warnings.
void ImportViewTest::initTestCase()
{
    WebPageHarness warmUp;
    QString errors;
    QVERIFY2(warmUp.start(&errors), qPrintable(errors));
}

void ImportViewTest::init()
{
    WebPageHarness::failOnOtherWarnings();
    m_home = std::make_unique<QTemporaryDir>();
    QFile decks(m_home->filePath(u"decks.json"_s));
    // Closed again before the server starts, so that the whole document is on disk when the core
    // first loads it.
    QVERIFY(decks.open(QIODevice::WriteOnly));
    // Three fronts of the numbered pages, one with a back of its own.
    const Deck biology{
        u"biology"_s,
        u"Biology"_s,
        {{u"Front 2"_s, u"Old back"_s}, {u"Front 5"_s, u"Back 5"_s}, {u"Front 9"_s, u"Back 9"_s}}};
    decks.write(DeckDocument::write(DeckFile{{biology}}));
    decks.close();
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_home->path());
    m_server->setMediaFolder(QStringLiteral(QUILLET_TEST_DATA "/pages"));
    m_server->setAccessToken(token);
    QVERIFY(m_server->listen());
    // cleanup() unsets this, so the token does not outlive the test in the process environment.
    qputenv("QUILLET_GITHUB_TOKEN", token.toUtf8());

    AppCore::Setup setup = testSetup(m_home->filePath(u"core"_s), m_server->decksUrl());
    setup.github.contentsURL = m_server->contentsUrl();
    setup.github.toolLocations.clear();
    setup.github.keychain = Keychain(u"com.vantrel.quillet.import-test"_s);
    m_core = std::make_unique<AppCore>(std::move(setup));
    // Runs an event loop until the load has finished, so the view is created over a store that
    // already holds the biology deck.
    QCoro::waitFor(m_core->store().load());
    m_qml = std::make_unique<QQmlEngine>();
    m_qml->addImportPath(u"qrc:/qt/qml"_s);
    // Done before the component is created, because the view's bindings are evaluated during
    // creation.
    m_core->provideTo(*m_qml);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(520, 860);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QQmlComponent component(m_qml.get(), QUrl(u"qrc:/qt/qml/Quillet/WebImport/ImportView.qml"_s));
    QVERIFY2(!component.isError(), qPrintable(component.errorString()));
    // The pointer keeps ownership: setParentItem() below sets only the visual parent, so the
    // window does not delete the view.
    m_view.reset(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(m_view, qPrintable(component.errorString()));
    m_view->setParentItem(m_window->contentItem());
    m_view->setSize(m_window->size());
    // Key events sent to the window go to its focus item, so without focus in the view typed keys
    // would go nowhere.
    m_view->forceActiveFocus();
    screen().engine()->setRetryInterval(50ms);
}

// Users go before what they use: the view before its window and engine, the core before the server
// it talks to, and the folder last because the server and the core keep files in it.
void ImportViewTest::cleanup()
{
    qunsetenv("QUILLET_GITHUB_TOKEN");
    m_view.reset();
    m_window.reset();
    m_qml.reset();
    m_core.reset();
    m_server.reset();
    m_home.reset();
}

// Sends one key event per character to the window, as a user would, after giving the field focus.
// Only Latin-1 text can be typed, since other characters turn into zero. A failed check here marks
// the test as failed but returns only from this helper, so the caller runs on.
void ImportViewTest::typeInto(const QString &field, const QString &text)
{
    QQuickItem *input = item(field);
    QVERIFY(input);
    input->forceActiveFocus();
    for (const QChar character : text)
        QTest::keyClick(m_window.get(), character.toLatin1());
}

void ImportViewTest::previewShowsSixCardsAndCountsTheRest_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<QString>("more");

    // Six is the boundary: all cards fit and no remainder line is expected. Above it the remainder
    // is the count less six, so 30 cards give "and 24 more".
    QTest::newRow("six") << 6 << QString();
    QTest::newRow("seven") << 7 << u"\u2026 and 1 more"_s;
    QTest::newRow("thirty") << 30 << u"\u2026 and 24 more"_s;
}

void ImportViewTest::previewShowsSixCardsAndCountsTheRest()
{
    QFETCH(int, cards);
    QFETCH(QString, more);

    QQuickItem *pane = item(u"importPage"_s);
    QVERIFY(pane);
    // The page pane starts tall and gives up its room to the cards: 320 now, 120 once there is a
    // result.
    QCOMPARE(pane->height(), 320.0);
    QVERIFY(!item(u"importCards"_s)->isVisible());

    typeInto(u"importLink"_s, page(u"numbered.html"_s, u"?count=%1"_s.arg(cards)).toString());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(item(u"importCards"_s)->isVisible(), pageWait);
    QCOMPARE(item(u"importStatus"_s)->property("text").toString(), u"%1 cards found"_s.arg(cards));
    QCOMPARE(screen().cardsHeading(), u"%1 cards"_s.arg(cards));
    QCOMPARE(screen().preview().size(), 6);
    // Together with the size of 6 this shows that the preview holds the first cards in page order,
    // even when 30 were found.
    QCOMPARE(screen().preview().constLast().toMap().value(u"back"_s).toString(), u"Back 6"_s);
    QCOMPARE(item(u"importMore"_s)->isVisible(), !more.isEmpty());
    QCOMPARE(item(u"importMore"_s)->property("text").toString(), more);
    // Waited for rather than compared at once, as the height may settle after the cards have
    // become visible.
    QTRY_COMPARE(pane->height(), 120.0);
}

void ImportViewTest::deckNameComesFromTheTitleOnlyWhileEmpty()
{
    screen().setLink(page(u"numbered.html"_s).toString());
    screen().fetch();
    QTRY_VERIFY_WITH_TIMEOUT(screen().engine()->hasResult(), pageWait);
    QCOMPARE(item(u"importDeckName"_s)->property("text").toString(), u"Numbers"_s);
    QVERIFY(item(u"importSave"_s)->isEnabled());

    // Emptied by the user and typed again before the next page's title arrives: the typed name stays.
    screen().setDeckName(QString());
    QVERIFY(!item(u"importSave"_s)->isEnabled());
    typeInto(u"importDeckName"_s, u"My own"_s);
    screen().setLink(page(u"terms.html"_s).toString());
    screen().fetch();
    // Waits for this page's own status, because hasResult() may still be true from the first page.
    QTRY_COMPARE_WITH_TIMEOUT(screen().engine()->status(), u"2 cards found"_s, pageWait);
    QCOMPARE(screen().deckName(), u"My own"_s);
    QCOMPARE(item(u"importDeckName"_s)->property("text").toString(), u"My own"_s);

    // A name of nothing but white space counts as empty, so there is nothing to save under.
    screen().setDeckName(u" \t "_s);
    QVERIFY(!item(u"importSave"_s)->isEnabled());
}

void ImportViewTest::fetchButtonFollowsTheFieldAndTheLoad()
{
    QQuickItem *fetch = item(u"importFetch"_s);
    QVERIFY(!fetch->isEnabled());
    // Two spaces are enough to enable the button: it follows whether the field has text, and the
    // link itself is judged only when Return starts the fetch.
    typeInto(u"importLink"_s, u"  "_s);
    QVERIFY(fetch->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(item(u"importStatus"_s)->property("text").toString(), u"That doesn't look like a link"_s);

    screen().setLink(page(u"delayed.html"_s, u"?after=100000"_s).toString());
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      fetch->mapToScene(QPointF(fetch->width() / 2, fetch->height() / 2)).toPoint());
    // Read straight after the click with no wait, so the button must change to its loading state
    // within the click itself.
    QCOMPARE(fetch->property("text").toString(), u"Loading\u2026"_s);
    QVERIFY(!fetch->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(screen().engine()->status(), u"No cards found on that page"_s, pageWait);
    QCOMPARE(fetch->property("text").toString(), u"Fetch cards"_s);
    QVERIFY(fetch->isEnabled());
}

// Writes into the test's own folder and gives back a file URL, or an empty URL if opening or
// writing fails. The file is closed and flushed when the function returns, so a reader that gets
// the URL sees all the bytes.
QUrl ImportViewTest::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(m_home->filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return QUrl::fromLocalFile(file.fileName());
}

void ImportViewTest::openFile(const QUrl &file)
{
    screen().openFile(file);
    // Also passes at once if the reading has ended before the first check.
    QTRY_VERIFY(!screen().readingFile());
}

void ImportViewTest::fileShowsItsCards_data()
{
    QTest::addColumn<QUrl>("file"); // relative: written by the test from `bytes`
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("status");

    // The heading row is not counted as a card: eight lines give seven cards, six of them shown
    // and one in the remainder line.
    QByteArray seven = "front,back\n";
    for (int i = 1; i <= 7; ++i)
        seven += "Front " + QByteArray::number(i) + ",Back " + QByteArray::number(i) + "\n";
    QTest::newRow("CSV of seven") << QUrl(u"Seven words.csv"_s) << seven << u"7 cards"_s << u"Seven words"_s
                                  << u"\u2026 and 1 more"_s << QString();
    // The second line has a single column, so one card is kept and one row is reported as left
    // out.
    QTest::newRow("rows left out") << QUrl(u"short.tsv"_s) << "a\tb\nc\n"_ba << u"1 cards"_s << u"short"_s
                                   << QString() << u"1 row without both a front and a back was left out"_s;
    const QString debian = u"/usr/share/apps/kvtml/ca/animals_pri.kvtml"_s;
    // The row exists only where this file is installed; elsewhere the test runs with the two rows
    // above.
    if (QFile::exists(debian)) {
        QTest::newRow("a vocabulary file of Debian's")
            << QUrl::fromLocalFile(debian) << QByteArray() << u"55 cards"_s << u"Animals"_s
            << u"\u2026 and 49 more"_s << QString();
    }
}

void ImportViewTest::fileShowsItsCards()
{
    QFETCH(QUrl, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, heading);
    QFETCH(QString, name);
    QFETCH(QString, more);
    QFETCH(QString, status);
    // "Seven words.csv" has no scheme and is therefore relative, so it is written first; a URL
    // made from a local path has one and is opened where it is.
    if (file.isRelative())
        file = writeFile(file.toString(), bytes);

    QVERIFY(!item(u"importCards"_s)->isVisible());
    openFile(file);
    QVERIFY(item(u"importCards"_s)->isVisible());
    QCOMPARE(screen().cardsHeading(), heading);
    QCOMPARE(item(u"importDeckName"_s)->property("text").toString(), name);
    QCOMPARE(item(u"importMore"_s)->property("text").toString(), more);
    QCOMPARE(item(u"importFileStatus"_s)->property("text").toString(), status);
    QCOMPARE(item(u"importFileStatus"_s)->isVisible(), !status.isEmpty());
    QCOMPARE(screen().preview().constFirst().toMap().value(u"front"_s).toString().isEmpty(), false);
    QVERIFY(item(u"importSave"_s)->isEnabled());
    QTRY_COMPARE(item(u"importPage"_s)->height(), 120.0);
}

// Starts from a good file and then tries two that fail, one for its contents and one for not being
// local. Each failure may change only the status line; the two cards and the name "good" have to
// survive.
void ImportViewTest::fileThatDoesNotReadKeepsThePreview()
{
    openFile(writeFile(u"good.csv"_s, "perro,dog\ngato,cat\n"));
    QCOMPARE(screen().cardsHeading(), u"2 cards"_s);

    openFile(writeFile(u"cut.csv"_s, "a,\"b\n"));
    QCOMPARE(item(u"importFileStatus"_s)->property("text").toString(),
             u"Couldn't import cut.csv: the quoted field that starts on line 1 is not closed."_s);
    QCOMPARE(screen().cardsHeading(), u"2 cards"_s);
    QCOMPARE(screen().deckName(), u"good"_s);

    openFile(QUrl(u"https://example.org/cards.csv"_s));
    QCOMPARE(screen().fileStatus(),
             u"Only a file on this computer can be imported: https://example.org/cards.csv"_s);
    QCOMPARE(screen().cardsHeading(), u"2 cards"_s);
}

void ImportViewTest::laterFileWins()
{
    // The first read may end last; what it found is not shown. (It may also end at once, before
    // the second starts, and name the deck: a name is only taken while the field is empty.)
    screen().openFile(writeFile(u"first.csv"_s, "a,b\nc,d\ne,f\n"));
    screen().openFile(writeFile(u"second.csv"_s, "g,h\n"));
    QTRY_VERIFY(!screen().readingFile());
    // Leaves time for a late result of the first file to arrive; its three cards would then show
    // up in place of the single one expected.
    QTest::qWait(50);
    QCOMPARE(screen().cardsHeading(), u"1 cards"_s);
    QCOMPARE(screen().preview().constFirst().toMap().value(u"front"_s).toString(), u"g"_s);
    QVERIFY(item(u"importFromFile"_s)->isEnabled());
}

// Sends the window the same three events that a real drag produces. The order matters, since Qt
// Quick delivers moves and the drop to an item that took the drag when it entered. The events only
// point to the mime data, which therefore has to live until the last one is sent.
void ImportViewTest::droppedFileIsRead()
{
    const QUrl file = writeFile(u"dropped.csv"_s, "perro,dog\n");
    QMimeData mime;
    mime.setUrls({file});
    // Dropped on the page pane, which would otherwise load the file as a page.
    QQuickItem *pane = item(u"importPage"_s);
    const QPoint at = pane->mapToScene(QPointF(pane->width() / 2, pane->height() / 2)).toPoint();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QGuiApplication::sendEvent(m_window.get(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QGuiApplication::sendEvent(m_window.get(), &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QGuiApplication::sendEvent(m_window.get(), &drop);

    // Accepting the drop only starts the reading, so the cards are waited for.
    QTRY_COMPARE(screen().cardsHeading(), u"1 cards"_s);
    QCOMPARE(screen().deckName(), u"dropped"_s);
    QVERIFY(drop.isAccepted());
}

// Clicks the middle of the item in window coordinates. The event goes to whatever lies at that
// point, so the item must be inside the window and uncovered.
void ImportViewTest::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY(target);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

// Meant for one call per test: a result left from an earlier page could satisfy the wait before
// the new page has loaded.
void ImportViewTest::findCards(const QString &query)
{
    screen().setLink(page(u"numbered.html"_s, query).toString());
    screen().fetch();
    QTRY_VERIFY_WITH_TIMEOUT(screen().engine()->hasResult(), pageWait);
}

bool ImportViewTest::saveAndAwait(const QString &deckId, int cards)
{
    bool storeHadIt = false;
    // The slot runs inside the signal's emission, so it sees the store at the very moment busy
    // changes. Busy turning on records false; busy turning off records whether the deck is there
    // with the right count. A look after the wait could miss a store that is updated too late.
    const QMetaObject::Connection watch = connect(&screen(), &ImportScreen::busyChanged, this, [&] {
        const Deck *deck = m_core->store().deck(deckId);
        storeHadIt = !screen().busy() && deck && deck->cards.size() == cards;
    });
    click(u"importSave"_s);
    // The click must make the screen busy at once, otherwise no save has begun and there is
    // nothing to wait for.
    if (!screen().busy() || item(u"importSave"_s)->property("text").toString() != u"Saving\u2026"_s)
        return false;
    const bool ended = QTest::qWaitFor([&] { return !screen().busy(); }, pageWait);
    disconnect(watch);
    return ended && storeHadIt;
}

void ImportViewTest::savesANewDeckThenMergesNothingTwice()
{
    findCards(u"?count=3"_s);
    QVERIFY(saveAndAwait(u"numbers"_s, 3));
    QCOMPARE(screen().saved(),
             u"Saved 3 cards as Numbers \u2014 live on all your devices in about a minute"_s);
    QCOMPARE(item(u"importSaved"_s)->property("text").toString(), screen().saved());
    QCOMPARE(m_server->commits().size(), 1);
    QCOMPARE(m_server->commits().last().message, u"feat: import deck numbers (3 cards) from 127.0.0.1"_s);
    const Result<DeckFile> held = DeckDocument::read(m_server->document());
    QVERIFY(held);
    // The biology deck from init() is still there, with the new deck placed after it.
    QCOMPARE(held->decks.size(), 2);
    QCOMPARE(held->decks.last(),
             (Deck{u"numbers"_s,
                   u"Numbers"_s,
                   {{u"Front 1"_s, u"Back 1"_s}, {u"Front 2"_s, u"Back 2"_s}, {u"Front 3"_s, u"Back 3"_s}}}));

    // The screen stays as it was, so a second save merges into the deck just made.
    QVERIFY(saveAndAwait(u"numbers"_s, 3));
    QCOMPARE(screen().saved(), u"Added 0 new cards to Numbers (3 already there)"_s);
    // A save that adds nothing still makes a commit, so the count goes from one to two.
    QCOMPARE(m_server->commits().size(), 2);
    QCOMPARE(m_server->commits().last().message, u"feat: import 0 cards into numbers from 127.0.0.1"_s);
}

// The page has fronts 1 to 10 and the stored deck already has 2, 5 and 9, so 7 are added and the
// deck ends with 3 + 7 = 10. The typed name differs from the stored one in case and by a trailing
// space, yet it must find the same deck.
void ImportViewTest::mergeAddsOnlyNewFrontsToTheStoredDeck()
{
    findCards(u"?count=10"_s);
    screen().setDeckName(u"BIOLOGY "_s);
    QVERIFY(saveAndAwait(u"biology"_s, 10));
    QCOMPARE(screen().saved(), u"Added 7 new cards to Biology (3 already there)"_s);
    QCOMPARE(m_server->commits().last().message, u"feat: import 7 cards into biology from 127.0.0.1"_s);
    const Result<DeckFile> held = DeckDocument::read(m_server->document());
    QVERIFY(held);
    QCOMPARE(held->decks.size(), 1);
    QStringList fronts;
    for (const Card &card : held->decks.first().cards)
        fronts.append(card.front.toString() + u'/' + card.back.toString());
    // Stored cards keep their place and their backs, so Front 2 still has "Old back"; the new ones
    // follow in page order.
    QCOMPARE(fronts,
             (QStringList{u"Front 2/Old back"_s, u"Front 5/Back 5"_s, u"Front 9/Back 9"_s,
                          u"Front 1/Back 1"_s, u"Front 3/Back 3"_s, u"Front 4/Back 4"_s, u"Front 6/Back 6"_s,
                          u"Front 7/Back 7"_s, u"Front 8/Back 8"_s, u"Front 10/Back 10"_s}));
    QCOMPARE(held->decks.first().name, u"Biology"_s);
}

void ImportViewTest::fetchFailureLeavesTheStoreUntouched()
{
    findCards(u"?count=3"_s);
    // Changed on the server only after the core was set up with the old token, so the save is
    // refused with 401.
    m_server->setAccessToken(u"another"_s);
    // Counted just before the save, so any further download of the decks during the failed save
    // would show.
    const int downloads = m_server->requestCount(m_server->decksPath());
    const QList<Deck> before = m_core->store().decks();

    click(u"importSave"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!screen().busy(), pageWait);
    QVERIFY2(screen().saved().startsWith(u"GitHub 401: "_s), qPrintable(screen().saved()));
    QVERIFY(m_server->commits().isEmpty());
    QCOMPARE(m_server->requestCount(m_server->decksPath()), downloads);
    QCOMPARE(m_core->store().decks(), before);
    // After a failure the save can be tried again.
    QVERIFY(item(u"importSave"_s)->isEnabled());
}

void ImportViewTest::fileSavesWithItsNameAsTheSource()
{
    openFile(writeFile(u"Spanish Verbs.csv"_s, "ser,to be\nir,to go\n"));
    // The deck's name drops the file extension and its id is the name in lower case with a hyphen,
    // while the commit message keeps the full file name.
    QVERIFY(saveAndAwait(u"spanish-verbs"_s, 2));
    QCOMPARE(m_server->commits().last().message,
             u"feat: import deck spanish-verbs (2 cards) from Spanish Verbs.csv"_s);

    // The next file merges into the deck of the name still in the field.
    openFile(writeFile(u"more.tsv"_s, "ir\tto go\ntener\tto have\n"));
    QCOMPARE(screen().deckName(), u"Spanish Verbs"_s);
    // "ir" is already stored and "tener" is new, so the two cards of the file bring the deck from
    // 2 to 3.
    QVERIFY(saveAndAwait(u"spanish-verbs"_s, 3));
    QCOMPARE(screen().saved(), u"Added 1 new cards to Spanish Verbs (1 already there)"_s);
    QCOMPARE(m_server->commits().last().message, u"feat: import 1 cards into spanish-verbs from more.tsv"_s);
    const Result<DeckFile> held = DeckDocument::read(m_server->document());
    QVERIFY(held);
    QCOMPARE(held->decks.last().cards.last(), (Card{u"tener"_s, u"to have"_s}));
}

// In a window shorter than the sheet, Tab down to the save button under the page scrolls it into
// sight, and Shift+Tab back to the link field scrolls back up; the page is one stop on the way.
void ImportViewTest::tabBringsTheFocusedControlIntoView()
{
    m_window->resize(420, 560);
    // init() set the view's size once and did not bind it to the window, so it has to be set again
    // after a resize.
    m_view->setSize(m_window->size());
    findCards(u"?count=12"_s);
    // The pane shrinks once cards are found and moves what lies below it, so positions are
    // compared only after that.
    QTRY_COMPARE(item(u"importPage"_s)->height(), 120.0);
    QQuickItem *scroller = item(u"importScroller"_s);
    // Maps the control into the scroller's coordinates and asks for its full height to fit: a
    // control cut off at either edge does not count as in sight.
    const auto inSight = [&](const QString &name) {
        QQuickItem *control = item(name);
        const QRectF at = control->mapRectToItem(scroller, control->boundingRect());
        return at.top() >= 0 && at.bottom() <= scroller->height();
    };
    // Once the column is laid out, the button is below the window's edge.
    QTRY_VERIFY(!inSight(u"importSave"_s));

    item(u"importLink"_s)->forceActiveFocus(Qt::TabFocusReason);
    // The limit of ten ends the loop if focus never reaches the button; the check after it then
    // fails instead of the test hanging.
    for (int i = 0; i < 10 && !item(u"importSave"_s)->hasActiveFocus(); ++i)
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QVERIFY(item(u"importSave"_s)->hasActiveFocus());
    QTRY_VERIFY(inSight(u"importSave"_s));
    // The link field has left the view, which shows that the sheet really scrolled and that the
    // way back has something to prove.
    QVERIFY(!inSight(u"importLink"_s));

    for (int i = 0; i < 10 && !item(u"importLink"_s)->hasActiveFocus(); ++i)
        QTest::keyClick(m_window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(item(u"importLink"_s)->hasActiveFocus());
    QTRY_VERIFY(inSight(u"importLink"_s));
}

int main(int argc, char *argv[])
{
    BrowserProcess::prepare();
    QGuiApplication application(argc, argv);
    ImportViewTest test;
    // The arguments are passed on, so a single test function can be chosen by name on the command
    // line; the exit code is nonzero when a test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importview.moc"
