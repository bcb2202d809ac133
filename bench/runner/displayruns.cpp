/*
 * Runs the benchmarks of one display and writes their results into the report. Each run function
 * announces itself, builds a bench from the options, runs it and only then reads its samples; if
 * the run fails, it adds a single failure row and returns. Most rows set Toskal against the
 * reference and are judged on their ratio, while frames and idle cost are judged on Toskal's own
 * values. The display's name() selects the target, and its title() is what the reader sees.
 */
#include "displayruns.h"

#include "benchoptions.h"
#include "benchpaths.h"
#include "benchtargets.h"
#include "displayserver.h"
#include "firstsecondsbench.h"
#include "idlebench.h"
#include "instructionsbench.h"
#include "progress.h"
#include "report.h"
#include "startupbench.h"

namespace
{

// Returns a new set and leaves the given samples as they are, so the bench's raw values stay in
// their own unit.
Samples scaled(const Samples& samples, double factor)
{
    Samples result;
    for (double value : samples.all())
        result.append(value * factor);
    return result;
}

// Takes the title of the general entry, which is enough because the entries for single displays
// repeat the same name. A %1 in it is left for the caller to fill.
QString nameOf(Figure figure)
{
    return targetOf(figure).title();
}

// A figure set against the reference: its target, the display's own where
// it has one, is on the ratio's median.
Report::Row againstReference(Figure figure, const QString& display, const QString& name,
                             const QString& measured, const QString& reference, const Samples& ratio)
{
    // Without limits in the entry the target text is empty and the row is informational, but the
    // ratio is still shown.
    const BenchTarget& target = targetOf(figure, display);
    // The verdict rests on the median of the ratio's samples, not on a quotient formed from the
    // two columns before it. Exactly one value is passed, so only figures with at most one limit
    // can go through here.
    return {name,          measured,
            reference,     Report::spread(ratio, 2, QStringLiteral("×")),
            target.text(), target.verdict({ratio.median()})};
}

} // namespace

// Callers fill a %1 of the figure's own before they pass it in. The result reads like "Peak memory
// (VmHWM), later start — Xvfb, software scene graph".
QString on(const QString& figure, const DisplayServer& display)
{
    return QStringLiteral("%1 — %2").arg(figure, display.title());
}

void runStartup(const BenchPaths& paths, const DisplayServer& display, const Options& options, Report& report)
{
    progress(QStringLiteral("Start-up and memory on %1: %2 rounds of Toskal and the reference, alternating")
                 .arg(display.title())
                 .arg(options.rounds));
    StartupBench bench(paths, display, options.rounds, options.settleMs);
    // One failure row stands for all start-up and memory figures of this display; none of the rows
    // below is added then.
    if (!bench.run()) {
        report.addFailure(on(QStringLiteral("Start-up to first frame"), display), bench.error());
        return;
    }
    // The memory samples are in units of 1024 bytes: 204800 of them are shown as 200 MB.
    const double kbToMb = 1.0 / 1024.0;
    // The settling time as the titles name it, in seconds: 10000 ms becomes "10".
    const QString settle = QString::number(options.settleMs / 1000);
    // Adds one row judged by its ratio. The name must already have its seconds filled in, since
    // only the display's title is added here.
    auto add = [&](Figure figure, const QString& name, const QString& measured, const QString& reference,
                   const Samples& ratio) {
        report.add(againstReference(figure, display.name(), on(name, display), measured, reference, ratio));
    };
    auto ms = [](const Samples& samples) { return Report::spread(samples, 0, QStringLiteral("ms")); };
    auto mb = [&](const Samples& samples) {
        return Report::spread(scaled(samples, kbToMb), 1, QStringLiteral("MB"));
    };
    add(Figure::FirstStart, nameOf(Figure::FirstStart), ms(bench.application.firstStartMs),
        ms(bench.reference.firstStartMs), bench.firstStartRatio);
    add(Figure::LaterStart, nameOf(Figure::LaterStart), ms(bench.application.laterStartMs),
        ms(bench.reference.laterStartMs), bench.laterStartRatio);
    add(Figure::StartProcessorTime, nameOf(Figure::StartProcessorTime), ms(bench.application.laterStartCpuMs),
        ms(bench.reference.laterStartCpuMs), bench.laterStartCpuRatio);
    // Only "xvfb-gl" has a limit for this figure, 10 times the reference; on the other displays
    // the row is informational.
    add(Figure::SettledProcessorTime, nameOf(Figure::SettledProcessorTime).arg(settle),
        ms(bench.application.settledCpuMs), ms(bench.reference.settledCpuMs), bench.settledCpuRatio);
    // Frames have an absolute limit, 20 on "xvfb-gl", so Toskal's median count is judged by
    // itself. The reference's count is only shown and the ratio column stays empty.
    const BenchTarget& frames = targetOf(Figure::SettledFrames, display.name());
    report.add({on(frames.title().arg(settle), display),
                Report::spread(bench.application.settledFrames, 0, QString()),
                Report::spread(bench.reference.settledFrames, 0, QString()), QString(), frames.text(),
                frames.verdict({bench.application.settledFrames.median()})});
    report.addNote(
        QStringLiteral("Start-up (later start) on %1: the application object exists after %2 in Toskal, %3 "
                       "in the reference; the rest is the building of the window up to its first frame.")
            .arg(display.title(), ms(bench.application.applicationObjectMs),
                 ms(bench.reference.applicationObjectMs)));
    // The limit depends on the display: 1.2 offscreen, 0.95 on "xvfb-gl" and 1.1 elsewhere. With
    // 0.95 Toskal has to stay below the reference, so a ratio of 0.96 misses.
    add(Figure::PeakMemory, nameOf(Figure::PeakMemory), mb(bench.application.peakKb),
        mb(bench.reference.peakKb), bench.peakRatio);
    add(Figure::SteadyMemory, nameOf(Figure::SteadyMemory).arg(settle), mb(bench.application.steadyKb),
        mb(bench.reference.steadyKb), bench.steadyRatio);
}

// Does not ask whether the display has a target of its own; that choice is the caller's, through
// hasOwnTarget(). Without one the measurement still runs and ends in an informational row.
void runInstructions(const BenchPaths& paths, const DisplayServer& display, const Options& options,
                     Report& report)
{
    progress(
        QStringLiteral("Instructions up to the first frame on %1 (callgrind): %2 rounds of Toskal and the "
                       "reference")
            .arg(display.title())
            .arg(options.instructionRounds));
    InstructionsBench bench(paths, display, options.instructionRounds);
    // Built once, so that a failure and a result appear under the same name.
    const QString figure = on(nameOf(Figure::StartInstructions), display);
    if (!bench.run()) {
        report.addFailure(figure, bench.error());
        return;
    }
    auto millions = [](const Samples& samples) { return Report::spread(samples, 1, QStringLiteral("M")); };
    report.add(againstReference(Figure::StartInstructions, display.name(), figure,
                                millions(bench.applicationMillions), millions(bench.referenceMillions),
                                bench.ratio));
}

void runFirstSeconds(const BenchPaths& paths, const DisplayServer& display, const Options& options,
                     Report& report)
{
    progress(
        QStringLiteral("Processor time of the first %1 s on %2, read from outside: %3 rounds of Toskal and "
                       "the reference, alternating")
            .arg(options.firstSeconds)
            .arg(display.title())
            .arg(options.firstSecondsRounds));
    FirstSecondsBench bench(paths, display, options.firstSecondsRounds, options.firstSeconds);
    const QString seconds = QString::number(options.firstSeconds);
    // The failure row carries the later start's name but stands for both figures, as one bench
    // measures the two.
    if (!bench.run()) {
        report.addFailure(on(nameOf(Figure::FirstSecondsLaterStart).arg(seconds), display), bench.error());
        return;
    }
    auto ms = [](const Samples& samples) { return Report::spread(samples, 0, QStringLiteral("ms")); };
    // The first start has no limit on any display. The later start below has one only on "xorg",
    // 1.3 times the reference.
    report.add(againstReference(Figure::FirstSecondsFirstStart, display.name(),
                                on(nameOf(Figure::FirstSecondsFirstStart).arg(seconds), display),
                                ms(bench.applicationFirstMs), ms(bench.referenceFirstMs), bench.firstRatio));
    report.add(againstReference(Figure::FirstSecondsLaterStart, display.name(),
                                on(nameOf(Figure::FirstSecondsLaterStart).arg(seconds), display),
                                ms(bench.applicationLaterMs), ms(bench.referenceLaterMs), bench.laterRatio));
    // The readings in clock ticks are given for comparison only and get no verdict. They are
    // coarse: with the usual 100 ticks a second, one tick is 10 ms.
    report.addNote(
        QStringLiteral("Processor time in the first %1 s on %2, later start, in the clock ticks of "
                       "/proc/<pid>/stat: %3 in Toskal, %4 in the reference.")
            .arg(seconds, display.title(), ms(bench.applicationLaterTicksMs),
                 ms(bench.referenceLaterTicksMs)));
}

void runIdle(const BenchPaths& paths, const DisplayServer& display, const Options& options, Report& report)
{
    // Offscreen has a round count of its own; all other displays share displayIdleRounds.
    const int rounds = display.name() == DisplayServer::name(DisplayServer::Offscreen)
                           ? options.idleRounds
                           : options.displayIdleRounds;
    progress(QStringLiteral("Idle cost on %1: %2 rounds of %3 s, Toskal and the reference side by side")
                 .arg(display.title())
                 .arg(rounds)
                 .arg(options.idleSeconds));
    IdleBench bench(paths, display, rounds, options.idleSeconds);
    // Looked up without a display because this figure has one entry for all of them.
    const BenchTarget& target = targetOf(Figure::IdleProcessorTime);
    const QString figure = on(target.title().arg(options.idleSeconds), display);
    if (!bench.run()) {
        report.addFailure(figure, bench.error());
        return;
    }
    // Judged on Toskal's share alone, with the reference shown beside it. The limit of 0.05 %
    // allows 30 ms of processor time in 60 s.
    report.add({figure, Report::spread(bench.applicationPercent, 3, QStringLiteral("%")),
                Report::spread(bench.referencePercent, 3, QStringLiteral("%")), QString(), target.text(),
                target.verdict({bench.applicationPercent.median()})});
    // Beside the share: what it costs is mostly how often something wakes.
    const BenchTarget& wakeUps = targetOf(Figure::IdleWakeUps, display.name());
    // Without wake-up samples the measurement counts as incomplete, so the row is not met,
    // whatever the median of an empty set would give. The limit of 0.5 a second allows 30 wake-ups
    // in 60 s.
    report.add({on(wakeUps.title().arg(options.idleSeconds), display),
                Report::spread(bench.applicationWakeUps, 1, QStringLiteral("/s")),
                Report::spread(bench.referenceWakeUps, 1, QStringLiteral("/s")), QString(), wakeUps.text(),
                wakeUps.verdict({bench.applicationWakeUps.median()}, !bench.applicationWakeUps.isEmpty())});
    // The note is left out when the engine's share was not sampled.
    if (!bench.enginePercent.isEmpty())
        report.addNote(
            QStringLiteral(
                "Idle on %1: the engine stand-in used %2 of one core meanwhile (not counted above).")
                .arg(display.title(), Report::spread(bench.enginePercent, 3, QStringLiteral("%"))));
}
