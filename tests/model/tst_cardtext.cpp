/*
 * Checks the two compact text types of the card model against plain Qt strings. CardText has to
 * give back exactly the text it took, whether it was made alone from a QString or in a pool from
 * UTF-8, and stay readable after the pool is gone. WhyNotMap has to find explanations by letter as
 * a QMap would, and tell a missing letter from an empty explanation.
 */
#include "CardText.h"
#include "WhyNotMap.h"

#include <QTest>
#include <vector>

using namespace Qt::StringLiterals;

using Letters = QMap<QString, QString>;

class CardTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << u"What is the capital of France?"_s;
        QTest::newRow("accents, Greek, CJK, a combining mark, an emoji")
            << u"caf\u00e9 \u03b4\u03ad\u03bb\u03c4\u03b1 \u7d30\u80de\u819c e\u0301tude \U0001F9EC"_s;
        QTest::newRow("a leading U+FEFF is a character") << u"\uFEFFzero width"_s;
        QTest::newRow("empty") << QString();
    }

    void keepsTheText()
    {
        QFETCH(QString, text);
        const CardText kept(text);
        QCOMPARE(kept.toString(), text);
        QVERIFY(kept == text);
        QCOMPARE(kept.isEmpty(), text.isEmpty());
        QCOMPARE(QByteArray(kept.utf8().data(), qsizetype(kept.utf8().size())), text.toUtf8());
        QVERIFY(!(kept == text + u'!'));
        // A text already in the key has to stay in front: appendTo() adds and doesn't replace.
        QString key = u"deck|"_s;
        kept.appendTo(key);
        QCOMPARE(key, u"deck|"_s + text);
    }

    // Texts of one pool span several chunks; each chunk lives as long as its last text, whatever
    // the order they go in (the sanitiser build catches a chunk freed early or never).
    void pooledTextsOutliveThePool()
    {
        std::vector<CardText> kept;
        {
            // Declared before the pool and so destroyed after it, which lets the last ten texts
            // outlive the pool.
            std::vector<CardText> all;
            CardText::Pool pool(50'000);
            // Lengths run from 500 to 899 bytes, 279,800 in all against the 50,000 given to the
            // pool. Length and letter both follow from i, so a mixed-up text shows.
            for (int i = 0; i < 400; ++i)
                all.push_back(pool.add(std::string(500 + i, char('a' + i % 26))));
            QVERIFY(pool.add({}).isEmpty());
            for (std::size_t i = 0; i < all.size(); i += 7)
                kept.push_back(all[i]);
            // Most go before the pool does, the rest after it.
            all.resize(10);
        }
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const int i = int(k * 7);
            QCOMPARE(kept[k].utf8(), std::string(500 + i, char('a' + i % 26)));
        }
        // Removes 17 texts, so kept[3] is now the former kept[20], made with i = 140 and 640 bytes
        // long.
        kept.erase(kept.begin() + 3, kept.begin() + 20);
        QCOMPARE(kept[3].utf8().size(), std::size_t(500 + 20 * 7));
    }

    void equalTextsHashAlike()
    {
        CardText::Pool pool(100);
        const CardText pooled = pool.add("Mars");
        const CardText own(u"Mars"_s);
        QVERIFY(pooled == own);
        // Equal texts need equal hashes under one seed, or a hash table would miss a text stored
        // in the other form.
        QCOMPARE(qHash(pooled, 7), qHash(own, 7));
        QVERIFY(!(pooled == CardText(u"Marsh"_s)));
    }

    void whyNotLooksLettersUp_data()
    {
        QTest::addColumn<Letters>("map");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("explanation");
        const QMap<QString, QString> map{{u"A"_s, u"too small"_s}, {u"C"_s, QString()}};
        QTest::newRow("a letter") << map << u"A"_s << u"too small"_s;
        // The map holds a null string for C, yet an empty one that isn't null comes back: null is
        // left for letters that aren't there.
        QTest::newRow("an empty explanation is there") << map << u"C"_s << u""_s;
        QTest::newRow("a letter without one") << map << u"B"_s << QString();
        // UTF-16 puts a surrogate pair before U+FFFD, UTF-8 after it.
        const QMap<QString, QString> unusual{{u"\uFFFD"_s, u"replacement"_s}, {u"\U0001F600"_s, u"smile"_s}};
        // U+1F600 starts with D83D in UTF-16, below FFFD, but with F0 in UTF-8, above EF. A search
        // in one order over entries sorted in the other could miss a letter.
        QTest::newRow("letters sorted otherwise by UTF-16") << unusual << u"\U0001F600"_s << u"smile"_s;
        QTest::newRow("letters sorted otherwise by UTF-16, the other")
            << unusual << u"\uFFFD"_s << u"replacement"_s;
    }

    void whyNotLooksLettersUp()
    {
        // Letters stands in for the QMap type, whose comma would split the macro's arguments.
        QFETCH(Letters, map);
        QFETCH(QString, letter);
        QFETCH(QString, explanation);
        const QString found = WhyNotMap(map).value(letter);
        QCOMPARE(found, explanation);
        // QCOMPARE takes a null and an empty QString as equal, so the difference needs its own
        // check.
        QCOMPARE(found.isNull(), explanation.isNull());
    }

    void whyNotKeepsTheFirstOfARepeatedLetter()
    {
        const WhyNotMap map =
            WhyNotMap::fromEntries({{u"B"_s, u"first B"_s}, {u"A"_s, u"only A"_s}, {u"B"_s, u"second B"_s}});
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value(u"B"_s), u"first B"_s);
        // The entries came as B, A, B, so equality can't depend on the order they were given in.
        QVERIFY(map == WhyNotMap(QMap<QString, QString>{{u"A"_s, u"only A"_s}, {u"B"_s, u"first B"_s}}));
    }
};

QTEST_GUILESS_MAIN(CardTextTest)
#include "tst_cardtext.moc"
