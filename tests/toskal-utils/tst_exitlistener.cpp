/*
 * Tests ExitListener against a real second process: the program starts itself with --hold-guard,
 * and that child holds the RunGuard marker until its input closes or it is killed. The test sets
 * GS::instance()->runGuardKey to the same key before it makes a listener, which then polls from
 * its own thread. The signals are counted on the test's thread, so events must be processed before
 * a count means anything.
 */
#include "exitlistener.h"
#include "globalsettings.h"
#include "logcapture.h"
#include "runguard.h"
#include "testwaits.h"
#include "threadactivity.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <iostream>
#include <memory>
#include <string>

namespace
{

// Run as "--hold-guard KEY", this program plays the guarded application: it
// takes the single-instance marker, says so, and keeps it until its standard
// input closes.
int holdGuard(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RunGuard guard(QString::fromUtf8(argv[2]));
    if (!guard.tryToRun())
        return 2;
    // std::endl also flushes; into a pipe the word would otherwise stay in the buffer while the
    // parent waits for it.
    std::cout << "holding" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

} // namespace

class TestExitListener : public QObject
{
    Q_OBJECT

private:
    // Counted on this thread; the watcher signals from its own.
    int exited = 0;

    // Returns once the child reports that it holds the marker, so a listener made afterwards
    // cannot look too early. Null means it did not get that far. Deleting the QProcess kills a
    // child that still runs.
    std::unique_ptr<QProcess> startGuardedApplication(const QString& key)
    {
        auto app = std::make_unique<QProcess>();
        app->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-guard"), key});
        if (!app->waitForStarted(30000))
            return nullptr;
        QElapsedTimer timer;
        timer.start();
        while (!app->canReadLine() && timer.elapsed() < 30000)
            app->waitForReadyRead(1000);
        if (app->readLine().trimmed() != "holding")
            return nullptr;
        return app;
    }

private slots:
    void signalsOnceWhenTheGuardedApplicationEnds_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("ends in order") << "exit";
        QTest::newRow("killed") << "kill";
    }

    void signalsOnceWhenTheGuardedApplicationEnds()
    {
        QFETCH(QString, ending);
        const QString key = QStringLiteral("exit-watch-") + ending;
        GS::instance()->runGuardKey = key;
        std::unique_ptr<QProcess> app = startGuardedApplication(key);
        QVERIFY(app);

        LogCapture log;
        // What the watcher does at its looks is tested here, not their
        // period of 1 s.
        TestWaits::setForTests("exit-watch", 50);
        auto defaultPeriod = qScopeGuard([] { TestWaits::setForTests("exit-watch", 0); });
        // Taken before the listener exists, so that its thread can be told from those already
        // there.
        const QList<int> threadsBefore = ThreadActivity::threadsNamed("QThread");
        ExitListener listener;
        exited = 0;
        // With this as context the lambda is queued to the test's thread, so the counter needs no
        // lock.
        connect(&listener, &ExitListener::hasExited, this, [this] { ++exited; });
        QVERIFY(listener.isAnotherRunning());
        // Its polling thread, the one that came with it.
        const int loopThread = ThreadActivity::startedThread(threadsBefore);
        QVERIFY(loopThread != 0);
        // While it runs, the watcher keeps quiet, look after look.
        const qint64 wakeUps = ThreadActivity::wakeUps(loopThread);
        QTRY_VERIFY_WITH_TIMEOUT(ThreadActivity::wakeUps(loopThread) >= wakeUps + 5, 15000);
        // Delivers a signal that may already be queued; without this the count of 0 would prove
        // little.
        QCoreApplication::processEvents();
        QCOMPARE(exited, 0);

        // Closing the input lets holdGuard() return and destroy its guard; a kill runs no
        // destructors.
        if (ending == QLatin1String("exit"))
            app->closeWriteChannel();
        else
            app->kill();
        QVERIFY(app->waitForFinished(30000));
        QTRY_COMPARE_WITH_TIMEOUT(exited, 1, 15000);
        QCOMPARE(log.count(QStringLiteral("Detected app is not running anymore")), 1);
        QVERIFY(!listener.isAnotherRunning());

        // It has stopped for good: its thread has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!ThreadActivity::threadsNamed("QThread").contains(loopThread), 15000);
        QCoreApplication::processEvents();
        QCOMPARE(exited, 1);
        QCOMPARE(log.count(QStringLiteral("Detected app is not running anymore")), 1);
    }

    void signalsAfterFirstLookWhenNothingRuns()
    {
        GS::instance()->runGuardKey = QStringLiteral("exit-watch-nothing");
        QElapsedTimer timer;
        timer.start();
        ExitListener listener;
        exited = 0;
        connect(&listener, &ExitListener::hasExited, this, [this] { ++exited; });
        QTRY_COMPARE_WITH_TIMEOUT(exited, 1, 15000);
        // Needs the normal period of 1 s, which the scope guard in the test before restores.
        QVERIFY(timer.elapsed() >= 900);
    }

    void instanceIsMadeOnce()
    {
        QObject parent;
        ExitListener* listener = ExitListener::instance(&parent);
        QCOMPARE(ExitListener::instance(), listener);
        QCOMPARE(listener->parent(), &parent);
    }
};

// Written by hand because the child's role must be chosen before a test or a QCoreApplication
// exists.
int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--hold-guard")
        return holdGuard(argc, argv);
    QCoreApplication app(argc, argv);
    TestExitListener test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exitlistener.moc"
