/*
 * Measures how much processor time the application and the reference use while idle, side by side
 * on the same display. Each round starts both in fresh sandboxes, waits until the application's
 * output reports the engine ready, lets things settle, and then reads a CpuMeter per process
 * before and after one sleep. Usage is divided by the measured wall time and appended to the
 * samples, so results gather over the rounds. The engine's share and the wake-ups are extras: a
 * round may lack them and still count.
 */
#include "idlebench.h"

#include "childprogram.h"
#include "displayserver.h"
#include "monotonicclock.h"
#include "procfs.h"
#include "sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace
{

const int readyTimeoutMs = 60000;
// After the engine's first "ready", so the start-up's own work is over.
const int settleMs = 3000;

// A file that cannot be opened counts as not containing the text, so polling may begin before the
// child has created it.
bool outputContains(const QString& file, const QByteArray& text)
{
    QFile output(file);
    return output.open(QIODevice::ReadOnly) && output.readAll().contains(text);
}

// The engine stand-in the application started: the child of the
// application named toskal-main.
qint64 enginePid(qint64 applicationPid)
{
    // Returns 0 when no such child is found; run() then leaves out the engine's sample.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Processes may end between the listing and this open, so a failure just skips the entry.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The name in parentheses may itself hold spaces or brackets, so the fields are split
        // after the last ')'. From "123 (toskal-main) S 100 1" the fields are S, 100 and 1, and
        // index 1 is the parent's pid.
        const int nameEnd = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
        if (text.contains("(toskal-main)") && fields.size() > 1 &&
            fields.at(1).toLongLong() == applicationPid)
            return pid;
    }
    return 0;
}

// CPU time a process uses from its construction on. The scheduler's account
// is exact to the nanosecond as long as the process keeps the same threads;
// where threads came or went, the clock ticks of /proc (10 ms each), which
// also count ended threads, are taken instead.
class CpuMeter
{
public:
    explicit CpuMeter(qint64 pid)
        : pid(pid)
        , threadsStart(ProcFs::liveThreadsCpuSeconds(pid, &threadsAtStart, &runsStart))
        , ticksStart(ProcFs::cpuSeconds(pid))
    {
    }

    // How often its threads were put on a processor since then, each
    // wake-up once; negative when threads came or went meanwhile.
    qint64 timesRun() const
    {
        QList<qint64> threadsNow;
        qint64 runsNow = 0;
        // The counts can be subtracted only over the same set of threads: a thread that ended
        // would take its runs out of the sum, and a new one would add its own.
        if (ProcFs::liveThreadsCpuSeconds(pid, &threadsNow, &runsNow) < 0 || threadsNow != threadsAtStart)
            return -1;
        return runsNow - runsStart;
    }

    // Negative when the process has gone.
    double secondsUsed() const
    {
        const double ticksEnd = ProcFs::cpuSeconds(pid);
        QList<qint64> threadsAtEnd;
        const double threadsEnd = ProcFs::liveThreadsCpuSeconds(pid, &threadsAtEnd);
        if (ticksEnd < 0 || threadsEnd < 0)
            return -1.0;
        // Both accounts are read at the start and at the end, because whether the threads changed
        // is known only now. Each difference stays within one account; mixing them would subtract
        // values of different resolution and coverage.
        return threadsAtEnd == threadsAtStart ? threadsEnd - threadsStart : ticksEnd - ticksStart;
    }

private:
    // The order of these members matters: initialising threadsStart fills threadsAtStart and
    // runsStart, so both must be declared before it. Declared later, their own initialisation
    // would come afterwards and discard what was read.
    qint64 pid;
    QList<qint64> threadsAtStart;
    qint64 runsStart = 0;
    double threadsStart;
    double ticksStart;
};

} // namespace

IdleBench::IdleBench(BenchPaths paths, const DisplayServer& display, int rounds, int seconds)
    : paths(std::move(paths))
    , display(display)
    , rounds(rounds)
    , seconds(seconds)
{
}

bool IdleBench::run()
{
    for (int round = 0; round < rounds; ++round) {
        // The sandboxes are declared before the programs, so on any early return the programs are
        // stopped first and their sandboxes go afterwards.
        Sandbox applicationBox;
        Sandbox referenceBox;
        applicationBox.markCalibrated();
        const QString applicationOutput = applicationBox.path(QStringLiteral("output"));

        QProcessEnvironment applicationEnv = applicationBox.environment();
        QProcessEnvironment referenceEnv = referenceBox.environment();
        display.apply(&applicationEnv);
        display.apply(&referenceEnv);
        ChildProgram application;
        ChildProgram reference;
        if (!application.start(paths.application, {}, applicationEnv,
                               QFileInfo(paths.application).absolutePath(), applicationOutput) ||
            !reference.start(paths.reference, {}, referenceEnv, QFileInfo(paths.reference).absolutePath(),
                             referenceBox.path(QStringLiteral("output")))) {
            failure = QStringLiteral("cannot start the programs");
            return false;
        }
        // The controller logs every status it shows; 0 is "ready".
        while (!outputContains(applicationOutput, QByteArrayLiteral(": Debug: status 0 ("))) {
            // Gives up as soon as the application has ended, or 60 s after its start. The
            // reference is not polled; it gets the same waiting and settling time.
            if (!application.isRunning() ||
                monotonicNs() - application.startedNs() > std::int64_t(readyTimeoutMs) * 1000000) {
                failure = QStringLiteral("the application never reported the engine ready; see %1")
                              .arg(applicationOutput);
                return false;
            }
            QThread::msleep(50);
        }
        QThread::msleep(settleMs);

        const qint64 engine = enginePid(application.pid());
        CpuMeter applicationMeter(application.pid());
        CpuMeter referenceMeter(reference.pid());
        CpuMeter engineMeter(engine);
        // Taken after the meters are built, so scanning /proc for the engine does not count as
        // measured time.
        const std::int64_t wallStart = monotonicNs();
        QThread::sleep(static_cast<unsigned long>(seconds));
        const double applicationUsed = applicationMeter.secondsUsed();
        const double referenceUsed = referenceMeter.secondsUsed();
        const double engineUsed = engine ? engineMeter.secondsUsed() : -1.0;
        const qint64 applicationRuns = applicationMeter.timesRun();
        const qint64 referenceRuns = referenceMeter.timesRun();
        // The real span is used instead of the nominal seconds, as the sleep and the readings take
        // a little longer. With 0.0094 s used over 10 s, the share is 0.094 % of one core.
        const double wall = double(monotonicNs() - wallStart) / 1e9;

        // A lost application or reference makes the round worthless and ends the run; rounds
        // already appended stay in the samples.
        if (applicationUsed < 0 || referenceUsed < 0) {
            failure = QStringLiteral("a program ended during the idle measurement");
            return false;
        }
        applicationPercent.append(applicationUsed / wall * 100.0);
        referencePercent.append(referenceUsed / wall * 100.0);
        if (engineUsed >= 0)
            enginePercent.append(engineUsed / wall * 100.0);
        // Appended in pairs, so both wake-up samples cover the same rounds, which may be fewer
        // than those of the percentages.
        if (applicationRuns >= 0 && referenceRuns >= 0) {
            applicationWakeUps.append(double(applicationRuns) / wall);
            referenceWakeUps.append(double(referenceRuns) / wall);
        }
        std::printf("  idle round %d/%d over %.0f s: Toskal %.3f %%, reference %.3f %% of one core\n",
                    round + 1, rounds, wall, applicationPercent.all().last(), referencePercent.all().last());
        std::fflush(stdout);
        // Both are stopped before the next round starts its own pair, so no two rounds overlap.
        application.stop();
        reference.stop();
    }
    return true;
}
