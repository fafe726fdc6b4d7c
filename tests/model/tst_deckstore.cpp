#include "DeckDocument.h"
#include "DeckStore.h"
#include "Http.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "RepositoryServer.h"
#include "StoreDecks.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Failure = RepositoryServer::Failure;

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Error::Kind)

namespace {

const QString refreshPrefix = u"Couldn't refresh decks: "_s;

// A document written tersely, so a cache that re-encoded it would show.
const QByteArray cachedDocument =
    "{\"decks\":[{\"id\":\"cached\",\"name\":\"From the cache\",\"cards\":[]}]}";
const QByteArray otherDocument = "{\"decks\":[{\"id\":\"other\",\"name\":\"Other\",\"cards\":[]}]}";
const QByteArray missingName = "{\"decks\":[{\"id\":\"moons\",\"cards\":[]}]}";

QByteArray fixture()
{
    QFile file(QStringLiteral(QUILLET_TEST_DATA "/deckstore/decks.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` over the file in place, of the same size and with its time put back, so that
// nothing that looks at the file's stamp can tell it changed.
void rewriteKeepingStamp(const QString &path, const QByteArray &bytes)
{
    struct stat before
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QCOMPARE(qint64(before.st_size), qint64(bytes.size()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QStringList deckIds(const QList<Deck> &decks)
{
    QStringList ids;
    for (const Deck &deck : decks)
        ids << deck.id;
    return ids;
}

} // namespace

class DeckStoreLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadPublishesDecksAndCachesTheBytes();
    void failureFallsBackToTheCache_data();
    void failureFallsBackToTheCache();
    void nextLoadClearsTheMessageAsItStarts();
    void overlappingLoadsLastStartedDecides_data();
    void overlappingLoadsLastStartedDecides();
    void firstLoadShowsTheCacheUntilTheDownloadArrives();
    void offlineNoticeStaysUntilADownloadReads();
    void storeDecksAreTheDecksShown();
    void decksArriveWithTheirBoxes();
    void refreshKeepsTheRecordsOfUnchangedDecks();

private:
    void serve(const QByteArray &document);
    std::unique_ptr<DeckStore> makeStore(const QUrl &source);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<RepositoryServer> m_server;
    QNetworkAccessManager m_network;
    Http m_http{m_network};
};

void DeckStoreLoadTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_preferences = std::make_unique<Preferences>(m_dir->filePath(u"preferences"_s));
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_dir->path());
    QVERIFY(m_server->listen());
}

void DeckStoreLoadTest::cleanup()
{
    m_server.reset();
    m_preferences.reset();
    m_dir.reset();
}

void DeckStoreLoadTest::serve(const QByteArray &document)
{
    QFile file(m_dir->filePath(u"decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(document), document.size());
}

std::unique_ptr<DeckStore> DeckStoreLoadTest::makeStore(const QUrl &source)
{
    return std::make_unique<DeckStore>(*m_preferences, m_http, source);
}

void DeckStoreLoadTest::loadPublishesDecksAndCachesTheBytes()
{
    const QByteArray document = fixture();
    QVERIFY(!document.isEmpty());
    serve(document);
    auto store = makeStore(m_server->decksUrl());

    QList<bool> loadingSeen;
    connect(store.get(), &DeckStore::loadingChanged, this, [&] { loadingSeen << store->loading(); });
    QCoro::waitFor(store->load());

    QCOMPARE(loadingSeen, (QList<bool>{true, false}));
    QCOMPARE(deckIds(store->decks()), (QStringList{u"moons"_s, u"empty"_s}));
    QCOMPARE(store->decks().first().name, u"Moons \u2014 of the outer planets"_s);
    QCOMPARE(store->decks().first().cards.first().image, u"https://example.org/triton.png"_s);
    QCOMPARE(store->errorMessage(), std::nullopt);
    QCOMPARE(m_preferences->data(DeckStore::cacheKey), document);
    QCOMPARE(m_server->requestCount(m_server->decksPath()), 1);
}

void DeckStoreLoadTest::failureFallsBackToTheCache_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QByteArray>("cache"); // empty: no cache
    QTest::addColumn<QStringList>("expectedIds");
    QTest::addColumn<QString>("description"); // after the prefix; empty: any
    QTest::addColumn<Error::Kind>("kind");
    QTest::addColumn<int>("status");

    const QStringList none;
    const QStringList cached{u"cached"_s};
    // Each failure with a usable cache, with none, and with one that does not read.
    const struct
    {
        const char *name;
        Failure failure;
        QByteArray served;
        bool serverDown;
        QString description;
        Error::Kind kind;
        int status;
    } failures[] = {
        {"no network", Failure::None, otherDocument, true, u"Connection refused"_s, Error::Kind::Transport,
         0},
        {"closed connection", Failure::CloseConnection, otherDocument, false, u"Connection closed"_s,
         Error::Kind::Transport, 0},
        // The half that arrived is not read as a document.
        {"cut off mid-body", Failure::Truncated, otherDocument, false, u"Connection closed"_s,
         Error::Kind::Transport, 0},
        // A wrong owner or repository must not look like a broken file.
        {"not found page", Failure::NotFound, otherDocument, false, u"the server answered 404 Not Found"_s,
         Error::Kind::HttpStatus, 404},
        // A refusal whose body happens to read as a document is still a refusal.
        {"server error with a document", Failure::ServerError, otherDocument, false,
         u"the server answered 500 Internal Server Error"_s, Error::Kind::HttpStatus, 500},
        {"not JSON", Failure::NotJson, otherDocument, false, QString(), Error::Kind::Document, 0},
        {"missing member", Failure::None, missingName, false,
         DeckDocument::read(missingName).error().description(), Error::Kind::Document, 0},
    };
    for (const auto &row : failures) {
        QTest::addRow("%s, good cache", row.name)
            << row.failure << row.served << row.serverDown << cachedDocument << cached << row.description
            << row.kind << row.status;
        QTest::addRow("%s, no cache", row.name) << row.failure << row.served << row.serverDown << QByteArray()
                                                << none << row.description << row.kind << row.status;
    }
    QTest::addRow("not JSON, unreadable cache")
        << Failure::NotJson << otherDocument << false << QByteArray("<html>") << none << QString()
        << Error::Kind::Document << 0;
}

void DeckStoreLoadTest::failureFallsBackToTheCache()
{
    QFETCH(Failure, failure);
    QFETCH(QByteArray, served);
    QFETCH(bool, serverDown);
    QFETCH(QByteArray, cache);
    QFETCH(QStringList, expectedIds);
    QFETCH(QString, description);
    QFETCH(Error::Kind, kind);
    QFETCH(int, status);

    serve(served);
    m_server->setFailure(failure);
    if (!cache.isEmpty())
        QVERIFY(m_preferences->set(DeckStore::cacheKey, cache));
    auto store = makeStore(
        serverDown ? RepositoryServer::closedOrigin().resolved(QUrl(u"/owner/quillet/main/decks.json"_s))
                   : m_server->decksUrl());

    QCoro::waitFor(store->load());

    QVERIFY(!store->loading());
    QCOMPARE(deckIds(store->decks()), expectedIds);
    QVERIFY(store->errorMessage());
    QVERIFY2(store->errorMessage()->startsWith(refreshPrefix), qPrintable(*store->errorMessage()));
    QVERIFY(store->errorMessage()->size() > refreshPrefix.size());
    if (!description.isEmpty())
        QCOMPARE(*store->errorMessage(), refreshPrefix + description);
    // Callers decide by what failed, not by the text.
    QCOMPARE(store->failure()->kind(), kind);
    QCOMPARE(store->failure()->status(), status);
    // A bad download never replaces the cache.
    if (cache.isEmpty())
        QCOMPARE(m_preferences->data(DeckStore::cacheKey), std::nullopt);
    else
        QCOMPARE(m_preferences->data(DeckStore::cacheKey), cache);
}

void DeckStoreLoadTest::nextLoadClearsTheMessageAsItStarts()
{
    serve(cachedDocument);
    m_server->setFailure(Failure::NotFound);
    auto store = makeStore(m_server->decksUrl());
    QCoro::waitFor(store->load());
    QVERIFY(store->errorMessage());

    m_server->setFailure(Failure::None);
    QCoro::Task<> second = store->load();
    QVERIFY(store->loading());
    QCOMPARE(store->errorMessage(), std::nullopt);
    QCoro::waitFor(second);
    QCOMPARE(store->errorMessage(), std::nullopt);
    QCOMPARE(deckIds(store->decks()), QStringList{u"cached"_s});
}

void DeckStoreLoadTest::overlappingLoadsLastStartedDecides_data()
{
    QTest::addColumn<Failure>("laterFailure");
    QTest::newRow("later load reads") << Failure::None;
    QTest::newRow("later load fails") << Failure::NotFound;
}

// Two refreshes in a row: the first is answered slowly with the old document, the second at once.
// The second decides; the first's late answer is neither shown nor kept offline.
void DeckStoreLoadTest::overlappingLoadsLastStartedDecides()
{
    QFETCH(Failure, laterFailure);
    QVERIFY(m_preferences->setData(DeckStore::cacheKey, cachedDocument));
    serve(otherDocument);
    m_server->setFailure(Failure::Slow, std::chrono::milliseconds(1000));
    auto store = makeStore(m_server->decksUrl());
    QCoro::Task<> first = store->load();
    QTRY_COMPARE(m_server->requestCount(m_server->decksPath()), 1);

    m_server->setFailure(laterFailure);
    QCoro::Task<> second = store->load();
    QTRY_VERIFY(second.isReady());
    QVERIFY(!first.isReady());
    QVERIFY(store->loading()); // until the last load under way has ended
    const QStringList decided = deckIds(store->decks());
    const std::optional<QString> message = store->errorMessage();
    QCOMPARE(decided, laterFailure == Failure::None ? QStringList{u"other"_s} : QStringList{u"cached"_s});
    QCOMPARE(message.has_value(), laterFailure != Failure::None);

    // The held reply reads the file as it is when it is finally sent.
    serve(fixture());
    QCoro::waitFor(first);
    QVERIFY(!store->loading());
    QCOMPARE(deckIds(store->decks()), decided);
    QCOMPARE(store->errorMessage(), message);
    QCOMPARE(m_preferences->data(DeckStore::cacheKey),
             laterFailure == Failure::None ? otherDocument : cachedDocument);
}

void DeckStoreLoadTest::firstLoadShowsTheCacheUntilTheDownloadArrives()
{
    QVERIFY(m_preferences->setData(DeckStore::cacheKey, cachedDocument));
    serve(otherDocument);
    m_server->setFailure(Failure::Slow, std::chrono::milliseconds(60'000));
    auto store = makeStore(m_server->decksUrl());
    QCoro::Task<> first = store->load();
    QTRY_COMPARE(deckIds(store->decks()), QStringList{u"cached"_s});
    QVERIFY(store->loading());
    QCOMPARE(store->offlineNotice(), QString());
    QTRY_COMPARE(m_server->requestCount(m_server->decksPath()), 1); // held back by the server

    // The held reply is still out when a refresh answers: the download replaces the cache.
    m_server->setFailure(Failure::None);
    QCoro::waitFor(store->load());
    QCOMPARE(deckIds(store->decks()), QStringList{u"other"_s});
    QCOMPARE(m_preferences->data(DeckStore::cacheKey), otherDocument);

    // Later loads never go back to the cache first.
    QSignalSpy published(store.get(), &DeckStore::decksChanged);
    QCoro::waitFor(store->load());
    QCOMPARE(published.size(), 1);
    QVERIFY(!first.isReady());
}

void DeckStoreLoadTest::offlineNoticeStaysUntilADownloadReads()
{
    QVERIFY(m_preferences->setData(DeckStore::cacheKey, cachedDocument));
    serve(otherDocument);
    m_server->setFailure(Failure::NotJson);
    auto store = makeStore(m_server->decksUrl());
    QCoro::waitFor(store->load());
    QVERIFY(store->errorMessageText().startsWith(refreshPrefix));
    QCOMPARE(store->offlineNotice(),
             u"Showing the decks saved on this computer. "_s + store->errorMessageText());

    // While the next refresh runs, the message is cleared but the decks are still the offline copy.
    m_server->setFailure(Failure::None);
    QCoro::Task<> refresh = store->load();
    QCOMPARE(store->errorMessage(), std::nullopt);
    QVERIFY(!store->offlineNotice().isEmpty());
    QCoro::waitFor(refresh);
    QCOMPARE(store->offlineNotice(), QString());
}

// The first tiles ask for their counts as the decks arrive. The boxes were decoded beside the
// document, so the stored map is not read then: a rewrite that keeps the file's stamp, made as the
// decks arrive, shows which map was counted.
void DeckStoreLoadTest::decksArriveWithTheirBoxes()
{
    serve(fixture());
    const QString key = u"moons|Largest moon of Neptune?"_s;
    QVERIFY(m_preferences->set(u"leitner"_s, QCborMap{{key, 5}}));
    ProgressStore progress(*m_preferences);
    auto store = makeStore(m_server->decksUrl());
    store->publishWith(progress);

    std::optional<int> mastered;
    connect(store.get(), &DeckStore::decksChanged, this, [&] {
        rewriteKeepingStamp(m_dir->filePath(u"preferences/leitner.cbor"_s),
                            QCborMap{{key, 1}}.toCborValue().toCbor());
        mastered = progress.masteredCount(store->decks().first());
    });
    QCoro::waitFor(store->load());
    QCOMPARE(mastered.value_or(-1), 1);
}

void DeckStoreLoadTest::refreshKeepsTheRecordsOfUnchangedDecks()
{
    const QByteArray first =
        "{\"decks\":[{\"id\":\"a\",\"name\":\"A\",\"cards\":[{\"front\":\"f\",\"back\":\"b\"}]},"
        "{\"id\":\"a\",\"name\":\"A again\",\"cards\":[{\"front\":\"f\",\"back\":\"b\"}]},"
        "{\"id\":\"c\",\"name\":\"C\",\"cards\":[{\"front\":\"g\",\"back\":\"h\"}]}]}";
    serve(first);
    auto store = makeStore(m_server->decksUrl());
    QCoro::waitFor(store->load());
    const QList<Deck> before = store->decks();

    // The second "a" changes its name, "c" its card; the first "a" stays as it was.
    QByteArray second = first;
    second.replace("A again", "A renamed").replace("\"h\"", "\"i\"");
    serve(second);
    QCoro::waitFor(store->load());
    const QList<Deck> &after = store->decks();
    QCOMPARE(after.size(), 3);
    QCOMPARE(after[0].cards.constData(), before[0].cards.constData());
    QCOMPARE(after[1].name, u"A renamed"_s);
    QCOMPARE(after[2].cards.first().back, u"i"_s);
    QVERIFY(after[2].cards.constData() != before[2].cards.constData());
}

// What the voice actions read in the app: the decks in memory, waiting for the first load.
void DeckStoreLoadTest::storeDecksAreTheDecksShown()
{
    serve(otherDocument);
    m_server->setFailure(Failure::Slow, std::chrono::milliseconds(300));
    auto store = makeStore(m_server->decksUrl());
    StoreDecks source(*store);
    QCoro::Task<> loading = store->load();
    std::optional<Result<QList<Deck>>> read;
    QCoro::waitFor([&]() -> QCoro::Task<> { read.emplace(co_await source.decks()); }());
    QVERIFY(read && *read);
    QCOMPARE(deckIds(read->value()), QStringList{u"other"_s});
    QCoro::waitFor(loading);

    // Later reads take the decks shown, whatever the stored copy holds now.
    QVERIFY(m_preferences->setData(DeckStore::cacheKey, "not a document"));
    QCoro::waitFor([&]() -> QCoro::Task<> { read.emplace(co_await source.decks()); }());
    QCOMPARE(deckIds(read->value()), QStringList{u"other"_s});
    QCOMPARE(m_server->requestCount(m_server->decksPath()), 1);

    // With nothing shown, the failure is the answer.
    auto failing = makeStore(RepositoryServer::closedOrigin());
    StoreDecks none(*failing);
    QCoro::waitFor(failing->load());
    QCoro::waitFor([&]() -> QCoro::Task<> { read.emplace(co_await none.decks()); }());
    QVERIFY(!*read);
    QCOMPARE(read->error().kind(), Error::Kind::Transport);
}

QTEST_GUILESS_MAIN(DeckStoreLoadTest)
#include "tst_deckstore.moc"
