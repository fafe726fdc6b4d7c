/*
 * Publishes deck changes to a local server that plays both GitHub's contents API and the host of
 * the raw file, then compares the commits made with the decks the store shows. A change goes from
 * DeckChanges through the publisher to a commit, and the store shows the committed document even
 * while the raw file is still the old one. init() builds the chain of objects anew for each test
 * and loads the original decks. The tests make the server serve stale copies, refuse a token or
 * drop a reply, and move the store's clock by hand.
 */
#include "Awaited.h"
#include "DeckChanges.h"
#include "DeckDocument.h"
#include "DeckStore.h"
#include "DocumentPublisher.h"
#include "GitHubService.h"
#include "Http.h"
#include "Preferences.h"
#include "RepositoryServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

using namespace Qt::StringLiterals;
using ContentsReply = RepositoryServer::ContentsReply;

namespace {

// Both sides use it: the server accepts this token, and init() offers it to the service through
// the environment.
const QString serverToken = u"test-token"_s;

DeckFile original()
{
    return DeckFile{
        {Deck{u"moons"_s, u"Moons"_s, {Card{u"Triton"_s, u"Neptune"_s}}}, Deck{u"empty"_s, u"Empty"_s, {}}}};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// An unreadable document gives an empty list, which cannot pass for the decks of a loaded one in a
// comparison.
QList<Deck> decksOf(const QByteArray &bytes)
{
    Result<DeckFile> document = DeckDocument::read(bytes);
    return document ? document.value().decks : QList<Deck>{};
}

} // namespace

class DocumentPublisherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void addedCardShowsAtOnceThoughTheRawFileIsStale();
    void staleRawFileCountsUntilAnotherDocumentOrTheWindowEnds();
    void newDeckIsAppended();
    void failuresCommitNothing_data();
    void failuresCommitNothing();
    void saveWhoseReplyWasLostIsNotMadeTwice();

private:
    QByteArray serve(const DeckFile &document);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<Preferences> m_preferences;
    QNetworkAccessManager m_network;
    Http m_http{m_network};
    // The clock that the store reads, moved forward by a test instead of waiting. It is not set
    // back between tests, but each test's store is new.
    std::chrono::system_clock::time_point m_now = std::chrono::system_clock::now();
    std::unique_ptr<DeckStore> m_store;
    std::unique_ptr<GitHubService> m_github;
    std::unique_ptr<DocumentPublisher> m_publisher;
};

void DocumentPublisherTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The document has to be in place before the load at the end of this function.
    serve(original());
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_dir->path());
    m_server->setAccessToken(serverToken);
    QVERIFY(m_server->listen());
    qputenv("QUILLET_GITHUB_TOKEN", serverToken.toUtf8());
    m_preferences = std::make_unique<Preferences>(m_dir->filePath(u"preferences"_s));
    m_store =
        std::make_unique<DeckStore>(*m_preferences, m_http, m_server->decksUrl(), [this] { return m_now; });
    GitHubService::Setup setup;
    setup.contentsURL = m_server->contentsUrl();
    // With no tool locations, and a keychain name made up afresh each time, the environment
    // variable is the only source of a token that the test fills. The "no token" row relies on
    // that.
    setup.toolLocations = {};
    setup.keychain =
        Keychain(u"com.vantrel.quillet.test."_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_github = std::make_unique<GitHubService>(m_http, setup);
    m_publisher = std::make_unique<DocumentPublisher>(*m_github, *m_store);
    QCoro::waitFor(m_store->load());
    QCOMPARE(m_store->decks(), original().decks);
}

// Takes the objects down before the ones they refer to: the publisher before the service and the
// store, the store before the preferences. The variable is removed because it would outlive the
// test in this process.
void DocumentPublisherTest::cleanup()
{
    qunsetenv("QUILLET_GITHUB_TOKEN");
    m_publisher.reset();
    m_github.reset();
    m_store.reset();
    m_server.reset();
    m_preferences.reset();
    m_dir.reset();
}

QByteArray DocumentPublisherTest::serve(const DeckFile &document)
{
    const QByteArray bytes = DeckDocument::write(document);
    // QVERIFY returns without a value when it fails, which this function's return type does not
    // allow, so it sits in a lambda of its own.
    [&] { QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), bytes)); }();
    return bytes;
}

void DocumentPublisherTest::addedCardShowsAtOnceThoughTheRawFileIsStale()
{
    // For five minutes after a commit the raw file stays the one from before it.
    m_server->setStaleRawAfterCommit(std::chrono::minutes(5));
    // The third argument is the image, and one of blanks only counts as none.
    const Card card = DeckChanges::card(u"Io"_s, u"Jupiter"_s, u"  "_s, ImageServices::configured());
    QCOMPARE(card.image, std::nullopt);

    const Result<QString> saved = awaited(m_publisher->publish(DeckChanges::addCard(u"moons"_s, card)));
    QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().description()));
    QCOMPARE(saved.value(), DeckChanges::savedMessage);

    DeckFile expected = original();
    // A new card goes to the end of its deck; "moons" is the first deck.
    expected.decks[0].cards.append(card);
    QCOMPARE(m_server->commits().size(), 1);
    QCOMPARE(m_server->commits().first().message, u"feat: add card to moons from desktop"_s);
    QCOMPARE(m_server->commits().first().branch, u"main"_s);
    // Only the one change, written as the app writes every document.
    QCOMPARE(m_server->document(), DeckDocument::write(expected));
    // The reload after the save brought the replaced file; the store kept the committed one.
    QCOMPARE(m_server->requestCount(m_server->decksPath()), 2);
    // Both requests are accounted for by the load in init() and this reload, and the second must
    // not undo the first card shown.
    QCOMPARE(m_store->decks(), expected.decks);
    QCOMPARE(m_store->errorMessage(), std::nullopt);
    // The cached copy is the committed document as well, so a later start without the network
    // would show the new card too.
    QCOMPARE(m_preferences->data(DeckStore::cacheKey), m_server->document());
}

void DocumentPublisherTest::staleRawFileCountsUntilAnotherDocumentOrTheWindowEnds()
{
    m_server->setStaleRawAfterCommit(std::chrono::minutes(30));
    const Card card{u"Io"_s, u"Jupiter"_s};
    QVERIFY(awaited(m_publisher->publish(DeckChanges::addCard(u"moons"_s, card))));
    const QList<Deck> committed = m_store->decks();
    QVERIFY(committed != original().decks);

    // The clock has not moved since the save, so this is one second before the window ends, and
    // the old raw file is still passed over.
    m_now += DeckStore::staleCopyWindow - std::chrono::seconds(1);
    QCoro::waitFor(m_store->load());
    QCOMPARE(m_store->decks(), committed);
    // Past the window the raw host's copy is taken for what it says.
    m_now += std::chrono::seconds(2);
    // Two seconds more is one second past the window: the same raw file now counts, and the new
    // card is gone from the store.
    QCoro::waitFor(m_store->load());
    QCOMPARE(m_store->decks(), original().decks);

    // Once the raw host brings another document, the replaced one is news again.
    QVERIFY(awaited(m_publisher->publish(DeckChanges::newDeck(u"Rings"_s))));
    // The raw host has caught up, so this load brings the document with Rings in it.
    m_server->setStaleRawAfterCommit({});
    QCoro::waitFor(m_store->load());
    const QList<Deck> withRings = m_store->decks();
    QCOMPARE(withRings.last().id, u"rings"_s);
    m_server->setStaleRawAfterCommit(std::chrono::minutes(30));
    QCoro::waitFor(m_store->load());
    // The raw host is back at the document before Rings, still inside the window. It is accepted
    // because a newer one was loaded in between: three decks become two, and the cached copy
    // follows.
    QCOMPARE(m_store->decks(), decksOf(m_preferences->data(DeckStore::cacheKey).value_or(QByteArray())));
    QCOMPARE(m_store->decks().size(), withRings.size() - 1);
}

void DocumentPublisherTest::newDeckIsAppended()
{
    QVERIFY(awaited(m_publisher->publish(DeckChanges::newDeck(u"R&D + QA"_s))));
    // The id in the message comes from the name: the symbols are dropped and the two spaces become
    // two hyphens.
    QCOMPARE(m_server->commits().first().message, u"feat: new deck rd--qa from desktop"_s);
    DeckFile expected = original();
    expected.decks.append(Deck{u"rd--qa"_s, u"R&D + QA"_s, {}});
    QCOMPARE(m_server->document(), DeckDocument::write(expected));
    QCOMPARE(m_store->decks(), expected.decks);
}

void DocumentPublisherTest::failuresCommitNothing_data()
{
    QTest::addColumn<QString>("deck");
    QTest::addColumn<QByteArray>("token");    // empty: none
    QTest::addColumn<QByteArray>("served");   // empty: the original
    QTest::addColumn<QString>("description"); // empty: any

    QTest::newRow("deck gone") << u"gone"_s << serverToken.toUtf8() << QByteArray()
                               << u"Deck gone not found in decks.json"_s;
    QTest::newRow("no token") << u"moons"_s << QByteArray() << QByteArray() << GitHubError::noTokenMessage;
    QTest::newRow("refused") << u"moons"_s << "wrong"_ba << QByteArray()
                             << u"GitHub 401: {\"message\":\"Bad credentials\"}"_s;
    // Valid JSON, but `decks` is a number and not a list. The wording of the error is left open
    // here.
    QTest::newRow("unreadable document")
        << u"moons"_s << serverToken.toUtf8() << "{\"decks\": 3}"_ba << QString();
}

void DocumentPublisherTest::failuresCommitNothing()
{
    QFETCH(QString, deck);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, served);
    QFETCH(QString, description);
    if (token.isEmpty())
        qunsetenv("QUILLET_GITHUB_TOKEN");
    else
        qputenv("QUILLET_GITHUB_TOKEN", token);
    // Replaced after init() has loaded the original, so the publisher meets this document while
    // the store still shows the old decks.
    if (!served.isEmpty())
        QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), served));

    const Result<QString> saved =
        awaited(m_publisher->publish(DeckChanges::addCard(deck, Card{u"a"_s, u"b"_s})));
    QVERIFY(!saved);
    if (!description.isEmpty())
        QCOMPARE(saved.error().description(), description);
    QVERIFY(m_server->commits().isEmpty());
    // A failed save leaves what the user sees as it was, besides committing nothing.
    QCOMPARE(m_store->decks(), original().decks);
}

void DocumentPublisherTest::saveWhoseReplyWasLostIsNotMadeTwice()
{
    const Card card{u"Io"_s, u"Jupiter"_s};
    // The server makes the commit and then drops the reply, so the publisher sees a transport
    // error although the change is in the repository.
    m_server->setContentsReply(ContentsReply::DropCommit);
    const Result<QString> lost = awaited(m_publisher->publish(DeckChanges::addCard(u"moons"_s, card)));
    QVERIFY(!lost);
    QCOMPARE(lost.error().kind(), Error::Kind::Transport);
    QCOMPARE(m_server->commits().size(), 1);

    // Pressing Save again finds the card already there: saved, not added twice.
    m_server->setContentsReply(ContentsReply::Normal);
    QVERIFY(awaited(m_publisher->publish(DeckChanges::addCard(u"moons"_s, card))));
    QCOMPARE(m_server->commits().size(), 1);
    // Triton from the original and one Io.
    QCOMPARE(m_store->decks().first().cards.size(), 2);

    // A save that ended plainly is not remembered: the same card again is a second card.
    QVERIFY(awaited(m_publisher->publish(DeckChanges::addCard(u"moons"_s, card))));
    QCOMPARE(m_server->commits().size(), 2);
    QCOMPARE(m_store->decks().first().cards.size(), 3);

    // Another publisher (another screen) knows nothing of this one's lost reply.
    m_server->setContentsReply(ContentsReply::DropCommit);
    QVERIFY(!awaited(m_publisher->publish(DeckChanges::addCard(u"moons"_s, card))));
    m_server->setContentsReply(ContentsReply::Normal);
    // It shares the service and the store, so what is remembered about a lost reply must lie in
    // the publisher itself.
    DocumentPublisher other(*m_github, *m_store);
    QVERIFY(awaited(other.publish(DeckChanges::addCard(u"moons"_s, card))));
    // The lost save, the deliberate repeat, the second lost save and the one by `other` make four;
    // the retry after the first loss added none.
    QCOMPARE(m_server->commits().size(), 4);
}

QTEST_GUILESS_MAIN(DocumentPublisherTest)
#include "tst_documentpublisher.moc"
