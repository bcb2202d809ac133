#include "startupbench.h"

#include "childprogram.h"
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

const int frameTimeoutMs = 60000;

// The time of a mark the first-frame hook wrote; 0 while it is not there.
std::int64_t readMark(const QString& file, const QString& name)
{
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

StartupBench::StartupBench(BenchPaths paths, int rounds, int settleMs)
    : paths(std::move(paths))
    , rounds(rounds)
    , settleMs(settleMs)
{
}

bool StartupBench::run()
{
    // One unmeasured start of each first, so both find the same warm file
    // cache.
    if (!measureOnce(false, &reference, false) || !measureOnce(true, &application, false))
        return false;
    for (int round = 0; round < rounds; ++round) {
        // Alternating who goes first evens out slow drifts of the machine.
        const bool applicationFirst = round % 2 == 1;
        if (!measureOnce(applicationFirst, applicationFirst ? &application : &reference, true) ||
            !measureOnce(!applicationFirst, applicationFirst ? &reference : &application, true))
            return false;
        const int last = application.startMs.count() - 1;
        startRatio.append(application.startMs.all().at(last) / reference.startMs.all().at(last));
        peakRatio.append(application.peakKb.all().at(last) / reference.peakKb.all().at(last));
        steadyRatio.append(application.steadyKb.all().at(last) / reference.steadyKb.all().at(last));
        std::printf(
            "  start-up round %d/%d: Toskal %.0f ms (application object at %.0f ms), reference %.0f ms "
            "(at %.0f ms)\n",
            round + 1, rounds, application.startMs.all().at(last),
            application.applicationObjectMs.all().at(last), reference.startMs.all().at(last),
            reference.applicationObjectMs.all().at(last));
        std::fflush(stdout);
    }
    return true;
}

bool StartupBench::measureOnce(bool isApplication, Figures* figures, bool keep)
{
    Sandbox sandbox;
    if (!sandbox.isValid()) {
        failure = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    sandbox.markCalibrated();
    const QString program = isApplication ? paths.application : paths.reference;
    const QString marks = sandbox.path(QStringLiteral("first-frame"));
    QProcessEnvironment env = sandbox.environment();
    env.insert(QStringLiteral("LD_PRELOAD"), paths.firstFrameHook);
    env.insert(QStringLiteral("BENCH_FIRST_FRAME_FILE"), marks);

    ChildProgram child;
    if (!child.start(program, {}, env, QFileInfo(program).absolutePath(),
                     sandbox.path(QStringLiteral("output")))) {
        failure = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    std::int64_t frameNs = 0;
    while (!(frameNs = readMark(marks, QStringLiteral("first-frame")))) {
        if (!child.isRunning() ||
            monotonicNs() - child.startedNs() > std::int64_t(frameTimeoutMs) * 1000000) {
            QFile output(sandbox.path(QStringLiteral("output")));
            output.open(QIODevice::ReadOnly);
            failure = QStringLiteral("%1 showed no frame (exit code %2); its output:\n%3")
                          .arg(program)
                          .arg(child.exitCode())
                          .arg(QString::fromLocal8Bit(output.readAll().right(4000)));
            return false;
        }
        // The hook notes the time itself; polling only has to notice it.
        QThread::msleep(20);
    }
    // Memory once start-up has settled: the scene is complete, the engine
    // has reported, the first timers have run.
    while (monotonicNs() < frameNs + std::int64_t(settleMs) * 1000000)
        QThread::msleep(20);
    const qint64 peak = ProcFs::memoryKb(child.pid(), "VmHWM");
    const qint64 steady = ProcFs::memoryKb(child.pid(), "VmRSS");
    child.stop();
    if (peak <= 0 || steady <= 0) {
        failure = QStringLiteral("%1 ended before its memory could be read").arg(program);
        return false;
    }
    if (keep) {
        figures->startMs.append(nsToMs(frameNs - child.startedNs()));
        figures->applicationObjectMs.append(
            nsToMs(readMark(marks, QStringLiteral("application")) - child.startedNs()));
        figures->peakKb.append(double(peak));
        figures->steadyKb.append(double(steady));
    }
    return true;
}
