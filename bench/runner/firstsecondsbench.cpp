/*
 * Takes the processor time two programs have used a fixed number of seconds after their start.
 * run() passes a callback to runAlternatingStarts(), and each call goes through measureOnce(),
 * which starts one program, waits out the window and fills one Used slot. The slots reach the
 * sample lists only after the whole round has succeeded, so the lists stay equally long and an
 * index means the same round in each. A failed round ends the run, and rounds already appended
 * stay.
 */
#include "firstsecondsbench.h"

#include "alternatingstarts.h"
#include "childprogram.h"
#include "displayserver.h"
#include "monotonicclock.h"
#include "procfs.h"
#include "sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>

FirstSecondsBench::FirstSecondsBench(BenchPaths paths, const DisplayServer& display, int rounds, int seconds)
    : paths(std::move(paths))
    , display(display)
    , rounds(rounds)
    , seconds(seconds)
{
}

bool FirstSecondsBench::run()
{
    for (int round = 0; round < rounds; ++round) {
        // Index 0 is the first start in the round's HOME, index 1 the later one.
        Used application[2];
        Used reference[2];
        if (!runAlternatingStarts(
                paths, round,
                [&](const QString& program, const Sandbox& sandbox, bool isApplication, int start) {
                    return measureOnce(program, sandbox,
                                       isApplication ? &application[start] : &reference[start]);
                }))
            return false;
        applicationFirstMs.append(application[0].exactMs);
        referenceFirstMs.append(reference[0].exactMs);
        applicationLaterMs.append(application[1].exactMs);
        referenceLaterMs.append(reference[1].exactMs);
        applicationLaterTicksMs.append(application[1].ticksMs);
        referenceLaterTicksMs.append(reference[1].ticksMs);
        // Divided within the round, so a slow spell of the machine weighs on both sides: 84 ms
        // against 70 ms gives 1.2. The divisor is above zero because measureOnce() refuses a start
        // without processor time.
        firstRatio.append(application[0].exactMs / reference[0].exactMs);
        laterRatio.append(application[1].exactMs / reference[1].exactMs);
        std::printf(
            "  first %d s round %d/%d: Toskal %.1f ms first, %.1f ms later (%.0f in ticks); reference "
            "%.1f ms first, %.1f ms later (%.0f in ticks)\n",
            seconds, round + 1, rounds, application[0].exactMs, application[1].exactMs,
            application[1].ticksMs, reference[0].exactMs, reference[1].exactMs, reference[1].ticksMs);
        std::fflush(stdout);
    }
    return true;
}

bool FirstSecondsBench::measureOnce(const QString& program, const Sandbox& sandbox, Used* used)
{
    if (!sandbox.isValid()) {
        failure = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    sandbox.markCalibrated();
    QProcessEnvironment env = sandbox.environment();
    display.apply(&env);
    const QString output = sandbox.path(QStringLiteral("output"));
    ChildProgram child;
    if (!child.start(program, {}, env, QFileInfo(program).absolutePath(), output)) {
        failure = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    // Counted from the child's own start, not from now. The cast comes before the multiplication
    // because 3 s in nanoseconds already exceeds 32 bits.
    const std::int64_t deadline = child.startedNs() + std::int64_t(seconds) * 1000000000;
    auto ended = [&] {
        QFile text(output);
        text.open(QIODevice::ReadOnly);
        failure = QStringLiteral("%1 ended within its first %2 s (exit code %3); its output:\n%4")
                      .arg(program)
                      .arg(seconds)
                      .arg(child.exitCode())
                      .arg(QString::fromLocal8Bit(text.readAll().right(4000)));
        return false;
    };
    for (std::int64_t now = monotonicNs(); now < deadline; now = monotonicNs()) {
        if (!child.isRunning())
            return ended();
        // Sleeps for the rest of the window in microseconds, but at most 50 ms, so an early end is
        // noticed soon: 20 ms before the deadline it sleeps 20000.
        QThread::usleep(static_cast<unsigned long>(std::min<std::int64_t>((deadline - now) / 1000, 50000)));
    }
    // Read before the liveness check: a program that ends right here is
    // still in /proc until it is reaped, and is refused all the same.
    const double exact = ProcFs::exactCpuSeconds(child.pid());
    const double ticks = ProcFs::cpuSeconds(child.pid());
    // Zero ticks pass, since a short start may use less than one tick; zero exact time does not.
    if (!child.isRunning() || exact <= 0 || ticks < 0)
        return ended();
    used->exactMs = exact * 1000.0;
    used->ticksMs = ticks * 1000.0;
    child.stop();
    return true;
}
