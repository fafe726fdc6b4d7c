/*
 * Tests the reading of decks through OfflineDecks, DeckData and DeckQuery, and the matching of a
 * spoken name to a deck. init() sets up empty preferences, a local server and the served document
 * in a temporary folder; a test then fills the cache or sets a failure, asks through source() and
 * waits with awaited(). The deck ids and cards show which document answered, and the server's
 * request count shows whether the cache was enough. The name matching needs none of this and works
 * on a fixed list.
 */
#include "Awaited.h"
#include "DeckData.h"
#include "DeckDocument.h"
#include "DeckQuery.h"
#include "DeckStore.h"
#include "Http.h"
#include "OfflineDecks.h"
#include "Preferences.h"
#include "QuizError.h"
#include "RepositoryServer.h"

#include <QCborMap>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using Failure = RepositoryServer::Failure;

Q_DECLARE_METATYPE(Failure)

namespace {

// Written tersely, so a cache that re-encoded a download would show.
const QByteArray cachedDocument =
    "{\"decks\":[{\"id\":\"planets\",\"name\":\"Planets\",\"cards\":[{\"front\":\"Red planet\","
    "\"back\":\"Mars\"}]},{\"id\":\"empty\",\"name\":\"Empty\",\"cards\":[]}]}";
// Shares the id planets with the cached document but under another name and card, while moons is
// only here and empty only there, so a result tells which document it came from.
const QByteArray servedDocument =
    "{\"decks\":[{\"id\":\"moons\",\"name\":\"Moons\",\"cards\":[{\"front\":\"Largest moon\","
    "\"back\":\"Ganymede\"}]},{\"id\":\"planets\",\"name\":\"Planets, served\",\"cards\":["
    "{\"front\":\"Ringed\",\"back\":\"Saturn\"}]}]}";

QStringList idsOf(const QList<Deck> &decks)
{
    QStringList ids;
    for (const Deck &deck : decks)
        ids.append(deck.id);
    return ids;
}

// The order matters: greet comes before twin, which has the same name, and blank has a name with
// no letter or digit.
QList<DeckEntity> sampleDecks()
{
    return {{u"solar"_s, u"Solar system"_s},
            {u"chem"_s, u"Kitchen Chemistry"_s},
            {u"basics"_s, u"Chemistry Basics"_s},
            {u"moons"_s, u"Moons \u2014 of the outer planets"_s},
            {u"greet"_s, u"Spanish greetings"_s},
            {u"twin"_s, u"Spanish greetings"_s},
            {u"blank"_s, u"?!"_s}};
}

} // namespace

// The voice actions' own read of the deck document: the cache first, one download otherwise,
// against the local repository server, which counts the requests.
class TestDeckData : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<RepositoryServer> m_server;
    QNetworkAccessManager m_network;
    Http m_http{m_network};

    std::optional<OfflineDecks> m_source;

    // Each call destroys the reader before it and builds a new one, so a reference from an earlier
    // call must not be used again, and only m_preferences carries a cached document over to the
    // next read. With serverDown the path is the same but the origin is one that refuses
    // connections.
    OfflineDecks &source(bool serverDown = false)
    {
        return m_source.emplace(*m_preferences, m_http,
                                serverDown
                                    ? RepositoryServer::closedOrigin().resolved(QUrl(m_server->decksPath()))
                                    : m_server->decksUrl());
    }
    int requests() const { return m_server->requestCount(m_server->decksPath()); }
    void serve(const QByteArray &document)
    {
        // The server was given this folder, so writing the file sets what it serves. The file is
        // closed on return, before a test makes a request.
        QFile file(m_dir->filePath(u"decks.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(document), document.size());
    }

private Q_SLOTS:
    void init()
    {
        // The folder comes first, as the preferences and the server are both given a path in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_preferences = std::make_unique<Preferences>(m_dir->filePath(u"preferences"_s));
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_dir->path());
        QVERIFY(m_server->listen());
        serve(servedDocument);
    }

    void cleanup()
    {
        m_server.reset();
        m_preferences.reset();
        m_dir.reset();
    }

    void aGoodCacheMakesNoRequest()
    {
        QVERIFY(m_preferences->setData(DeckStore::cacheKey, cachedDocument));
        // The repository has moved on; the cache still answers.
        const Result<QList<Deck>> document = awaited(source().decks());
        QVERIFY(document);
        QCOMPARE(idsOf(document.value()), (QStringList{u"planets"_s, u"empty"_s}));
        const Result<Deck> planets = awaited(DeckData::deck(source(), u"planets"_s));
        // Mars is on the cached card; the served planets deck would give Saturn.
        QCOMPARE(planets->cards.constFirst().back, u"Mars"_s);
        QCOMPARE(requests(), 0);
        QCOMPARE(m_preferences->data(DeckStore::cacheKey), cachedDocument);
    }

    void withoutAGoodCacheOneDownloadIsCached_data()
    {
        QTest::addColumn<QCborValue>("cache"); // Undefined: none
        QTest::newRow("no cache") << QCborValue();
        // Bytes of the right type that stop mid-document, then a map where bytes belong: both must
        // count as no cache.
        QTest::newRow("a cache that does not read") << QCborValue(QByteArray("{\"decks\":"));
        QTest::newRow("a cache of another kind") << QCborValue(QCborMap{{u"decks"_s, 1}});
    }

    void withoutAGoodCacheOneDownloadIsCached()
    {
        QFETCH(QCborValue, cache);
        if (!cache.isUndefined())
            QVERIFY(m_preferences->set(DeckStore::cacheKey, cache));
        const Result<QList<Deck>> document = awaited(source().decks());
        QVERIFY(document);
        QCOMPARE(idsOf(document.value()), (QStringList{u"moons"_s, u"planets"_s}));
        QCOMPARE(requests(), 1);
        QCOMPARE(m_preferences->data(DeckStore::cacheKey), servedDocument);
        // From then on the cache answers.
        QVERIFY(awaited(source().decks()));
        // This reader is a new one, so the answer came from the preferences and not from its
        // memory.
        QCOMPARE(requests(), 1);
    }

    void aFailedDownloadIsReportedAndNotCached_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("description"); // empty: any
        QTest::newRow("no network") << true << Failure::None << u"Connection refused"_s;
        QTest::newRow("not found") << false << Failure::NotFound << u"the server answered 404 Not Found"_s;
        // The status must decide: a document that arrives with a 500 is still a failure.
        QTest::newRow("server error with a document")
            << false << Failure::ServerError << u"the server answered 500 Internal Server Error"_s;
        QTest::newRow("not JSON") << false << Failure::NotJson << QString();
        QTest::newRow("cut off") << false << Failure::Truncated << u"Connection closed"_s;
    }

    void aFailedDownloadIsReportedAndNotCached()
    {
        QFETCH(bool, serverDown);
        QFETCH(Failure, failure);
        QFETCH(QString, description);
        m_server->setFailure(failure);
        const Result<Deck> deck = awaited(DeckData::deck(source(serverDown), u"moons"_s));
        QVERIFY(!deck);
        QVERIFY(!deck.error().description().isEmpty());
        // Telling the user that the deck was not found would hide that the download failed.
        QVERIFY(deck.error().description() != QuizError::deckNotFound().description());
        if (!description.isEmpty())
            QCOMPARE(deck.error().description(), description);
        QCOMPARE(m_preferences->data(DeckStore::cacheKey), std::nullopt);
    }

    void aDeckNotFound_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("requestsMade");
        // A good cache is not refreshed for a missing deck: the app's refresh does that.
        QTest::newRow("missing from the cache, which answers") << true << u"moons"_s << 0;
        QTest::newRow("missing from the download") << false << u"empty"_s << 1;
        // The deck is in the cache, but without cards it gets the same answer as a missing one.
        QTest::newRow("without cards") << true << u"empty"_s << 0;
        QTest::newRow("ids are exact text") << true << u"Planets"_s << 0;
    }

    void aDeckNotFound()
    {
        QFETCH(bool, cached);
        QFETCH(QString, id);
        QFETCH(int, requestsMade);
        if (cached)
            QVERIFY(m_preferences->setData(DeckStore::cacheKey, cachedDocument));
        const Result<Deck> deck = awaited(DeckData::deck(source(), id));
        QVERIFY(!deck);
        QCOMPARE(deck.error().description(),
                 u"I couldn't find that deck. Open Quillet once to refresh your decks."_s);
        QCOMPARE(requests(), requestsMade);
    }

    void queryOffersDecksInDocumentOrder()
    {
        const QList<DeckEntity> moons{{u"moons"_s, u"Moons"_s}};
        const QList<DeckEntity> both{{u"moons"_s, u"Moons"_s}, {u"planets"_s, u"Planets, served"_s}};
        QCOMPARE(awaited(DeckQuery::all(source())).value(), both);
        // Asked for as planets, nowhere, moons: the unknown id drops out and the rest follow the
        // document, not the request.
        QCOMPARE(awaited(DeckQuery::entities(source(), {u"planets"_s, u"nowhere"_s, u"moons"_s})).value(),
                 both);
        QCOMPARE(awaited(DeckQuery::entities(source(), {u"moons"_s})).value(), moons);
        // Three queries with three readers, yet one request: the first download filled the cache
        // for the others.
        QCOMPARE(requests(), 1);

        // Without the cache the next query must download again, and the error of that download has
        // to come through the query.
        QVERIFY(m_preferences->remove(DeckStore::cacheKey));
        m_server->setFailure(Failure::NotFound);
        QCOMPARE(awaited(DeckQuery::all(source())).error().description(),
                 u"the server answered 404 Not Found"_s);
    }

    void closestNameWins_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("id"); // empty: none fits

        QTest::newRow("exact") << u"Solar system"_s << u"solar"_s;
        QTest::newRow("case and punctuation ignored") << u"solar-system!"_s << u"solar"_s;
        QTest::newRow("a letter slipped") << u"solar sistem"_s << u"solar"_s;
        // Both Kitchen Chemistry, 17 characters, and Chemistry Basics, 16, hold the word. The
        // shorter wins although the other comes first in the list.
        QTest::newRow("one word of the name, closer to the shorter name") << u"chemistry"_s << u"basics"_s;
        QTest::newRow("the name among more words") << u"the kitchen chemistry deck"_s << u"chem"_s;
        QTest::newRow("a dash in the name does not count") << u"moons of the outer planets"_s << u"moons"_s;
        QTest::newRow("two decks of one name: the first") << u"spanish greetings"_s << u"greet"_s;
        QTest::newRow("nothing like it") << u"geography"_s << QString();
        // Slips in both words are too many, where the single wrong letter of solar sistem was
        // still accepted.
        QTest::newRow("too many slips") << u"polar stems"_s << QString();
        // Equal to the name of the blank deck, yet no match: with punctuation ignored, nothing is
        // left to compare.
        QTest::newRow("punctuation only") << u"?!"_s << QString();
    }

    void closestNameWins()
    {
        QFETCH(QString, spoken);
        QFETCH(QString, id);
        const std::optional<DeckEntity> found = DeckQuery::closest(sampleDecks(), spoken);
        QCOMPARE(found ? found->id : QString(), id);
    }
};

QTEST_GUILESS_MAIN(TestDeckData)
#include "tst_deckdata.moc"
