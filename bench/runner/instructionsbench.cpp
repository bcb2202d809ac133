/*
 * Counts the instructions two programs execute up to their first frame. For each program and
 * round, countOnce() calls runToFirstFrame() twice in the same sandbox: directly to fill the
 * caches, then under valgrind, whose printed log it searches for the count. run() has to look up
 * valgrind first, because runToFirstFrame() takes the path from the member. A negative count means
 * failure, with the reason already in the error text, and ends the run.
 */
#include "instructionsbench.h"

#include "childprogram.h"
#include "displayserver.h"
#include "sandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>

namespace
{

// Under the profiler a start takes some ten seconds; a busy machine may
// take several times as long.
const int profiledTimeoutMs = 300000;

} // namespace

InstructionsBench::InstructionsBench(BenchPaths paths, const DisplayServer& display, int rounds)
    : paths(std::move(paths))
    , display(display)
    , rounds(rounds)
{
}

bool InstructionsBench::run()
{
    valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        failure = QStringLiteral("valgrind is not installed");
        return false;
    }
    for (int round = 0; round < rounds; ++round) {
        // Both sandboxes live for one round, so the next round starts again without caches.
        Sandbox applicationBox;
        Sandbox referenceBox;
        const double application = countOnce(paths.application, applicationBox);
        if (application < 0)
            return false;
        const double reference = countOnce(paths.reference, referenceBox);
        if (reference < 0)
            return false;
        applicationMillions.append(application / 1e6);
        referenceMillions.append(reference / 1e6);
        ratio.append(application / reference);
        std::printf("  instructions round %d/%d: Toskal %.1f M, reference %.1f M\n", round + 1, rounds,
                    application / 1e6, reference / 1e6);
        std::fflush(stdout);
    }
    return true;
}

// Empty arguments run the program directly. Otherwise they are valgrind's own options and the
// program's path is put after them, as valgrind expects: valgrind, --tool=callgrind, the output
// file option, program.
bool InstructionsBench::runToFirstFrame(const QString& program, const QStringList& arguments,
                                        const Sandbox& sandbox, const QString& output)
{
    sandbox.markCalibrated();
    QProcessEnvironment env = sandbox.environment();
    display.apply(&env);
    // Set after the display's variables, so these values win over an equal name there. The hook is
    // preloaded in the warm-up too, since it is what ends the program.
    env.insert(QStringLiteral("LD_PRELOAD"), paths.firstFrameHook);
    env.insert(QStringLiteral("BENCH_FIRST_FRAME_FILE"), sandbox.path(QStringLiteral("first-frame")));
    env.insert(QStringLiteral("BENCH_QUIT_AT_FIRST_FRAME"), QStringLiteral("1"));
    ChildProgram child;
    const QString executable = arguments.isEmpty() ? program : valgrind;
    if (!child.start(executable, arguments.isEmpty() ? QStringList() : arguments + QStringList{program}, env,
                     QFileInfo(program).absolutePath(), output)) {
        failure = QStringLiteral("cannot start %1").arg(executable);
        return false;
    }
    // The hook ends the program with code 0 at its first frame; the
    // engine it may have started goes with its process group.
    if (!child.waitForExit(profiledTimeoutMs) || child.exitCode() != 0) {
        QFile text(output);
        text.open(QIODevice::ReadOnly);
        failure = QStringLiteral("%1 did not end at its first frame (exit code %2); its output:\n%3")
                      .arg(program)
                      .arg(child.exitCode())
                      .arg(QString::fromLocal8Bit(text.readAll().right(4000)));
        return false;
    }
    return true;
}

double InstructionsBench::countOnce(const QString& program, const Sandbox& sandbox)
{
    if (!sandbox.isValid()) {
        failure = QStringLiteral("cannot make a temporary folder");
        return -1;
    }
    // The warm-up has an output file of its own, which keeps its text out of the log searched
    // below.
    if (!runToFirstFrame(program, {}, sandbox, sandbox.path(QStringLiteral("warm-up-output"))))
        return -1;
    const QString output = sandbox.path(QStringLiteral("callgrind-output"));
    // Valgrind replaces %p with the process number, so a forked child does not write over its
    // parent's profile.
    if (!runToFirstFrame(
            program,
            {QStringLiteral("--tool=callgrind"),
             QStringLiteral("--callgrind-out-file=") + sandbox.path(QStringLiteral("callgrind.%p"))},
            sandbox, output))
        return -1;
    // "==PID== Command: …" comes first from the program's own process;
    // "==PID== Collected : N" is its count.
    QFile text(output);
    text.open(QIODevice::ReadOnly);
    const QString log = QString::fromLocal8Bit(text.readAll());
    const QRegularExpressionMatch command =
        QRegularExpression(QStringLiteral("^==(\\d+)== Command:"), QRegularExpression::MultilineOption)
            .match(log);
    // The process number from the first match is built into the second pattern. With 123 found
    // there, "==123== Collected : 5000" gives 5000, while a line of a forked child, "==124==
    // Collected : 70", is passed over.
    const QRegularExpressionMatch collected =
        command.hasMatch()
            ? QRegularExpression(QStringLiteral("^==%1== Collected : (\\d+)$").arg(command.captured(1)),
                                 QRegularExpression::MultilineOption)
                  .match(log)
            : QRegularExpressionMatch();
    if (!collected.hasMatch()) {
        failure =
            QStringLiteral("callgrind gave no count for %1; its output:\n%2").arg(program, log.right(4000));
        return -1;
    }
    // A double holds whole numbers exactly up to 2^53, far above the millions reported here.
    return collected.captured(1).toDouble();
}
