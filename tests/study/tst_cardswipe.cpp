/*
 * Checks the arithmetic of a swipe without a window: how far the card follows a pointer, what a
 * release decides, and how far along a swipe is. The follow rows pass in the card's current
 * offset, because the rules for starting a drag differ from those for continuing one. The release
 * rows go through predictedEnd first, so distance and speed are judged together.
 */
#include "CardSwipe.h"

#include <QTest>

using Outcome = CardSwipe::Outcome;

Q_DECLARE_METATYPE(Outcome)

// The swipe's rules, as a user's drags meet them.
class TestCardSwipe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void follow_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<QSizeF>("current");
        QTest::addColumn<QSizeF>("offset");
        // Across counts in full and down at a quarter: 20 / 4 = 5.
        QTest::newRow("sideways") << QPointF(200, 300) << QPointF(60, 20) << QSizeF(0, 0) << QSizeF(60, 5);
        QTest::newRow("shorter than 14")
            << QPointF(200, 300) << QPointF(10, 9) << QSizeF(0, 0) << QSizeF(0, 0);
        QTest::newRow("from the edge's dead zone")
            << QPointF(24, 300) << QPointF(80, 0) << QSizeF(0, 0) << QSizeF(0, 0);
        QTest::newRow("just past the dead zone")
            << QPointF(25, 300) << QPointF(80, 0) << QSizeF(0, 0) << QSizeF(80, 0);
        QTest::newRow("mostly vertical, at rest")
            << QPointF(200, 300) << QPointF(40, 50) << QSizeF(0, 0) << QSizeF(0, 0);
        // 80 down against 10 across would be refused at rest; the non-zero current offset lets it
        // through, and 80 / 4 = 20.
        QTest::newRow("vertical once moving")
            << QPointF(200, 300) << QPointF(10, 80) << QSizeF(30, 2) << QSizeF(10, 20);
        // The minimum distance only starts a drag: a card swung back past its start keeps following.
        QTest::newRow("back near the start once moving")
            << QPointF(200, 300) << QPointF(-3, 4) << QSizeF(18, -1) << QSizeF(-3, 1);
    }
    void follow()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, translation);
        QFETCH(QSizeF, current);
        QFETCH(QSizeF, offset);
        QCOMPARE(CardSwipe::follow(start, translation, current), offset);
    }

    void release_data()
    {
        QTest::addColumn<qreal>("tx");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("110 exactly springs back") << 110.0 << 0.0 << Outcome::SpringBack;
        QTest::newRow("111 is got") << 111.0 << 0.0 << Outcome::Got;
        QTest::newRow("-111 is missed") << -111.0 << 0.0 << Outcome::Missed;
        QTest::newRow("short fast flick right") << 30.0 << 1200.0 << Outcome::Got;
        QTest::newRow("short fast flick left") << -30.0 << -1200.0 << Outcome::Missed;
        QTest::newRow("slow short drag") << 30.0 << 300.0 << Outcome::SpringBack;
        // A drag already past 110 stands by itself: the fast flick to the left does not cancel it.
        QTest::newRow("flick back against the drag") << 120.0 << -2000.0 << Outcome::Got;
    }
    void release()
    {
        QFETCH(qreal, tx);
        QFETCH(qreal, velocity);
        QFETCH(Outcome, outcome);
        QCOMPARE(CardSwipe::release(QSizeF(tx, 0), CardSwipe::predictedEnd(tx, velocity)), outcome);
    }

    void nothingMovedDecidesNothing()
    {
        // With no offset the predicted end of 400 is not enough to grade a card that never moved.
        QCOMPARE(CardSwipe::release(QSizeF(0, 0), 400), Outcome::Ignored);
        // Progress is the distance across divided by 110, so 55 gives 0.5; it ignores direction
        // and stops at 1.
        QCOMPARE(CardSwipe::progress(QSizeF(55, 0)), 0.5);
        QCOMPARE(CardSwipe::progress(QSizeF(-400, 0)), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestCardSwipe)
#include "tst_cardswipe.moc"
