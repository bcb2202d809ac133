#include "childprocesses.h"
#include "logcapture.h"
#include "sdkhelper.h"
#include "statuslistener.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

// An engine that dies the moment it starts, over and over: the supervisor
// restarts it exactly six times, then reports -12 and leaves it down. Each
// round plays one start of the application, so the engine crashes about a
// hundred times in all; no engine process, zombie or polling thread is left.
class TestEngineCrashLoop : public QObject
{
    Q_OBJECT

private:
    static int threadCount()
    {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        // The stand-in engine reads its script from the environment.
        qputenv("TOSKAL_SIM_SCENARIO", "crash");
        StatusListener::instance();
    }

    void crashLoopEndsAfterSixRestarts()
    {
        const int rounds = 15;
        LogCapture log;
        // The status listener's own polling thread is the only one that stays.
        const int threadsBefore = threadCount();
        for (int round = 0; round < rounds; ++round) {
            log.clear();
            SdkHelper* supervisor = SdkHelper::instance(nullptr);
            QSignalSpy problems(supervisor, SIGNAL(statusChanged(int)));
            supervisor->startToskal();
            QVERIFY2(problems.wait(60000), qPrintable(log.lines().join(QLatin1Char('\n'))));
            QCOMPARE(problems.count(), 1);
            QCOMPARE(problems.first().first().toInt(), -12);

            // Seven engines: the first start and six restarts; the seventh end
            // is the one that gives up.
            QCOMPARE(log.count(QStringLiteral("starting")), 7);
            QCOMPARE(log.count(QStringLiteral("Toskal exited, code =")), 6);
            QCOMPARE(log.count(QStringLiteral("status =  1")), 6);
            QTRY_VERIFY2_WITH_TIMEOUT(childProcesses().isEmpty(), qPrintable(describeChildProcesses()),
                                      20000);
            QCOMPARE(StatusListener::instance()->currentStatus(), -10);
            delete supervisor;
        }
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, 20000);
        QVERIFY(childProcesses().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngineCrashLoop)
#include "tst_enginecrashloop.moc"
