/*
 * Runs the separate benchmark programs and turns their figures into report rows. Each function
 * builds a command line, lets ProgramBench run it under a time limit derived from the workload,
 * and then sets the figures against the targets from targetOf(). If a program fails, its function
 * adds a failed row and returns, leaving the other benchmarks to run. The long run and stress mode
 * start a fresh process per round and combine the rounds before reporting.
 */
#include "programruns.h"

#include "benchoptions.h"
#include "benchpaths.h"
#include "benchtargets.h"
#include "programbench.h"
#include "progress.h"
#include "report.h"

namespace
{

// Gives for example "p50 4.2, p99 9.8, max 12.0 ms (n=200)". The count stands beside the
// percentiles because p99 says little when there are few samples.
QString distribution(const Samples& samples, const QString& unit)
{
    return QStringLiteral("p50 %1, p99 %2, max %3 %4 (n=%5)")
        .arg(Report::number(samples.median(), 1), Report::number(samples.percentile(99), 1),
             Report::number(samples.max(), 1), unit)
        .arg(samples.count());
}

} // namespace

// Yields two rows per call, one for the typical latency and one for the maximum, plus a note if
// changes were missed. The text in "way" keeps the rows of the two modes apart.
void runStatusLatency(const BenchPaths& paths, const Options& options, Report& report, bool pollOnly)
{
    const QString way = pollOnly ? QStringLiteral("polling only") : QStringLiteral("change notification");
    progress(QStringLiteral("Status latency, %1: %2 replacements of the status file at random moments")
                 .arg(way)
                 .arg(options.statusChanges));
    QStringList arguments{QStringLiteral("--changes"), QString::number(options.statusChanges)};
    if (pollOnly)
        arguments << QStringLiteral("--poll-only");
    // The limit is 30 s plus one second per change, so 200 changes may take 230 s.
    ProgramBench bench(paths.benchBin + QStringLiteral("/bench-status-latency"), arguments,
                       30 + options.statusChanges);
    const QString figure = QStringLiteral("Status latency, file replaced → GUI thread, %1").arg(way);
    if (!bench.run()) {
        report.addFailure(figure, bench.error());
        return;
    }
    const Samples latency = bench.figure(QStringLiteral("status-latency-ms"));
    // The two modes have targets of their own, as a polled change may have to wait for the next
    // poll.
    const BenchTarget& median =
        targetOf(pollOnly ? Figure::StatusLatencyPolled : Figure::StatusLatencyNotified);
    // Polling is judged on the median alone, while change notification is judged on the median and
    // the 99th percentile together.
    report.add({median.title(), distribution(latency, QStringLiteral("ms")), QString(), QString(),
                median.text(),
                pollOnly ? median.verdict({latency.median()})
                         : median.verdict({latency.median(), latency.percentile(99)})});
    // The maximum has one target for both modes; its title has a placeholder that takes the mode.
    const BenchTarget& maximum = targetOf(Figure::StatusLatencyMaximum);
    report.add({maximum.title().arg(way), Report::number(latency.max(), 1) + QStringLiteral(" ms"), QString(),
                QString(), maximum.text(), maximum.verdict({latency.max()})});
    // Missed changes have no latency to report, so they are mentioned in a note instead of in the
    // distribution.
    const double missed = bench.figure(QStringLiteral("status-missed")).median();
    if (missed > 0)
        report.addNote(QStringLiteral("Status latency, %1: %2 changes never arrived.").arg(way).arg(missed));
}

void runCommandLatency(const BenchPaths& paths, const Options& options, Report& report)
{
    progress(
        QStringLiteral("Command latency: %1 commands, each next to a bare tool start").arg(options.commands));
    // ProgramBench::run() replaces {sandbox} with the folder of this run. The limit is 60 s plus
    // one second per command.
    ProgramBench bench(paths.benchBin + QStringLiteral("/bench-command-latency"),
                       {QStringLiteral("--commands"), QString::number(options.commands),
                        QStringLiteral("--record"), QStringLiteral("{sandbox}/tool-starts")},
                       60 + options.commands);
    const BenchTarget& target = targetOf(Figure::CommandLatency);
    const QString figure = target.title();
    if (!bench.run()) {
        report.addFailure(figure, bench.error());
        return;
    }
    const Samples latency = bench.figure(QStringLiteral("command-latency-ms"));
    const Samples reference = bench.figure(QStringLiteral("command-reference-ms"));
    // The ratio compares medians: 6.0 ms against 4.0 ms for the bare tool gives "p50 1.50 ×". The
    // verdict uses the 99th percentile of the application's own latency, not the ratio.
    report.add({figure, distribution(latency, QStringLiteral("ms")),
                distribution(reference, QStringLiteral("ms")),
                QStringLiteral("p50 %1 ×").arg(Report::number(latency.median() / reference.median(), 2)),
                target.text(), target.verdict({latency.percentile(99)})});
}

// Each round is reduced to one value per figure, and the rows then show the spread of those values
// over the rounds. A failing round discards the earlier ones: the report gets a single failed row.
void runLongRun(const BenchPaths& paths, const Options& options, Report& report)
{
    progress(
        QStringLiteral("Long run: %1 rounds of %2 log lines and %3 status changes with the log window open "
                       "(at most %4 s each)")
            .arg(options.longRunRounds)
            .arg(options.longRunLines)
            .arg(options.longRunStatusChanges)
            .arg(options.longRunBudgetSeconds));
    // Each of these gets one value per round, so values at the same position belong to the same
    // round.
    Samples growth, linesGrowth, secondHalfGrowth, appendStart, appendEnd, appendRatio, statusStart,
        statusEnd, statusRatio, startMb, linesDone, changesDone, logFiles, logFileMb;
    for (int round = 0; round < options.longRunRounds; ++round) {
        // The program is told its time budget and gets 300 s beyond it for starting and finishing.
        // It can therefore stop by itself and still write its figures before ProgramBench gives up
        // on it.
        ProgramBench bench(paths.benchBin + QStringLiteral("/bench-long-run"),
                           {QStringLiteral("--lines"), QString::number(options.longRunLines),
                            QStringLiteral("--status-changes"), QString::number(options.longRunStatusChanges),
                            QStringLiteral("--budget-seconds"),
                            QString::number(options.longRunBudgetSeconds)},
                           options.longRunBudgetSeconds + 300);
        if (!bench.run()) {
            report.addFailure(QStringLiteral("Long run"), bench.error());
            return;
        }
        // Refers to the bench of this round, so it must not be kept beyond the loop body.
        auto value = [&](const char* name) { return bench.figure(QLatin1String(name)).median(); };
        startMb.append(value("rss-start-mb"));
        // Growth is the difference within one process. With 80 MB at the start, 95 halfway, 100
        // after the lines and 104 at the end, the total is 24 MB, the lines account for 20 and
        // their second half for 5. A second half close to zero means that memory has levelled off.
        growth.append(value("rss-end-mb") - value("rss-start-mb"));
        linesGrowth.append(value("rss-after-lines-mb") - value("rss-start-mb"));
        secondHalfGrowth.append(value("rss-after-lines-mb") - value("rss-halfway-mb"));
        appendStart.append(value("append-start-us"));
        appendEnd.append(value("append-end-us"));
        // The ratio is formed inside the round, for instance 12 µs / 10 µs = 1.2, so that
        // differences between rounds do not distort it. The status changes below are handled the
        // same way.
        appendRatio.append(value("append-end-us") / value("append-start-us"));
        statusStart.append(value("status-start-us"));
        statusEnd.append(value("status-end-us"));
        statusRatio.append(value("status-end-us") / value("status-start-us"));
        logFiles.append(value("log-files"));
        logFileMb.append(value("log-file-mb"));
        linesDone.append(value("lines-done"));
        changesDone.append(value("status-changes-done"));
        // last() is the value this round has just appended.
        progress(QStringLiteral("  long run round %1/%2: %3 lines and %4 status changes, memory +%5 MB, "
                                "append %6 → %7 µs, status change %8 → %9 µs")
                     .arg(round + 1)
                     .arg(options.longRunRounds)
                     .arg(linesDone.all().last())
                     .arg(changesDone.all().last())
                     .arg(growth.all().last(), 0, 'f', 1)
                     .arg(appendStart.all().last(), 0, 'f', 1)
                     .arg(appendEnd.all().last(), 0, 'f', 1)
                     .arg(statusStart.all().last(), 0, 'f', 1)
                     .arg(statusEnd.all().last(), 0, 'f', 1));
        // A run that needed its whole budget will not be quicker a second
        // time; the machine's time is better spent elsewhere.
        if (linesDone.all().last() < options.longRunLines ||
            changesDone.all().last() < options.longRunStatusChanges)
            break;
    }
    // The minimum is taken over the rounds, so one round cut short by the budget marks the whole
    // long run as incomplete. The flag goes into the verdicts on memory, line cost and status
    // cost.
    const bool complete =
        linesDone.min() >= options.longRunLines && changesDone.min() >= options.longRunStatusChanges;
    // For an incomplete run the text gives the smallest amounts done in a round, so the row does
    // not claim more work than each round managed.
    const QString workload =
        complete ? QStringLiteral("%1 log lines, then %2 status changes")
                       .arg(options.longRunLines)
                       .arg(options.longRunStatusChanges)
                 : QStringLiteral("stopped by its time budget after %1 of %2 log lines and %3 "
                                  "of %4 status changes")
                       .arg(linesDone.min())
                       .arg(options.longRunLines)
                       .arg(changesDone.min())
                       .arg(options.longRunStatusChanges);
    // The title has a placeholder for the workload, because a growth figure means nothing without
    // the amount of work behind it.
    const BenchTarget& memory = targetOf(Figure::LongRunMemoryGrowth);
    report.add({memory.title().arg(workload), Report::spread(growth, 1, QStringLiteral("MB")), QString(),
                QString(), memory.text(), memory.verdict({growth.median()}, complete)});
    // The row shows the cost at the start and at the end, but the verdict rests on their ratio:
    // the question is whether appending gets slower as the log grows.
    const BenchTarget& lineCost = targetOf(Figure::LongRunLineCost);
    report.add({lineCost.title(),
                QStringLiteral("%1 → %2").arg(Report::spread(appendStart, 1, QStringLiteral("µs")),
                                              Report::spread(appendEnd, 1, QStringLiteral("µs"))),
                QString(), Report::spread(appendRatio, 2, QStringLiteral("×")), lineCost.text(),
                lineCost.verdict({appendRatio.median()}, complete)});
    // Judged on the largest count and size over the rounds, so a single round above the limit is
    // enough to miss the target. The completeness flag is not passed here.
    const BenchTarget& logFile = targetOf(Figure::LongRunLogFiles);
    report.add(
        {logFile.title(),
         QStringLiteral("%1 files, %2")
             .arg(Report::number(logFiles.median(), 0), Report::spread(logFileMb, 1, QStringLiteral("MB"))),
         QString(), QString(), logFile.text(), logFile.verdict({logFiles.max(), logFileMb.max()})});
    // Built like the line cost: absolute times for the reader, the median ratio for the verdict.
    const BenchTarget& statusCost = targetOf(Figure::LongRunStatusCost);
    report.add({statusCost.title(),
                QStringLiteral("%1 → %2").arg(Report::spread(statusStart, 1, QStringLiteral("µs")),
                                              Report::spread(statusEnd, 1, QStringLiteral("µs"))),
                QString(), Report::spread(statusRatio, 2, QStringLiteral("×")), statusCost.text(),
                statusCost.verdict({statusRatio.median()}, complete)});
    // These figures have no target. They help to tell growth that levels off from growth that goes
    // on with each line.
    report.addNote(
        QStringLiteral("Long run: memory %1 at the start with the log window open; growth during the log "
                       "lines %2, of it during their second half %3.")
            .arg(Report::spread(startMb, 1, QStringLiteral("MB")),
                 Report::spread(linesGrowth, 1, QStringLiteral("MB")),
                 Report::spread(secondHalfGrowth, 1, QStringLiteral("MB"))));
}

void runStress(const BenchPaths& paths, const Options& options, Report& report)
{
    progress(QStringLiteral("Stress mode: %1 rounds of %2 s before, in and after the mode")
                 .arg(options.stressRounds)
                 .arg(options.stressSeconds));
    Samples before, stressed, after;
    for (int round = 0; round < options.stressRounds; ++round) {
        // The program measures three phases of the given length, hence three times the seconds
        // plus 120 s for the rest: phases of 10 s give a limit of 150 s.
        ProgramBench bench(paths.benchBin + QStringLiteral("/bench-stress-mode"),
                           {QStringLiteral("--seconds"), QString::number(options.stressSeconds)},
                           120 + 3 * options.stressSeconds);
        if (!bench.run()) {
            report.addFailure(QStringLiteral("Stress mode"), bench.error());
            return;
        }
        // The complete set of figures is handed over here, not one median per round as in
        // runLongRun().
        before.append(bench.figure(QStringLiteral("stress-idle-before-cores")));
        stressed.append(bench.figure(QStringLiteral("stress-cores")));
        after.append(bench.figure(QStringLiteral("stress-after-cores")));
    }
    // Processor use is given in cores, so 1.000 stands for one core kept fully busy.
    const BenchTarget& on = targetOf(Figure::StressModeOn);
    report.add({on.title(), Report::spread(stressed, 3, QStringLiteral("cores")), QString(), QString(),
                on.text(), on.verdict({stressed.median()})});
    // The use before the mode is shown as the reference, to let a reader see whether the
    // application has settled again. The verdict looks at the use afterwards alone.
    const BenchTarget& left = targetOf(Figure::StressModeLeft);
    report.add({left.title(), Report::spread(after, 3, QStringLiteral("cores")),
                QStringLiteral("%1 before the mode").arg(Report::spread(before, 3, QStringLiteral("cores"))),
                QString(), left.text(), left.verdict({after.median()})});
}
