/*
 * Drives the import engine with a real web view on local fixture pages, from the typed link to the
 * cards found. Before each test, init() builds a new WebPageHarness, so that result, status, tries
 * and generation start afresh. A test usually calls load() and then polls, because loading and the
 * attempts to find cards go on in the event loop. The retry interval is the main lever: short to
 * get through many attempts quickly, an hour to freeze the engine after its first attempt. Servers
 * that are slow, stalled or closed stand for the pages that fail.
 */
#include "BrowserProcess.h"
#include "ImportEngine.h"
#include "WebPageHarness.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Refers to the plugin of the QML module that is linked in statically, so that the linker keeps it
// and the harness can load PageView.qml from the resources.
Q_IMPORT_QML_PLUGIN(Quillet_WebImportPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QList<Card>)

namespace {

const QString looking = u"Looking for cards on the page\u2026"_s;
const QString blocked = u"The site is checking for a real person \u2014 finish that in the page below"_s;
// Milliseconds, and only an upper limit: the QTRY macros go on as soon as their condition holds.
constexpr int pageWait = 15000;

} // namespace

class ImportEngineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void linksAreNormalised_data();
    void linksAreNormalised();
    void eachStrategyFindsItsPairs_data();
    void eachStrategyFindsItsPairs();
    void titleSuffixIsRemoved_data();
    void titleSuffixIsRemoved();
    void humanCheckIsToldOnlyNearTheTop_data();
    void humanCheckIsToldOnlyNearTheTop();
    void cardsShowingLaterAreFoundByARetry();
    void givesUpAfterTwentyAttempts();
    void answerOfAnEarlierLoadIsIgnored();
    void unusableLinkChangesNothingElse();
    void refusedConnectionIsToldWithoutRetry();
    void pageThatNeverEndsIsStoppedAtTheTimeLimit();
    void linkWithoutSchemeIsLoadedOverHttps();

private:
    std::unique_ptr<WebPageHarness> m_harness;
    // The reference lasts only until the next init(), which replaces the harness along with its
    // engine.
    ImportEngine &engine() { return m_harness->engine(); }
};

// The browser engine's start prints warnings of its own once per process (offscreen, it finds
// no graphics backend); they are let through before the tests begin to fail on warnings.
void ImportEngineTest::initTestCase()
{
    // A harness of its own, gone at the end of this function; the tests get theirs from init().
    WebPageHarness warmUp;
    QString errors;
    QVERIFY2(warmUp.start(&errors), qPrintable(errors));
}

void ImportEngineTest::init()
{
    // The pattern holds for one test function only, so it is set each time, and before the harness
    // is made so that warnings from its start count too.
    WebPageHarness::failOnOtherWarnings();
    m_harness = std::make_unique<WebPageHarness>();
    QString errors;
    QVERIFY2(m_harness->start(&errors), qPrintable(errors));
    // Twenty attempts have 19 pauses between them, about one second at 50 ms. At the default of
    // about two seconds they would take some 38 seconds, far beyond pageWait.
    engine().setRetryInterval(50ms);
}

void ImportEngineTest::linksAreNormalised_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address"); // empty: unusable

    QTest::newRow("no scheme, spaces around")
        << u"  example.org/set/1 \n"_s << u"https://example.org/set/1"_s;
    QTest::newRow("http kept") << u"http://example.org/a"_s << u"http://example.org/a"_s;
    QTest::newRow("only spaces") << u"   "_s << QString();
    QTest::newRow("scheme without host") << u"https://"_s << QString();
    QTest::newRow("file without host") << u"file:///etc/passwd"_s << QString();
    QTest::newRow("spaces inside") << u"exa mple.org"_s << QString();
}

void ImportEngineTest::linksAreNormalised()
{
    QFETCH(QString, link);
    QFETCH(QString, address);
    const std::optional<QUrl> url = ImportEngine::pageAddress(link);
    // An unusable link gives no address, which becomes the empty text that the rows use for it.
    QCOMPARE(url ? url->toString() : QString(), address);
}

void ImportEngineTest::eachStrategyFindsItsPairs_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<Card>>("cards");

    QTest::newRow("five term elements")
        << u"terms.html"_s << u"Planets"_s
        << QList<Card>{{u"Mercury"_s, u"Closest to the sun"_s}, {u"Venus"_s, u"Hottest planet"_s}};
    QTest::newRow("equal terms, then card blocks")
        << u"equal-terms.html"_s << u"Cats"_s
        << QList<Card>{{u"Kitten"_s, u"A young cat"_s}, {u"Queen"_s, u"A female cat"_s}};
    QTest::newRow("definition list before tables")
        << u"list.html"_s << u"Capitals"_s << QList<Card>{{u"France"_s, u"Paris"_s}, {u"Italy"_s, u"Rome"_s}};
    QTest::newRow("rows of two cells")
        << u"table.html"_s << u"Elements"_s << QList<Card>{{u"H"_s, u"Hydrogen"_s}, {u"Li"_s, u"Lithium"_s}};
}

void ImportEngineTest::eachStrategyFindsItsPairs()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QList<Card>, cards);

    engine().load(m_harness->page(page).toString());
    // These two hold as soon as load() returns, before the event loop has run and the page can
    // have answered.
    QCOMPARE(engine().status(), u"Loading\u2026"_s);
    QVERIFY(engine().loading());
    QTRY_VERIFY_WITH_TIMEOUT(engine().hasResult(), pageWait);
    QCOMPARE(engine().result()->title, title);
    QCOMPARE(engine().result()->cards, cards);
    QCOMPARE(engine().status(), u"%1 cards found"_s.arg(cards.size()));
    QVERIFY(!engine().loading());
    // The cards were there when the page had loaded, so the first attempt was enough.
    QCOMPARE(engine().tries(), 1);
}

void ImportEngineTest::titleSuffixIsRemoved_data()
{
    QTest::addColumn<QString>("pageTitle");
    QTest::addColumn<QString>("title");

    // The word before the separator goes together with the site's name, and as the rows below
    // show, neither spacing nor capitals matter.
    QTest::newRow("flashcards, bar, site") << u"Spanish verbs Flashcards | Quizlet"_s << u"Spanish verbs"_s;
    QTest::newRow("hyphen site") << u"Biology - Brainscape"_s << u"Biology"_s;
    QTest::newRow("bar, spaces, capitals") << u"Set |   QUIZLET"_s << u"Set"_s;
    QTest::newRow("no spaces, small letters") << u"Notes flashcards|quizlet"_s << u"Notes"_s;
    QTest::newRow("third site") << u"Cells | cardmeadow.com"_s << u"Cells"_s;
    QTest::newRow("third site's dot is a dot") << u"Cells | cardmeadowXcom"_s << u"Cells | cardmeadowXcom"_s;
    // A single suffix is taken off, so the second of two equal ones stays part of the title.
    QTest::newRow("one suffix only") << u"A - Brainscape - Brainscape"_s << u"A - Brainscape"_s;
    QTest::newRow("only at the end") << u"Quizlet | Quizlet notes"_s << u"Quizlet | Quizlet notes"_s;
}

void ImportEngineTest::titleSuffixIsRemoved()
{
    QFETCH(QString, pageTitle);
    QFETCH(QString, title);

    // The page takes its title from the fragment. The address is passed on fully encoded, because
    // the default form of toString() would turn the encoded spaces back into plain ones.
    engine().load(
        m_harness->page(u"titled.html"_s, u"#"_s + QString::fromUtf8(QUrl::toPercentEncoding(pageTitle)))
            .toString(QUrl::FullyEncoded));
    QTRY_VERIFY2_WITH_TIMEOUT(engine().hasResult(), qPrintable(engine().status()), pageWait);
    QCOMPARE(engine().result()->title, title);
}

void ImportEngineTest::humanCheckIsToldOnlyNearTheTop_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("status");

    QTest::newRow("in the first 400 characters") << u"check-first.html"_s << blocked;
    QTest::newRow("at character 500") << u"check-late.html"_s << looking;
}

void ImportEngineTest::humanCheckIsToldOnlyNearTheTop()
{
    QFETCH(QString, page);
    QFETCH(QString, status);

    // With an hour to the next attempt, the status stays what the first one made it, and tries
    // stays at 1.
    engine().setRetryInterval(1h);
    engine().load(m_harness->page(page).toString());
    QTRY_COMPARE_WITH_TIMEOUT(engine().status(), status, pageWait);
    QCOMPARE(engine().tries(), 1);
    // A check in the way does not end the load: the engine goes on waiting for cards.
    QVERIFY(engine().loading());
}

// The product's own interval: attempts right after the load and at about 2, 4 and 6 seconds
// find nothing, the one at about 8 seconds finds the cards.
void ImportEngineTest::cardsShowingLaterAreFoundByARetry()
{
    engine().setRetryInterval(ImportEngine::defaultRetryInterval);
    QStringList seen;
    // Connected before load(), so that the first status is recorded as well.
    connect(&engine(), &ImportEngine::statusChanged, this, [&] { seen.append(engine().status()); });
    engine().load(m_harness->page(u"delayed.html"_s, u"?after=7000"_s).toString());
    QTRY_VERIFY_WITH_TIMEOUT(engine().hasResult(), 20000);
    // The cards appear after 7 seconds: too late for the fourth attempt at about 6, in time for
    // the fifth at about 8.
    QCOMPARE(engine().tries(), 5);
    // Four attempts in a row find nothing, yet the status is signalled once, since it does not
    // change between them.
    QCOMPARE(seen, (QStringList{u"Loading\u2026"_s, looking, u"1 cards found"_s}));
    QCOMPARE(engine().result()->cards, (QList<Card>{{u"Late"_s, u"But here"_s}}));
}

void ImportEngineTest::givesUpAfterTwentyAttempts()
{
    engine().load(m_harness->page(u"empty.html"_s).toString());
    QTRY_COMPARE_WITH_TIMEOUT(engine().status(), u"No cards found on that page"_s, pageWait);
    QVERIFY(!engine().loading());
    QCOMPARE(engine().tries(), ImportEngine::maximumTries);
    // Six times the retry interval, enough for a further attempt to show if the timer were still
    // running.
    QTest::qWait(300);
    QCOMPARE(engine().tries(), ImportEngine::maximumTries);
}

// The first page has cards; the second, slow to arrive, has none. The first page's answer is
// on its way when the second load begins, and must not count for it.
void ImportEngineTest::answerOfAnEarlierLoadIsIgnored()
{
    RepositoryServer slow(u"owner"_s, QStringLiteral(QUILLET_TEST_DATA));
    slow.setMediaFolder(QStringLiteral(QUILLET_TEST_DATA "/pages"));
    slow.setFailure(RepositoryServer::Failure::Slow, 1s);
    QVERIFY(slow.listen());

    // No second attempt can come within the test, so what is seen after the second load stems from
    // its first attempt or from the stale answer.
    engine().setRetryInterval(1h);
    // The first attempt on the first page sets off the second load. Queued, it runs after the
    // engine has finished the step that sent the signal; single-shot, the attempt on the second
    // page does not start a third load.
    connect(
        &engine(), &ImportEngine::triesChanged, this,
        [&] { engine().load(slow.baseUrl().toString() + u"/media/empty.html"_s); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    engine().load(m_harness->page(u"list.html"_s).toString());
    // Waiting for the second generation first makes sure that the status checked next belongs to
    // the second load.
    QTRY_COMPARE_WITH_TIMEOUT(engine().generation(), 2, pageWait);
    QTRY_COMPARE_WITH_TIMEOUT(engine().status(), looking, pageWait);
    QVERIFY(!engine().hasResult());
}

void ImportEngineTest::unusableLinkChangesNothingElse()
{
    engine().load(m_harness->page(u"list.html"_s).toString());
    QTRY_VERIFY_WITH_TIMEOUT(engine().hasResult(), pageWait);
    // The address in the view is kept to show that the refused link does not navigate away from
    // the page.
    const QUrl shown = m_harness->view().property("url").toUrl();

    engine().load(u"   "_s);
    QCOMPARE(engine().status(), u"That doesn't look like a link"_s);
    QVERIFY(engine().hasResult());
    // Still the first load: a link that is turned down starts no new generation, so the result on
    // show stays valid.
    QCOMPARE(engine().generation(), 1);
    QCOMPARE(engine().tries(), 1);
    QCOMPARE(m_harness->view().property("url").toUrl(), shown);
}

void ImportEngineTest::refusedConnectionIsToldWithoutRetry()
{
    engine().load(RepositoryServer::closedOrigin().toString() + u"/media/list.html"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!engine().loading(), pageWait);
    QCOMPARE(engine().status(), u"net::ERR_CONNECTION_REFUSED"_s);
    // Six retry intervals, in which neither an attempt nor another status may turn up.
    QTest::qWait(300);
    QCOMPARE(engine().tries(), 0);
    QCOMPARE(engine().status(), u"net::ERR_CONNECTION_REFUSED"_s);
}

void ImportEngineTest::pageThatNeverEndsIsStoppedAtTheTimeLimit()
{
    RepositoryServer stalled(u"owner"_s, QStringLiteral(QUILLET_TEST_DATA));
    stalled.setMediaFolder(QStringLiteral(QUILLET_TEST_DATA "/pages"));
    stalled.setFailure(RepositoryServer::Failure::Stalled);
    QVERIFY(stalled.listen());

    // Set before load(), and far below pageWait, so that it is the engine's own limit that ends
    // the load.
    engine().setLoadTimeout(1s);
    engine().load(stalled.baseUrl().toString() + u"/media/list.html"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!engine().loading(), pageWait);
    QCOMPARE(engine().status(), u"The request timed out."_s);
    // Attempts begin only once a page has loaded, and this one never did.
    QCOMPARE(engine().tries(), 0);
}

// The local server speaks plain HTTP, so the https:// put in front is seen by the refusal.
void ImportEngineTest::linkWithoutSchemeIsLoadedOverHttps()
{
    const QString link = u"  127.0.0.1:%1/media/list.html "_s.arg(m_harness->server().port());
    engine().load(link);
    QTRY_VERIFY_WITH_TIMEOUT(!engine().loading(), pageWait);
    QCOMPARE(m_harness->view().property("url").toUrl().scheme(), u"https"_s);
    // Only the start of the error is compared; which error a plain HTTP server provokes in a TLS
    // handshake is left to the browser engine.
    QVERIFY2(engine().status().startsWith(u"net::ERR_"_s), qPrintable(engine().status()));
    QCOMPARE(engine().tries(), 0);
}

// Written out because QTEST_MAIN makes the application object itself and leaves no place for
// prepare() ahead of it. It has to be a GUI application, since the harness opens a window.
int main(int argc, char *argv[])
{
    BrowserProcess::prepare();
    QGuiApplication application(argc, argv);
    ImportEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importengine.moc"
