/*
 * Checks that a wake resumes a waiting coroutine later, from the event loop, and that it serves
 * only a wait already under way. A helper coroutine counts its resumptions, and the tests read
 * that count between wakes and rounds of events.
 */
#include "Wakeup.h"

#include <QCoro/QCoroTask>
#include <QTest>

namespace {

// Waits `times` times, counting each resumption.
QCoro::Task<> waitTimes(Wakeup &wakeup, int times, int &resumed)
{
    for (int i = 0; i < times; ++i) {
        co_await wakeup.wait();
        ++resumed;
    }
}

} // namespace

class TestWakeup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resumesFromTheEventLoopOncePerWait()
    {
        Wakeup wakeup;
        int resumed = 0;
        // The coroutine runs at once up to its first wait, so the wakes below find it waiting.
        const QCoro::Task<> waiter = waitTimes(wakeup, 2, resumed);
        wakeup.wake();
        wakeup.wake();
        QCOMPARE(resumed, 0); // never from inside wake()
        QCoreApplication::processEvents();
        QCOMPARE(resumed, 1);
        // The second wake does not carry over to the next wait.
        QCoreApplication::processEvents();
        QCOMPARE(resumed, 1);
        wakeup.wake();
        QTRY_COMPARE(resumed, 2);
        QVERIFY(waiter.isReady());
    }

    void aWakeWhileNoneWaitsIsDropped()
    {
        Wakeup wakeup;
        int resumed = 0;
        wakeup.wake();
        // The wait begins after the wake and must not be ended by it.
        const QCoro::Task<> waiter = waitTimes(wakeup, 1, resumed);
        QCoreApplication::processEvents();
        QCOMPARE(resumed, 0);
        wakeup.wake();
        QTRY_COMPARE(resumed, 1);
    }
};

QTEST_GUILESS_MAIN(TestWakeup)
#include "tst_wakeup.moc"
