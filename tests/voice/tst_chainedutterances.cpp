/*
 * Plays two scripted sources through a ChainedUtterances and checks what comes out and what the
 * second source was asked. Each holds one line, so the second request finds the first source at
 * its end and moves on, and the third ends the chain.
 */
#include "ChainedUtterances.h"
#include "ScriptedUtterances.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestChainedUtterances : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The request the first source ends on is answered by the second, with what it expected.
    void firstThenSecond()
    {
        auto first = std::make_unique<ScriptedUtterances>(QStringList{u"quiz me in quillet"_s});
        auto second = std::make_unique<ScriptedUtterances>(QStringList{u"planets"_s});
        // Taken before the move: the pointer is handed over but the object stays where it is, so
        // its recorded requests can still be read.
        ScriptedUtterances &heard = *second;
        ChainedUtterances chain(std::move(first), std::move(second));
        QSignalSpy utterances(&chain, &UtteranceSource::heard);
        QSignalSpy ended(&chain, &UtteranceSource::ended);

        chain.next(UtteranceSource::Expect::Command, {u"quiz me in quillet"_s});
        QVERIFY(utterances.wait());
        chain.next(UtteranceSource::Expect::Command, {u"planets"_s, u"shapes"_s});
        QVERIFY(utterances.wait());
        QCOMPARE(utterances.at(0).at(0).toString(), u"quiz me in quillet"_s);
        QCOMPARE(utterances.at(1).at(0).toString(), u"planets"_s);
        QCOMPARE(heard.requests.size(), 1);
        QCOMPARE(heard.requests.at(0).commandPhrases, (QStringList{u"planets"_s, u"shapes"_s}));

        chain.next(UtteranceSource::Expect::Answer, {});
        QVERIFY(ended.wait());
        // The third request brought no utterance, only the end.
        QCOMPARE(utterances.size(), 2);
        QCOMPARE(heard.requests.size(), 2);
        QCOMPARE(heard.requests.at(1).expect, UtteranceSource::Expect::Answer);
    }
};

QTEST_GUILESS_MAIN(TestChainedUtterances)
#include "tst_chainedutterances.moc"
