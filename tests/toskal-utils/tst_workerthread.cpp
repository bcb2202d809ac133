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
    void withText(const QString&) { record(); }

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

signals:
    void notASlot();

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

    void callableRunsOnceOnItsOwnThread()
    {
        Receiver receiver;
        LogCapture log;
        std::atomic<QThread*> ranOn{nullptr};
        WorkerThread::doWork(&receiver, [&ranOn]() { ranOn = QThread::currentThread(); });
        QTRY_VERIFY_WITH_TIMEOUT(ranOn.load() != nullptr, 10000);
        QVERIFY(ranOn.load() != QThread::currentThread());
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Thread run")), 1, 10000);
        QCOMPARE(log.count(QStringLiteral("Do work")), 1);
    }

    // A name that compiles but names no usable slot: nothing may start, and
    // the log says which name and class.
    void unresolvedSlotStartsNothing_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("logged");
        QTest::newRow("misspelt")
            << QByteArray(SLOT(withArgumnet(int)))
            << QStringLiteral("No slot \"1withArgumnet(int)\" of Receiver can be called with (int)");
        QTest::newRow("arguments the signal lacks")
            << QByteArray(SLOT(withText(QString)))
            << QStringLiteral("No slot \"1withText(QString)\" of Receiver");
        QTest::newRow("a signal") << QByteArray(SIGNAL(notASlot()))
                                  << QStringLiteral("No slot \"2notASlot()\" of Receiver");
        QTest::newRow("without the SLOT() code")
            << QByteArray("withoutArgument()") << QStringLiteral("No slot \"withoutArgument()\" of Receiver");
    }
    void unresolvedSlotStartsNothing()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QString, logged);

        const QByteArray strict = qgetenv(strictFlag);
        qunsetenv(strictFlag);
        Receiver receiver;
        LogCapture log;
        WorkerThread::doWork(&receiver, slot.constData(), 3);
        // What did start would run: a job with the right name shows the wait is enough.
        WorkerThread::doWork(&receiver, SLOT(withoutArgument()), -1);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.runs.load(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Thread run")), 1, 10000);
        QCOMPARE(log.count(QStringLiteral("Do work")), 1);
        QCOMPARE(receiver.lastArg.load(), 0);
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
        if (!strict.isNull())
            qputenv(strictFlag, strict);
    }

    // Under the suites' flag the same mistake ends the process, so no suite
    // passes over a job that never ran.
    void unresolvedSlotIsFatalWhereStrict()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(strictFlag), QStringLiteral("1"));
        environment.insert(QString::fromLatin1(childFlag), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(output.contains(QStringLiteral("No slot \"1withArgumnet(int)\" of Receiver")),
                 qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("returned")), qPrintable(output));
    }

public:
    static constexpr const char* strictFlag = "TOSKAL_STRICT_SLOT_NAMES";
    static constexpr const char* childFlag = "TST_WORKERTHREAD_MISSPELT_SLOT";
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(TestWorkerThread::childFlag)) {
        Receiver receiver;
        WorkerThread::doWork(&receiver, SLOT(withArgumnet(int)), 1);
        fprintf(stderr, "doWork returned\n");
        return 0;
    }
    TestWorkerThread test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workerthread.moc"
