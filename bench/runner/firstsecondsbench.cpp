#include "firstsecondsbench.h"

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
        Sandbox applicationBox;
        Sandbox referenceBox;
        // Alternating who goes first evens out slow drifts of the machine.
        const bool applicationFirst = round % 2 == 0;
        double applicationMs[2] = {};
        double referenceMs[2] = {};
        for (int start = 0; start < 2; ++start) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool isApplication = (turn == 0) == applicationFirst;
                if (!measureOnce(isApplication ? paths.application : paths.reference,
                                 isApplication ? applicationBox : referenceBox,
                                 isApplication ? &applicationMs[start] : &referenceMs[start]))
                    return false;
            }
        }
        applicationFirstMs.append(applicationMs[0]);
        referenceFirstMs.append(referenceMs[0]);
        applicationLaterMs.append(applicationMs[1]);
        referenceLaterMs.append(referenceMs[1]);
        // A program that used less than a clock tick would make no ratio.
        if (referenceMs[0] > 0)
            firstRatio.append(applicationMs[0] / referenceMs[0]);
        if (referenceMs[1] > 0)
            laterRatio.append(applicationMs[1] / referenceMs[1]);
        std::printf("  first %d s round %d/%d: Toskal %.0f ms first, %.0f ms later; reference %.0f ms first, "
                    "%.0f ms later\n",
                    seconds, round + 1, rounds, applicationMs[0], applicationMs[1], referenceMs[0],
                    referenceMs[1]);
        std::fflush(stdout);
    }
    return true;
}

bool FirstSecondsBench::measureOnce(const QString& program, const Sandbox& sandbox, double* cpuMs)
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
        QThread::usleep(static_cast<unsigned long>(std::min<std::int64_t>((deadline - now) / 1000, 50000)));
    }
    // Read before the liveness check: a program that ends right here is
    // still in /proc until it is reaped, and is refused all the same.
    const double used = ProcFs::cpuSeconds(child.pid());
    if (!child.isRunning() || used < 0)
        return ended();
    *cpuMs = used * 1000.0;
    child.stop();
    return true;
}
