#include "logcapture.h"
#include "workerthread.h"

#include <QtTest>

#include <atomic>

// Receives the jobs; records where and with what each one ran, and watches
// the thread and worker objects of every job until they are destroyed.
class Receiver : public QObject
{
    Q_OBJECT

public:
    std::atomic<int> runs{0};
    std::atomic<int> lastArg{0};
    QThread* runThread = nullptr;
    std::atomic<int> aliveThreads{0};
    std::atomic<int> aliveWorkers{0};

    // Jobs that wait for each other: each one arrives and then waits for the
    // other, which only works when both run at the same time (and when doWork
    // returns before its job has ended).
    QSemaphore arrived;
    std::atomic<int> metPartner{0};

public slots:
    void withArgument(int arg)
    {
        lastArg = arg;
        record();
    }

    void withoutArgument() { record(); }

    void meetPartner()
    {
        arrived.release();
        if (arrived.tryAcquire(2, 30000)) {
            arrived.release(2);
            ++metPartner;
        }
        // Two of these run at once: only thread-safe bookkeeping here.
        watch(QThread::currentThread(), aliveThreads);
        ++runs;
    }

private:
    void record()
    {
        runThread = QThread::currentThread();
        // The worker emitted the signal that runs this slot.
        watch(sender(), aliveWorkers);
        watch(QThread::currentThread(), aliveThreads);
        ++runs;
    }

    void watch(QObject* object, std::atomic<int>& alive)
    {
        if (!object)
            return;
        ++alive;
        connect(object, &QObject::destroyed, [&alive]() { --alive; });
    }
};

class TestWorkerThread : public QObject
{
    Q_OBJECT

private slots:
    void runsOnceOnItsOwnThread_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("seenArg");
        QTest::newRow("with argument") << QByteArray(SLOT(withArgument(int))) << 7 << 7;
        QTest::newRow("negative argument") << QByteArray(SLOT(withArgument(int))) << -1 << -1;
        QTest::newRow("without argument") << QByteArray(SLOT(withoutArgument())) << -1 << 0;
    }
    void runsOnceOnItsOwnThread()
    {
        QFETCH(QByteArray, slot);
        QFETCH(int, arg);
        QFETCH(int, seenArg);

        Receiver receiver;
        LogCapture log;
        WorkerThread::doWork(&receiver, slot.constData(), arg);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.runs.load(), 1, 10000);
        QCOMPARE(receiver.lastArg.load(), seenArg);
        QVERIFY(receiver.runThread != QThread::currentThread());
        QCOMPARE(receiver.thread(), QThread::currentThread()); // the receiver stays where it was

        // Both the worker and the thread object are gone once the event loop ran.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.aliveWorkers.load(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.aliveThreads.load(), 0, 10000);
        QCOMPARE(receiver.runs.load(), 1);
        QCOMPARE(log.count(QStringLiteral("Do work")), 1);
        QCOMPARE(log.count(QStringLiteral("Thread run")), 1);
        QVERIFY(log.indexOf(QStringLiteral("Do work")) < log.indexOf(QStringLiteral("Thread run")));
    }

    void twoJobsRunConcurrently()
    {
        Receiver receiver;
        LogCapture log;
        WorkerThread::doWork(&receiver, SLOT(meetPartner()), -1);
        WorkerThread::doWork(&receiver, SLOT(meetPartner()), -1);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.runs.load(), 2, 40000);
        QCOMPARE(receiver.metPartner.load(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.aliveWorkers.load(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.aliveThreads.load(), 0, 10000);
        QCOMPARE(log.count(QStringLiteral("Do work")), 2);
        QCOMPARE(log.count(QStringLiteral("Thread run")), 2);
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_workerthread.moc"
