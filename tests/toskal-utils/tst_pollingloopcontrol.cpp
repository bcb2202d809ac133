#include "pollingloopcontrol.h"

#include <QThread>
#include <QtTest>

#include <atomic>

// A loop as the watchers run it: asleep for far longer than any test lasts,
// so only a stop can wake it, then a little work before it returns.
class SleepyLoop : public QObject
{
    Q_OBJECT
public:
    explicit SleepyLoop(PollingLoopControl& control)
        : control(control)
    {
    }

    std::atomic<int> asleep{0};
    std::atomic<int> sawStop{0};
    std::atomic<int> done{0};

public slots:
    void run()
    {
        PollingLoopScope scope(control);
        ++asleep;
        control.sleep(24 * 3600 * 1000);
        if (control.stopRequested())
            ++sawStop;
        // Still using the owner's memory after the wake-up.
        QThread::msleep(100);
        ++done;
    }

private:
    PollingLoopControl& control;
};

class TestPollingLoopControl : public QObject
{
    Q_OBJECT

private slots:
    // The stop wakes every loop and returns only once all have returned,
    // also when it comes before a loop's thread has begun.
    void stopWakesAndWaitsForEveryLoop_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<bool>("waitUntilAsleep");

        QTest::newRow("one loop asleep") << 1 << true;
        QTest::newRow("three loops asleep") << 3 << true;
        QTest::newRow("three loops not yet begun") << 3 << false;
    }

    void stopWakesAndWaitsForEveryLoop()
    {
        QFETCH(int, loops);
        QFETCH(bool, waitUntilAsleep);
        PollingLoopControl control;
        SleepyLoop loop(control);
        for (int i = 0; i < loops; ++i)
            control.start(&loop, SLOT(run()), -1);
        if (waitUntilAsleep)
            QTRY_COMPARE_WITH_TIMEOUT(loop.asleep.load(), loops, 30000);

        control.stopAndWait();
        QCOMPARE(loop.done.load(), loops);
        QCOMPARE(loop.sawStop.load(), loops);
    }

    // After a stop the control serves a fresh loop, which sleeps until the
    // next stop: what a restart of the owner's polling needs.
    void servesNewLoopsAfterAStop()
    {
        PollingLoopControl control;
        SleepyLoop loop(control);
        control.start(&loop, SLOT(run()), -1);
        control.stopAndWait();
        QVERIFY(!control.stopRequested());

        control.start(&loop, SLOT(run()), -1);
        QTRY_COMPARE_WITH_TIMEOUT(loop.asleep.load(), 2, 30000);
        QCOMPARE(loop.done.load(), 1);
        QCOMPARE(control.runningLoops(), 1);
        control.stopAndWait();
        QCOMPARE(control.runningLoops(), 0);
        QCOMPARE(loop.done.load(), 2);
        QCOMPARE(loop.sawStop.load(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPollingLoopControl)
#include "tst_pollingloopcontrol.moc"
