/*
 * Publishes two deck lists in turn through a real DeckStore and a local repository server, and
 * counts the row signals that the second one causes in a DeckListModel. The lists are short specs
 * that decksOf() expands, both for the served file and for the expected rows. The model has to
 * reach the new list by removals, insertions, moves and data changes, without a reset. A second
 * table checks the wording of caption().
 */
#include "DeckDocument.h"
#include "DeckListModel.h"
#include "DeckStore.h"
#include "Http.h"
#include "Preferences.h"
#include "RepositoryServer.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "a b c": decks of those ids; "a:2" gives deck a two cards.
QList<Deck> decksOf(const QString &spec)
{
    QList<Deck> decks;
    // Skipping empty parts makes an empty spec mean no decks, which the "first decks" and
    // "emptied" rows use.
    for (const QString &entry : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        Deck deck{parts[0], parts[0].toUpper(), {}};
        // Without a number a deck gets one card: "a:2 b" gives deck a the cards Q0 and Q1, and
        // deck b just Q0.
        for (int i = 0; i < parts.value(1, u"1"_s).toInt(); ++i) {
            Card card;
            card.front = u"Q%1"_s.arg(i);
            card.back = u"A"_s;
            deck.cards.append(card);
        }
        decks.append(deck);
    }
    return decks;
}

QStringList rowIds(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(DeckListModel::DeckIdRole).toString());
    return ids;
}

} // namespace

// A new deck list from the store is applied to the rows in place, so views keep their items.
class TestDeckListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Serves the folder that publish() writes to; all data rows share this server.
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
        QVERIFY(m_server->listen().ok());
    }

    void followsTheStoreInPlace_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // These four columns count signals, not rows: a run of neighbouring rows handled together
        // counts once.
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");

        QTest::newRow("same list") << u"a b c"_s << u"a b c"_s << 0 << 0 << 0 << 0;
        QTest::newRow("one deck gains a card") << u"a b c"_s << u"a b:2 c"_s << 0 << 0 << 0 << 1;
        QTest::newRow("middle deck removed") << u"a b c d"_s << u"a c d"_s << 1 << 0 << 0 << 0;
        // b and c go as one run and e as another, hence 2 signals for 3 decks.
        QTest::newRow("two runs removed") << u"a b c d e"_s << u"a d"_s << 2 << 0 << 0 << 0;
        QTest::newRow("inserted at front and end") << u"b c"_s << u"a b c d"_s << 0 << 2 << 0 << 0;
        QTest::newRow("a run inserted at once") << u"a d"_s << u"a b c d e f"_s << 0 << 2 << 0 << 0;
        QTest::newRow("first decks") << QString() << u"a b c"_s << 0 << 1 << 0 << 0;
        // Moving c up takes one move; moving a and b down one at a time would take two.
        QTest::newRow("last moved to the front") << u"a b c"_s << u"c a b"_s << 0 << 0 << 1 << 0;
        // No id is kept, so one run of two rows goes and one run of three comes.
        QTest::newRow("everything replaced") << u"a b"_s << u"x y z"_s << 1 << 1 << 0 << 0;
        // The second a pairs with a:3. It and b change places, which is one move, and its cards go
        // from 1 to 3, which is one change.
        QTest::newRow("duplicate ids") << u"a a b"_s << u"a b a:3"_s << 0 << 0 << 1 << 1;
        QTest::newRow("emptied") << u"a b"_s << QString() << 1 << 0 << 0 << 0;
    }
    void followsTheStoreInPlace()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(int, moved);
        QFETCH(int, changed);

        QTemporaryDir preferencesFolder;
        Preferences preferences(preferencesFolder.path());
        DeckStore store(preferences, m_http, m_server->decksUrl());
        // The first list is loaded before the model gets the store and before the spies exist, so
        // filling the model is not counted.
        publish(store, before);
        DeckListModel model;
        // Checks the model's consistency as its signals arrive and reports a violation as a test
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setStore(&store);
        QCOMPARE(rowIds(model), idsOf(decksOf(before)));
        // With an empty first list this asks for row -1 and gets an invalid index. The check below
        // then skips it, as it does when the deck's row was removed. For "a b c" to "c a b" the
        // index must still read c after its row went from 2 to 0.
        const QPersistentModelIndex last = model.index(model.rowCount() - 1, 0);
        const QString lastId = last.data(DeckListModel::DeckIdRole).toString();

        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        publish(store, after);

        QCOMPARE(rowIds(model), idsOf(decksOf(after)));
        QCOMPARE(removals.size(), removed);
        QCOMPARE(insertions.size(), inserted);
        QCOMPARE(moves.size(), moved);
        QCOMPARE(changes.size(), changed);
        QCOMPARE(resets.size(), 0);
        // An index on a deck that stays follows it to its new row.
        if (last.isValid())
            QCOMPARE(last.data(DeckListModel::DeckIdRole).toString(), lastId);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.index(row, 0).data(DeckListModel::CardCountRole).toInt(),
                     decksOf(after)[row].cards.size());
    }

    void captionCountsInWords_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("mastered");
        QTest::addColumn<QString>("caption");
        // Just a count of 1 takes the singular; 0 reads "cards".
        QTest::newRow("none") << 0 << 0 << u"0 cards · 0 mastered"_s;
        QTest::newRow("one") << 1 << 0 << u"1 card · 0 mastered"_s;
        QTest::newRow("one mastered") << 1 << 1 << u"1 card · 1 mastered"_s;
        QTest::newRow("many") << 12 << 3 << u"12 cards · 3 mastered"_s;
    }
    void captionCountsInWords()
    {
        QFETCH(int, cards);
        QFETCH(int, mastered);
        QFETCH(QString, caption);
        QCOMPARE(DeckListModel::caption(cards, mastered), caption);
    }

private:
    static QStringList idsOf(const QList<Deck> &decks)
    {
        QStringList ids;
        for (const Deck &deck : decks)
            ids.append(deck.id);
        return ids;
    }

    void publish(DeckStore &store, const QString &spec)
    {
        QFile file(m_folder.filePath(u"decks.json"_s));
        // WriteOnly empties the file first, so nothing of the previous list is left behind.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(DeckDocument::write(DeckFile{decksOf(spec)}));
        // Closing flushes the text to disk before the store asks the server for it.
        file.close();
        // Awaited, so the caller can compare rows and signal counts straight afterwards.
        QCoro::waitFor(store.load());
        QVERIFY2(store.errorMessage() == std::nullopt, qPrintable(store.errorMessageText()));
    }

    // Declared before the server, so the folder outlives it.
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    // Must stay above m_http, which is initialised with it.
    QNetworkAccessManager m_network;
    Http m_http{m_network};
};

QTEST_GUILESS_MAIN(TestDeckListModel)
#include "tst_decklistmodel.moc"
