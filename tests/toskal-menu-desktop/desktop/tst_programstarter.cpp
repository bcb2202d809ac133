#include "modeprogramstandins.h"
#include "processtable.h"
#include "programstarter.h"
#include "spawn.h"
#include "zombiechildren.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

// The processor-mode programs as the starter runs them: found by bare name on
// the search path, each one started after the one asked for before it.
class TestProgramStarter : public QObject
{
    Q_OBJECT

    ModeProgramStandIns standIns;

private slots:
    void initTestCase() { QVERIFY(standIns.isReady()); }

    // While another thread reads and writes the environment all the time
    // (the toolkit does so on every thread), every program asked for starts,
    // and waiting for the starts returns. A program search in the
    // forked copy of the process could catch the environment lock taken and
    // wait for it forever.
    void startsInOrderWhileTheEnvironmentIsBusy()
    {
        // The variable exists before the noise begins, so the noise only
        // replaces its value. Adding a variable makes the C library move the
        // environment's array and free the old one; a start that had just
        // handed the old array to the new program would then fail with "Bad
        // address". Nothing of Toskal adds variables once its threads run.
        qputenv("TOSKAL_TEST_NOISE", "0");
        std::atomic<bool> busy{true};
        std::thread environment([&busy] {
            int writes = 0;
            while (busy) {
                // Two values only: the C library keeps every value ever set,
                // and a new one each time grows this process by tens of
                // megabytes a second.
                qputenv("TOSKAL_TEST_NOISE", QByteArray::number(++writes % 2));
                qgetenv("PATH");
                // The lock is taken again at once, but a start waiting for it
                // gets its turn: without this, a loaded machine left the
                // starts waiting for a minute.
                std::this_thread::yield();
            }
        });

        QStringList expected;
        // Both left behind if a start never returns: the thread cannot be joined.
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto* starter = new ProgramStarter;
        for (int i = 0; i < 20; ++i) {
            const QString program =
                i % 2 ? QStringLiteral("DisableCpuIdleMode.exe") : QStringLiteral("EnableCpuIdleMode.exe");
            starter->start(program);
            expected.append(program);
        }
        std::thread waiter([done, starter] {
            // As long as the test waits, not the two seconds quitting waits.
            starter->waitForStarts(60000);
            *done = true;
        });
        const bool returned = QTest::qWaitFor([&done] { return done->load(); }, 60000);
        busy = false;
        environment.join();
        if (!returned) {
            // The copies that never reached their program run this test's
            // executable still, detached from it.
            QStringList stuck;
            for (const ProcessEntry& process : processTable()) {
                if (process.pid != QCoreApplication::applicationPid() &&
                    processExecutable(process.pid) == QCoreApplication::applicationFilePath()) {
                    stuck.append(QString::number(process.pid));
                    ::kill(pid_t(process.pid), SIGKILL);
                }
            }
            waiter.detach();
            QFAIL(qPrintable(QStringLiteral("the starts never ended; stuck copies: ") +
                             stuck.join(QLatin1Char(' '))));
        }
        waiter.join();
        delete starter;

        // Each program has been started; detached, they may write their line
        // in any order, and some may still be writing.
        std::sort(expected.begin(), expected.end());
        const auto startedSorted = [this] {
            QStringList lines = standIns.started();
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            startedSorted() == expected,
            qPrintable(QStringLiteral("started: ") + startedSorted().join(QLatin1Char(' '))), 30000);
    }

    // While another thread starts long-running programs all the time, every
    // start returns: nothing of a start (a pipe it waits on) is handed to
    // those programs. Once the started programs have ended, none of them is
    // left behind as a zombie.
    void startsBesideOtherProgramStartsAndLeavesNoZombie()
    {
        standIns.clear();
        std::atomic<bool> busy{true};
        std::vector<pid_t> others;
        std::thread otherStarts([&busy, &others] {
            const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            while (busy && others.size() < 200) {
                const pid_t pid = spawnChild("sleep", {"120"}, environment);
                if (pid > 0)
                    others.push_back(pid);
            }
        });

        auto done = std::make_shared<std::atomic<bool>>(false);
        auto* starter = new ProgramStarter;
        for (int i = 0; i < 10; ++i)
            starter->start(QStringLiteral("EnableCpuIdleMode.exe"));
        std::thread waiter([done, starter] {
            // As long as the test waits, not the two seconds quitting waits.
            starter->waitForStarts(60000);
            *done = true;
        });
        const bool returned = QTest::qWaitFor([&done] { return done->load(); }, 60000);
        busy = false;
        otherStarts.join();
        for (pid_t& pid : others)
            endChild(pid);
        if (!returned) {
            waiter.detach();
            QFAIL("the starts never ended");
        }
        waiter.join();
        QTRY_COMPARE_WITH_TIMEOUT(standIns.started().size(), 10, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), 0, 30000);
        delete starter;
    }

    // A program that is not on the search path is passed over; the next one
    // still starts.
    void missingProgramIsPassedOver()
    {
        standIns.clear();
        ProgramStarter starter;
        starter.start(QStringLiteral("NoSuchProgram.exe"));
        starter.start(QStringLiteral("EnableCpuIdleMode.exe"));
        QVERIFY(starter.waitForStarts(60000));
        QTRY_COMPARE_WITH_TIMEOUT(standIns.started(), QStringList{QStringLiteral("EnableCpuIdleMode.exe")},
                                  30000);
    }
};

QTEST_GUILESS_MAIN(TestProgramStarter)
#include "tst_programstarter.moc"
