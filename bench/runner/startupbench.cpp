/*
 * Starts the reference program and the application repeatedly and records how long each takes to
 * its first frame, with processor time, frames drawn and memory. run() drives the rounds and hands
 * every start to measureOnce(), which launches the program in a sandbox and polls a marks file
 * that a preloaded hook fills. The results of a round wait in Start records until both programs
 * have finished it, then go into the per-program figures and the ratios. The first failing start
 * ends the run, with its reason in failure.
 */
#include "startupbench.h"

#include "alternatingstarts.h"
#include "childprogram.h"
#include "displayserver.h"
#include "monotonicclock.h"
#include "procfs.h"
#include "sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace
{

// Bounds two waits: the one for the first frame, counted from the start of the program, and the
// extra time allowed for the settled mark.
const int frameTimeoutMs = 20000;

// The time of a mark the first-frame hook wrote; 0 while it is not there.
std::int64_t readMark(const QString& file, const QString& name)
{
    // The file is opened afresh and scanned from the top on each call, because it grows while the
    // program runs. The first matching line wins, so "first-frame 5000" gives 5000; a value that
    // is not a number gives 0, the same as a missing mark.
    QFile marks(file);
    if (!marks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    QTextStream in(&marks);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '));
        if (fields.size() == 2 && fields.at(0) == name)
            return fields.at(1).toLongLong();
    }
    return 0;
}

} // namespace

// The display is held by reference and used at every start, so it must outlive this object.
StartupBench::StartupBench(BenchPaths paths, const DisplayServer& display, int rounds, int settleMs)
    : paths(std::move(paths))
    , display(display)
    , rounds(rounds)
    , settleMs(settleMs)
{
}

bool StartupBench::run()
{
    // One unmeasured start of each first, so both find the same warm file
    // cache of the system.
    {
        Sandbox applicationBox;
        Sandbox referenceBox;
        // Filled in like any other start, then dropped; with a settle time of 0 each of these
        // starts is over at its first frame.
        Start ignored;
        if (!measureOnce(paths.reference, referenceBox, 0, &ignored) ||
            !measureOnce(paths.application, applicationBox, 0, &ignored))
            return false;
    }
    for (int round = 0; round < rounds; ++round) {
        // Index 0 is the first start in a sandbox, index 1 the later one.
        Start applicationStart[2];
        Start referenceStart[2];
        // The memory is read after the later start has settled.
        if (!runAlternatingStarts(
                paths, round,
                [&](const QString& program, const Sandbox& sandbox, bool isApplication, int start) {
                    // Start 0 gets no settle time, so its settled and memory fields stay 0; below,
                    // those are taken from start 1 alone.
                    return measureOnce(program, sandbox, start == 1 ? settleMs : 0,
                                       isApplication ? &applicationStart[start] : &referenceStart[start]);
                }))
            return false;
        for (Figures* figures : {&application, &reference}) {
            const Start* starts = figures == &application ? applicationStart : referenceStart;
            figures->firstStartMs.append(starts[0].startMs);
            figures->laterStartMs.append(starts[1].startMs);
            figures->applicationObjectMs.append(starts[1].applicationObjectMs);
            figures->laterStartCpuMs.append(starts[1].cpuMs);
            figures->settledCpuMs.append(starts[1].settledCpuMs);
            figures->settledFrames.append(starts[1].settledFrames);
            figures->peakKb.append(starts[1].peakKb);
            figures->steadyKb.append(starts[1].steadyKb);
        }
        // Application over reference within one round: 300 ms against 200 ms gives 1.5, and above
        // 1 the application needed more. A load that slows the whole round weighs on both sides.
        firstStartRatio.append(applicationStart[0].startMs / referenceStart[0].startMs);
        laterStartRatio.append(applicationStart[1].startMs / referenceStart[1].startMs);
        laterStartCpuRatio.append(applicationStart[1].cpuMs / referenceStart[1].cpuMs);
        settledCpuRatio.append(applicationStart[1].settledCpuMs / referenceStart[1].settledCpuMs);
        peakRatio.append(applicationStart[1].peakKb / referenceStart[1].peakKb);
        steadyRatio.append(applicationStart[1].steadyKb / referenceStart[1].steadyKb);
        std::printf(
            "  start-up round %d/%d: Toskal %.0f ms first, %.0f ms later (application object at %.0f ms); "
            "reference %.0f ms first, %.0f ms later (at %.0f ms)\n",
            round + 1, rounds, applicationStart[0].startMs, applicationStart[1].startMs,
            applicationStart[1].applicationObjectMs, referenceStart[0].startMs, referenceStart[1].startMs,
            referenceStart[1].applicationObjectMs);
        // Shows the line at once even when the output goes to a pipe or a file, where it would
        // otherwise be buffered.
        std::fflush(stdout);
    }
    return true;
}

bool StartupBench::measureOnce(const QString& program, const Sandbox& sandbox, int settle, Start* start)
{
    if (!sandbox.isValid()) {
        failure = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    sandbox.markCalibrated();
    const QString marks = sandbox.path(QStringLiteral("first-frame"));
    // A mark left by an earlier start in the same sandbox would end the wait below at once, with a
    // time from before this start.
    QFile::remove(marks);
    QProcessEnvironment env = sandbox.environment();
    display.apply(&env);
    // Must come after sandbox.environment(), which removes LD_PRELOAD.
    env.insert(QStringLiteral("LD_PRELOAD"), paths.firstFrameHook);
    env.insert(QStringLiteral("BENCH_FIRST_FRAME_FILE"), marks);
    if (settle > 0)
        env.insert(QStringLiteral("BENCH_SETTLED_AFTER_MS"), QString::number(settle));

    ChildProgram child;
    if (!child.start(program, {}, env, QFileInfo(program).absolutePath(),
                     sandbox.path(QStringLiteral("output")))) {
        failure = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    std::int64_t frameNs = 0;
    while (!(frameNs = readMark(marks, QStringLiteral("first-frame")))) {
        // Widened to 64 bits before multiplying: 20000 ms are 20,000,000,000 ns, too many for a
        // 32-bit int.
        if (!child.isRunning() ||
            monotonicNs() - child.startedNs() > std::int64_t(frameTimeoutMs) * 1000000) {
            QFile output(sandbox.path(QStringLiteral("output")));
            output.open(QIODevice::ReadOnly);
            failure = child.isRunning() ? QStringLiteral("%1 showed no frame within %2 s, still running")
                                              .arg(program)
                                              .arg(frameTimeoutMs / 1000)
                                        : QStringLiteral("%1 showed no frame (exit code %2); its output:\n%3")
                                              .arg(program)
                                              .arg(child.exitCode())
                                              .arg(QString::fromLocal8Bit(output.readAll().right(4000)));
            return false;
        }
        // The hook notes the time itself; polling only has to notice it.
        QThread::msleep(20);
    }
    start->startMs = nsToMs(frameNs - child.startedNs());
    start->applicationObjectMs = nsToMs(readMark(marks, QStringLiteral("application")) - child.startedNs());
    // An amount of processor time, not a moment on the clock, so the start time is not subtracted.
    start->cpuMs = nsToMs(readMark(marks, QStringLiteral("first-frame-cpu")));
    if (settle <= 0)
        return true;
    // Memory once start-up has settled: the scene is complete, the engine
    // has reported, the first timers have run.
    while (monotonicNs() < frameNs + std::int64_t(settle) * 1000000)
        QThread::msleep(20);
    // The program notes its processor time itself once its own timer has
    // run, which a busy machine may delay a little.
    std::int64_t settledCpuNs = 0;
    // Also gives up when the program ends or the time runs out: with a settle time of 3000 ms, 23
    // s after the first frame.
    while (!(settledCpuNs = readMark(marks, QStringLiteral("settled-cpu"))) && child.isRunning() &&
           monotonicNs() < frameNs + std::int64_t(settle + frameTimeoutMs) * 1000000)
        QThread::msleep(20);
    // Both marks count from the same origin, so 900 ms at the settled mark and 600 ms at the first
    // frame leave 300 ms.
    start->settledCpuMs = nsToMs(settledCpuNs - readMark(marks, QStringLiteral("first-frame-cpu")));
    start->settledFrames = double(readMark(marks, QStringLiteral("settled-frames")));
    // Read while the child still runs, since its memory figures in procfs go away with the
    // process.
    start->peakKb = double(ProcFs::memoryKb(child.pid(), "VmHWM"));
    start->steadyKb = double(ProcFs::memoryKb(child.pid(), "VmRSS"));
    if (start->peakKb <= 0 || start->steadyKb <= 0) {
        failure = QStringLiteral("%1 ended before its memory could be read").arg(program);
        return false;
    }
    return true;
}
