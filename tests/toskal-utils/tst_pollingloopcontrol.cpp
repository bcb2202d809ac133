#include "pollingloopcontrol.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// An fd that reads as readable once something was written to it.
class Readable
{
public:
    Readable()
        : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~Readable() { ::close(fd); }
    Readable(const Readable&) = delete;
    Readable& operator=(const Readable&) = delete;

    void make()
    {
        const std::uint64_t one = 1;
        QCOMPARE(::write(fd, &one, sizeof one), ssize_t(sizeof one));
    }

    const int fd;
};

// A loop stuck where no stop reaches it (a system call that does not come
// back), until the test lets it go.
class StuckLoop : public QObject
{
    Q_OBJECT
public:
    explicit StuckLoop(PollingLoopControl& control)
        : control(control)
    {
    }

    std::atomic<bool> release{false};
    std::atomic<int> started{0};

public slots:
    void run()
    {
        PollingLoopScope scope(control);
        ++started;
        while (!release)
            QThread::msleep(10);
    }

private:
    PollingLoopControl& control;
};

// A loop as the watchers run it: asleep for far longer than any test lasts,
// so only a stop can wake it, then a little work before it returns. With an
// fd it sleeps until that is readable, on one that never is.
class SleepyLoop : public QObject
{
    Q_OBJECT
public:
    explicit SleepyLoop(PollingLoopControl& control, int fd = -1)
        : control(control)
        , fd(fd)
    {
    }

    std::atomic<int> asleep{0};
    std::atomic<int> sawStop{0};
    std::atomic<int> done{0};
    std::atomic<int> sawFd{0};

public slots:
    void run()
    {
        PollingLoopScope scope(control);
        ++asleep;
        if (fd < 0)
            control.sleep(24 * 3600 * 1000);
        else if (control.sleepUntilReadable(24 * 3600 * 1000, fd))
            ++sawFd;
        if (control.stopRequested())
            ++sawStop;
        // Still using the owner's memory after the wake-up.
        QThread::msleep(100);
        ++done;
    }

private:
    PollingLoopControl& control;
    int fd;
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
        QTest::addColumn<bool>("onAnFd");

        QTest::newRow("one loop asleep") << 1 << true << false;
        QTest::newRow("three loops asleep") << 3 << true << false;
        QTest::newRow("three loops not yet begun") << 3 << false << false;
        QTest::newRow("one loop asleep on an fd") << 1 << true << true;
        QTest::newRow("three loops asleep on an fd") << 3 << true << true;
        QTest::newRow("three loops not yet begun, on an fd") << 3 << false << true;
    }

    void stopWakesAndWaitsForEveryLoop()
    {
        QFETCH(int, loops);
        QFETCH(bool, waitUntilAsleep);
        QFETCH(bool, onAnFd);
        PollingLoopControl control;
        Readable never;
        SleepyLoop loop(control, onAnFd ? never.fd : -1);
        for (int i = 0; i < loops; ++i)
            control.start(&loop, [&loop]() { loop.run(); });
        if (waitUntilAsleep)
            QTRY_COMPARE_WITH_TIMEOUT(loop.asleep.load(), loops, 30000);

        control.stopAndWait();
        QCOMPARE(loop.done.load(), loops);
        QCOMPARE(loop.sawStop.load(), loops);
        QCOMPARE(loop.sawFd.load(), 0);
    }

    // Readable before or during the sleep ends it with true; time up gives
    // false.
    void sleepUntilReadable()
    {
        PollingLoopControl control;
        Readable fd;
        QVERIFY(!control.sleepUntilReadable(0, fd.fd));
        QVERIFY(!control.sleepUntilReadable(1, fd.fd));
        fd.make();
        QVERIFY(control.sleepUntilReadable(24 * 3600 * 1000, fd.fd));

        SleepyLoop loop(control, fd.fd);
        control.start(&loop, [&loop]() { loop.run(); });
        QTRY_COMPARE_WITH_TIMEOUT(loop.done.load(), 1, 30000);
        QCOMPARE(loop.sawFd.load(), 1);
        control.stopAndWait();
    }

    // After a stop the control serves a fresh loop, which sleeps until the
    // next stop: what a restart of the owner's polling needs.
    void servesNewLoopsAfterAStop()
    {
        PollingLoopControl control;
        Readable fd;
        SleepyLoop onFd(control, fd.fd);
        control.start(&onFd, [&onFd]() { onFd.run(); });
        QTRY_COMPARE_WITH_TIMEOUT(onFd.asleep.load(), 1, 30000);
        control.stopAndWait();
        QVERIFY(!control.stopRequested());
        // The stop no longer wakes anybody.
        fd.make();
        QVERIFY(control.sleepUntilReadable(24 * 3600 * 1000, fd.fd));

        SleepyLoop loop(control);
        control.start(&loop, [&loop]() { loop.run(); });
        control.stopAndWait();
        QVERIFY(!control.stopRequested());

        control.start(&loop, [&loop]() { loop.run(); });
        QTRY_COMPARE_WITH_TIMEOUT(loop.asleep.load(), 2, 30000);
        QCOMPARE(loop.done.load(), 1);
        QCOMPARE(control.runningLoops(), 1);
        control.stopAndWait();
        QCOMPARE(control.runningLoops(), 0);
        QCOMPARE(loop.done.load(), 2);
        QCOMPARE(loop.sawStop.load(), 2);
    }

    // The bounded stop gives up on a stuck loop, says so, and keeps it
    // counted; new loops may start meanwhile, and once the stuck one returns
    // a stop waits for nothing more.
    void boundedStopGivesUpOnAStuckLoop()
    {
        PollingLoopControl control;
        StuckLoop stuck(control);
        control.start(&stuck, [&stuck]() { stuck.run(); });
        QTRY_COMPARE_WITH_TIMEOUT(stuck.started.load(), 1, 30000);
        QVERIFY(!control.stopAndWait(100));
        QCOMPARE(control.runningLoops(), 1);
        QVERIFY(!control.stopRequested());

        SleepyLoop next(control);
        control.start(&next, [&next]() { next.run(); });
        QTRY_COMPARE_WITH_TIMEOUT(next.asleep.load(), 1, 30000);
        stuck.release = true;
        QVERIFY(control.stopAndWait(30000));
        QCOMPARE(next.done.load(), 1);
        QCOMPARE(control.runningLoops(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPollingLoopControl)
#include "tst_pollingloopcontrol.moc"
