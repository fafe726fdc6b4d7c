#include "AppCore.h"
#include "AskBox.h"
#include "Awaited.h"
#include "DemoRepository.h"
#include "GitHubService.h"
#include "Http.h"
#include "Keychain.h"
#include "TestSetup.h"

#include <QCoro/QCoroTask>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

HttpRequest get(const QString &url)
{
    HttpRequest request;
    request.url = QUrl(url);
    return request;
}

int cardsOf(const DeckStore &store, const QString &id)
{
    const QList<Deck> &decks = store.decks();
    const auto deck = std::find_if(decks.cbegin(), decks.cend(), [&](const Deck &d) { return d.id == id; });
    return deck == decks.cend() ? -1 : int(deck->cards.size());
}

} // namespace

// `quillet --demo`'s setup against the real demo server with the sample decks: the decks, the
// tutor, the sample page and a save with the demo token all work offline.
class TestDemoRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected() ||
            !QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.freedesktop.secrets"_s))
            QSKIP("no credential store: run inside scripts/headless-session");
    }

    void servesTheSampleDecksTutorAndSaves()
    {
        QTemporaryDir folder;
        AppCore::Setup setup = testSetup(folder.path(), {});
        const QString ownPreferences = setup.preferencesDirectory;
        DemoRepository demo;
        QVERIFY(demo.start(setup));
        QVERIFY(setup.preferencesDirectory != ownPreferences);
        const QUrl tutor = AskBox::endpointFor(setup.tutorHost);
        // The token is the demo's own item, never the real one nor the command-line tool's login.
        const Keychain demoItem = setup.github.keychain;
        QVERIFY(demoItem.service() != Keychain().service());
        QVERIFY(setup.github.toolLocations.isEmpty());
        AppCore core(std::move(setup));

        QCoro::waitFor(core.store().load());
        QCOMPARE(core.store().errorMessage(), std::nullopt);
        QStringList ids;
        for (const Deck &deck : core.store().decks())
            ids << deck.id;
        QCOMPARE(ids, (QStringList{u"solar-system"_s, u"kitchen-chemistry"_s, u"shapes"_s,
                                   u"spanish-greetings"_s}));

        // The demo tutor answers the quiz's question.
        HttpRequest ask;
        ask.method = "POST";
        ask.url = tutor;
        ask.headers = {{"Content-Type", "application/json"}};
        ask.body =
            R"({"question":"What is NaCl?","answer":"Salt","picked":"Sugar","why":"","ask":"Why?","history":[]})";
        const Result<HttpReply> told = awaited(core.http().send(ask));
        QVERIFY(told);
        QCOMPARE(told->status, 200);
        QVERIFY(!QJsonDocument::fromJson(told->body).object().value(u"answer"_s).toString().isEmpty());

        // The sample page to import is served too.
        const Result<HttpReply> page = awaited(core.http().send(get(demo.samplePage())));
        QVERIFY(page);
        QCOMPARE(page->status, 200);

        // With the demo token pasted in the settings, a card saves and shows on reload.
        QVERIFY(awaited(demoItem.saveToken(DemoRepository::token())));
        Result<FetchedDocument> fetched = awaited(core.github().fetch());
        QVERIFY2(fetched, qPrintable(fetched ? QString() : fetched.error().description()));
        const int before = cardsOf(core.store(), u"kitchen-chemistry"_s);
        DeckFile changed = fetched->file;
        changed.decks[1].cards.append(Card{u"What is NaCl?"_s, u"Salt"_s});
        QVERIFY(awaited(core.github().commit(changed, fetched->sha,
                                             u"feat: add card to kitchen-chemistry from desktop"_s)));
        QCoro::waitFor(core.store().load());
        QCOMPARE(cardsOf(core.store(), u"kitchen-chemistry"_s), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestDemoRepository)
#include "tst_demorepository.moc"
