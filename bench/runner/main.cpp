// The benchmark runner: measures the application against its targets and
// prints one table (Markdown), optionally also written to a file.
//
//   toskal-bench [--quick] [--only startup,idle,status,command,longrun,stress]
//                [--markdown FILE] [--note TEXT] [--rounds N] [--idle-seconds S]
//                [--idle-rounds N] [--status-changes N] [--commands N]
//                [--longrun-rounds N] [--stress-rounds N] [--application PATH]
//                [--displays offscreen,xvfb-gl,xvfb-software,wayland]
#include "benchpaths.h"
#include "childprogram.h"
#include "displayserver.h"
#include "idlebench.h"
#include "programbench.h"
#include "report.h"
#include "startupbench.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace
{

struct Options {
    QStringList only;
    QStringList displays; // empty: all
    QString markdownFile;
    QString note;
    QString application; // another build of the application, to compare variants
    int rounds = 7;
    int settleMs = 3000;
    int idleSeconds = 60;
    int idleRounds = 3;
    int displayIdleRounds = 1; // on the display servers, beside the offscreen rounds
    int statusChanges = 200;
    int commands = 200;
    int longRunRounds = 3;
    int longRunLines = 100000;
    int longRunStatusChanges = 10000;
    int longRunBudgetSeconds = 600;
    int stressRounds = 3;
    int stressSeconds = 3;
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    if (arguments.contains(QStringLiteral("--quick"))) {
        options.rounds = 3;
        options.settleMs = 2000;
        options.idleSeconds = 10;
        options.idleRounds = 1;
        options.displayIdleRounds = 1;
        options.statusChanges = 40;
        options.commands = 40;
        options.longRunRounds = 1;
        options.longRunLines = 20000;
        options.longRunStatusChanges = 2000;
        options.longRunBudgetSeconds = 120;
        options.stressRounds = 1;
        options.stressSeconds = 2;
    }
    auto value = [&](const char* name, int* target) {
        const int index = arguments.indexOf(QLatin1String(name));
        if (index >= 0 && index + 1 < arguments.size())
            *target = arguments.at(index + 1).toInt();
    };
    value("--rounds", &options.rounds);
    value("--idle-seconds", &options.idleSeconds);
    value("--idle-rounds", &options.idleRounds);
    value("--status-changes", &options.statusChanges);
    value("--commands", &options.commands);
    value("--longrun-rounds", &options.longRunRounds);
    value("--stress-rounds", &options.stressRounds);
    const int only = arguments.indexOf(QStringLiteral("--only"));
    if (only >= 0 && only + 1 < arguments.size())
        options.only = arguments.at(only + 1).split(QLatin1Char(','));
    const int displays = arguments.indexOf(QStringLiteral("--displays"));
    if (displays >= 0 && displays + 1 < arguments.size())
        options.displays = arguments.at(displays + 1).split(QLatin1Char(','));
    const int markdown = arguments.indexOf(QStringLiteral("--markdown"));
    if (markdown >= 0 && markdown + 1 < arguments.size())
        options.markdownFile = arguments.at(markdown + 1);
    const int application = arguments.indexOf(QStringLiteral("--application"));
    if (application >= 0 && application + 1 < arguments.size())
        options.application = arguments.at(application + 1);
    const int note = arguments.indexOf(QStringLiteral("--note"));
    if (note >= 0 && note + 1 < arguments.size())
        options.note = arguments.at(note + 1);
    return options;
}

QString firstLineOf(const QString& file, const QString& key)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Files of /proc have no size: read them whole, not up to atEnd().
    const QStringList lines = QString::fromUtf8(input.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (key.isEmpty())
            return line;
        if (line.startsWith(key)) {
            const int colon = line.indexOf(QLatin1Char(':'));
            return line.mid(colon + 1).trimmed();
        }
    }
    return QString();
}

QString loadAverage()
{
    return firstLineOf(QStringLiteral("/proc/loadavg"), QString()).section(QLatin1Char(' '), 0, 2);
}

void progress(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

Report::Verdict verdict(bool met)
{
    return met ? Report::Met : Report::NotMet;
}

Samples scaled(const Samples& samples, double factor)
{
    Samples result;
    for (double value : samples.all())
        result.append(value * factor);
    return result;
}

// A figure measured on a display, as its row names it.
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
    if (!bench.run()) {
        report.addFailure(on(QStringLiteral("Start-up to first frame"), display), bench.error());
        return;
    }
    const double kbToMb = 1.0 / 1024.0;
    const QString startTarget = QStringLiteral("≤ 1.2 × reference");
    const QString memoryTarget = QStringLiteral("≤ 1.1 × reference");
    report.add({on(QStringLiteral("Start-up to first frame, first start (fresh HOME)"), display),
                Report::spread(bench.application.firstStartMs, 0, QStringLiteral("ms")),
                Report::spread(bench.reference.firstStartMs, 0, QStringLiteral("ms")),
                Report::spread(bench.firstStartRatio, 2, QStringLiteral("×")), startTarget,
                verdict(bench.firstStartRatio.median() <= 1.2)});
    report.add({on(QStringLiteral("Start-up to first frame, later start (same HOME)"), display),
                Report::spread(bench.application.laterStartMs, 0, QStringLiteral("ms")),
                Report::spread(bench.reference.laterStartMs, 0, QStringLiteral("ms")),
                Report::spread(bench.laterStartRatio, 2, QStringLiteral("×")), startTarget,
                verdict(bench.laterStartRatio.median() <= 1.2)});
    report.add({on(QStringLiteral("Processor time up to the first frame, later start"), display),
                Report::spread(bench.application.laterStartCpuMs, 0, QStringLiteral("ms")),
                Report::spread(bench.reference.laterStartCpuMs, 0, QStringLiteral("ms")),
                Report::spread(bench.laterStartCpuRatio, 2, QStringLiteral("×")),
                QStringLiteral("≤ 1.3 × reference"), verdict(bench.laterStartCpuRatio.median() <= 1.3)});
    report.add({on(QStringLiteral("Processor time in the %1 s after the first frame (engine start, first "
                                  "statuses), later start")
                       .arg(options.settleMs / 1000),
                   display),
                Report::spread(bench.application.settledCpuMs, 0, QStringLiteral("ms")),
                Report::spread(bench.reference.settledCpuMs, 0, QStringLiteral("ms")),
                Report::spread(bench.settledCpuRatio, 2, QStringLiteral("×")), QString(),
                Report::Informational});
    report.addNote(
        QStringLiteral("Start-up (later start) on %1: the application object exists after %2 in Toskal, %3 "
                       "in the reference; the rest is the building of the window up to its first frame.")
            .arg(display.title(),
                 Report::spread(bench.application.applicationObjectMs, 0, QStringLiteral("ms")),
                 Report::spread(bench.reference.applicationObjectMs, 0, QStringLiteral("ms"))));
    report.add({on(QStringLiteral("Peak memory (VmHWM), later start"), display),
                Report::spread(scaled(bench.application.peakKb, kbToMb), 1, QStringLiteral("MB")),
                Report::spread(scaled(bench.reference.peakKb, kbToMb), 1, QStringLiteral("MB")),
                Report::spread(bench.peakRatio, 2, QStringLiteral("×")), memoryTarget,
                verdict(bench.peakRatio.median() <= 1.1)});
    report.add({on(QStringLiteral("Steady memory (VmRSS %1 s after the first frame), later start")
                       .arg(options.settleMs / 1000),
                   display),
                Report::spread(scaled(bench.application.steadyKb, kbToMb), 1, QStringLiteral("MB")),
                Report::spread(scaled(bench.reference.steadyKb, kbToMb), 1, QStringLiteral("MB")),
                Report::spread(bench.steadyRatio, 2, QStringLiteral("×")), memoryTarget,
                verdict(bench.steadyRatio.median() <= 1.1)});
}

void runIdle(const BenchPaths& paths, const DisplayServer& display, const Options& options, Report& report)
{
    const int rounds = display.name() == DisplayServer::name(DisplayServer::Offscreen)
                           ? options.idleRounds
                           : options.displayIdleRounds;
    progress(QStringLiteral("Idle cost on %1: %2 rounds of %3 s, Toskal and the reference side by side")
                 .arg(display.title())
                 .arg(rounds)
                 .arg(options.idleSeconds));
    IdleBench bench(paths, display, rounds, options.idleSeconds);
    const QString figure =
        on(QStringLiteral("Idle CPU over %1 s, engine ready (share of one core)").arg(options.idleSeconds),
           display);
    if (!bench.run()) {
        report.addFailure(figure, bench.error());
        return;
    }
    report.add({figure, Report::spread(bench.applicationPercent, 3, QStringLiteral("%")),
                Report::spread(bench.referencePercent, 3, QStringLiteral("%")), QString(),
                QStringLiteral("≤ 0.094 %"), verdict(bench.applicationPercent.median() <= 0.094)});
    if (!bench.applicationWakeUps.isEmpty())
        report.addNote(QStringLiteral("Idle: Toskal's threads woke %1 times a second, the reference's %2 "
                                      "(times put on a processor, preemptions included).")
                           .arg(Report::spread(bench.applicationWakeUps, 1, QString()),
                                Report::spread(bench.referenceWakeUps, 1, QString())));
    if (!bench.enginePercent.isEmpty())
        report.addNote(
            QStringLiteral(
                "Idle on %1: the engine stand-in used %2 of one core meanwhile (not counted above).")
                .arg(display.title(), Report::spread(bench.enginePercent, 3, QStringLiteral("%"))));
}

QString distribution(const Samples& samples, const QString& unit)
{
    return QStringLiteral("p50 %1, p99 %2, max %3 %4 (n=%5)")
        .arg(Report::number(samples.median(), 1), Report::number(samples.percentile(99), 1),
             Report::number(samples.max(), 1), unit)
        .arg(samples.count());
}

// With change notification the status file is read as soon as it is
// replaced; with polling only (TOSKAL_STATUS_POLL_ONLY, as where its folder
// cannot be watched) at the next 300 ms poll.
void runStatusLatency(const BenchPaths& paths, const Options& options, Report& report, bool pollOnly)
{
    const QString way = pollOnly ? QStringLiteral("polling only") : QStringLiteral("change notification");
    progress(QStringLiteral("Status latency, %1: %2 replacements of the status file at random moments")
                 .arg(way)
                 .arg(options.statusChanges));
    QStringList arguments{QStringLiteral("--changes"), QString::number(options.statusChanges)};
    if (pollOnly)
        arguments << QStringLiteral("--poll-only");
    ProgramBench bench(paths.benchBin + QStringLiteral("/bench-status-latency"), arguments,
                       30 + options.statusChanges);
    const QString figure = QStringLiteral("Status latency, file replaced → GUI thread, %1").arg(way);
    if (!bench.run()) {
        report.addFailure(figure, bench.error());
        return;
    }
    const Samples latency = bench.figure(QStringLiteral("status-latency-ms"));
    if (pollOnly)
        report.add({figure + QStringLiteral(": median"), distribution(latency, QStringLiteral("ms")),
                    QString(), QString(), QStringLiteral("p50 near 150 ms (150 ± 30)"),
                    verdict(std::abs(latency.median() - 150.0) <= 30.0)});
    else
        report.add({figure + QStringLiteral(": median"), distribution(latency, QStringLiteral("ms")),
                    QString(), QString(), QStringLiteral("p50 < 5 ms, p99 < 20 ms"),
                    verdict(latency.median() < 5.0 && latency.percentile(99) < 20.0)});
    report.add({figure + QStringLiteral(": maximum"),
                Report::number(latency.max(), 1) + QStringLiteral(" ms"), QString(), QString(),
                QStringLiteral("< 320 ms"), verdict(latency.max() < 320.0)});
    const double missed = bench.figure(QStringLiteral("status-missed")).median();
    if (missed > 0)
        report.addNote(QStringLiteral("Status latency, %1: %2 changes never arrived.").arg(way).arg(missed));
}

void runCommandLatency(const BenchPaths& paths, const Options& options, Report& report)
{
    progress(
        QStringLiteral("Command latency: %1 commands, each next to a bare tool start").arg(options.commands));
    ProgramBench bench(paths.benchBin + QStringLiteral("/bench-command-latency"),
                       {QStringLiteral("--commands"), QString::number(options.commands),
                        QStringLiteral("--record"), QStringLiteral("{sandbox}/tool-starts")},
                       60 + options.commands);
    const QString figure = QStringLiteral("Command latency, trigger() → tool start");
    if (!bench.run()) {
        report.addFailure(figure, bench.error());
        return;
    }
    const Samples latency = bench.figure(QStringLiteral("command-latency-ms"));
    const Samples reference = bench.figure(QStringLiteral("command-reference-ms"));
    report.add({figure, distribution(latency, QStringLiteral("ms")),
                distribution(reference, QStringLiteral("ms")),
                QStringLiteral("p50 %1 ×").arg(Report::number(latency.median() / reference.median(), 2)),
                QStringLiteral("p99 < 20 ms"), verdict(latency.percentile(99) < 20.0)});
}

void runLongRun(const BenchPaths& paths, const Options& options, Report& report)
{
    progress(
        QStringLiteral("Long run: %1 rounds of %2 log lines and %3 status changes with the log window open "
                       "(at most %4 s each)")
            .arg(options.longRunRounds)
            .arg(options.longRunLines)
            .arg(options.longRunStatusChanges)
            .arg(options.longRunBudgetSeconds));
    Samples growth, linesGrowth, secondHalfGrowth, appendStart, appendEnd, appendRatio, statusStart,
        statusEnd, statusRatio, startMb, linesDone, changesDone, logFiles, logFileMb;
    for (int round = 0; round < options.longRunRounds; ++round) {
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
        auto value = [&](const char* name) { return bench.figure(QLatin1String(name)).median(); };
        startMb.append(value("rss-start-mb"));
        growth.append(value("rss-end-mb") - value("rss-start-mb"));
        linesGrowth.append(value("rss-after-lines-mb") - value("rss-start-mb"));
        secondHalfGrowth.append(value("rss-after-lines-mb") - value("rss-halfway-mb"));
        appendStart.append(value("append-start-us"));
        appendEnd.append(value("append-end-us"));
        appendRatio.append(value("append-end-us") / value("append-start-us"));
        statusStart.append(value("status-start-us"));
        statusEnd.append(value("status-end-us"));
        statusRatio.append(value("status-end-us") / value("status-start-us"));
        logFiles.append(value("log-files"));
        logFileMb.append(value("log-file-mb"));
        linesDone.append(value("lines-done"));
        changesDone.append(value("status-changes-done"));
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
    const bool complete =
        linesDone.min() >= options.longRunLines && changesDone.min() >= options.longRunStatusChanges;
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
    report.add({QStringLiteral("Long run: memory growth (%1)").arg(workload),
                Report::spread(growth, 1, QStringLiteral("MB")), QString(), QString(),
                QStringLiteral("< 10 MB"), verdict(complete && growth.median() < 10.0)});
    report.add({QStringLiteral("Long run: cost of one log line, end vs start"),
                QStringLiteral("%1 → %2").arg(Report::spread(appendStart, 1, QStringLiteral("µs")),
                                              Report::spread(appendEnd, 1, QStringLiteral("µs"))),
                QString(), Report::spread(appendRatio, 2, QStringLiteral("×")),
                QStringLiteral("flat (≤ 1.25 ×)"), verdict(complete && appendRatio.median() <= 1.25)});
    // Four files of at most 2 MB each, however much is logged.
    report.add(
        {QStringLiteral("Long run: log file on disk afterwards (files, total size)"),
         QStringLiteral("%1 files, %2")
             .arg(Report::number(logFiles.median(), 0), Report::spread(logFileMb, 1, QStringLiteral("MB"))),
         QString(), QString(), QStringLiteral("≤ 4 files, ≤ 8 MB"),
         verdict(logFiles.max() <= 4 && logFileMb.max() <= 8.0)});
    report.add({QStringLiteral("Long run: cost of one status change, end vs start"),
                QStringLiteral("%1 → %2").arg(Report::spread(statusStart, 1, QStringLiteral("µs")),
                                              Report::spread(statusEnd, 1, QStringLiteral("µs"))),
                QString(), Report::spread(statusRatio, 2, QStringLiteral("×")),
                QStringLiteral("flat (≤ 1.25 ×)"), verdict(complete && statusRatio.median() <= 1.25)});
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
        ProgramBench bench(paths.benchBin + QStringLiteral("/bench-stress-mode"),
                           {QStringLiteral("--seconds"), QString::number(options.stressSeconds)},
                           120 + 3 * options.stressSeconds);
        if (!bench.run()) {
            report.addFailure(QStringLiteral("Stress mode"), bench.error());
            return;
        }
        before.append(bench.figure(QStringLiteral("stress-idle-before-cores")));
        stressed.append(bench.figure(QStringLiteral("stress-cores")));
        after.append(bench.figure(QStringLiteral("stress-after-cores")));
    }
    report.add({QStringLiteral("Stress mode on (cpuState 2): process CPU time / wall time"),
                Report::spread(stressed, 3, QStringLiteral("cores")), QString(), QString(),
                QStringLiteral("0.9–1.1 cores"),
                verdict(stressed.median() >= 0.9 && stressed.median() <= 1.1)});
    report.add({QStringLiteral("Stress mode left: process CPU time / wall time"),
                Report::spread(after, 3, QStringLiteral("cores")),
                QStringLiteral("%1 before the mode").arg(Report::spread(before, 3, QStringLiteral("cores"))),
                QString(), QStringLiteral("near 0 (< 0.1 cores)"), verdict(after.median() < 0.1)});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    BenchPaths paths = BenchPaths::fromBuild();
    if (!options.application.isEmpty())
        paths.application = options.application;
    if (!paths.missing().isEmpty()) {
        std::fprintf(stderr, "missing: %s\n", paths.missing().toLocal8Bit().constData());
        return 2;
    }
    // Engines whose application has been ended are handed to this process,
    // which reaps them.
    ChildProgram::becomeSubreaper();

    auto wanted = [&](const char* name) {
        return options.only.isEmpty() || options.only.contains(QLatin1String(name));
    };
    const QString loadBefore = loadAverage();
    const QDateTime started = QDateTime::currentDateTime();

    Report report;
    QStringList displaysUsed;
    for (DisplayServer::Kind kind : DisplayServer::all()) {
        if (!options.displays.isEmpty() && !options.displays.contains(DisplayServer::name(kind)))
            continue;
        if (!wanted("startup") && !wanted("idle"))
            break;
        DisplayServer display(kind);
        if (!display.start()) {
            report.addFailure(on(QStringLiteral("Start-up, memory and idle"), display), display.error());
            continue;
        }
        displaysUsed << display.title();
        if (wanted("startup"))
            runStartup(paths, display, options, report);
        if (wanted("idle"))
            runIdle(paths, display, options, report);
        // Nothing of the display's session bus may outlive its runs.
        const QString left = display.stop();
        if (left.isEmpty())
            std::printf("%s: the session bus ended with the runs, no process left behind\n",
                        qPrintable(display.name()));
        else
            report.addFailure(on(QStringLiteral("Session bus"), display), left);
    }
    if (wanted("status")) {
        runStatusLatency(paths, options, report, false);
        runStatusLatency(paths, options, report, true);
    }
    if (wanted("command"))
        runCommandLatency(paths, options, report);
    if (wanted("longrun"))
        runLongRun(paths, options, report);
    if (wanted("stress"))
        runStress(paths, options, report);

    const QString machine =
        QStringLiteral("%1 cores, %2, Qt %3, %4 %5")
            .arg(sysconf(_SC_NPROCESSORS_ONLN))
            .arg(firstLineOf(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name")),
                 QString::fromLatin1(qVersion()), QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
    QStringList heading{
        QStringLiteral("# Benchmark results"),
        QString(),
        QStringLiteral(
            "Run of %1 (%2 min), `./bench.sh`, Release build. Start-up, memory and idle on: %3; the "
            "other benchmarks offscreen with the software scene graph.")
            .arg(started.toString(Qt::ISODate))
            .arg(double(started.secsTo(QDateTime::currentDateTime())) / 60.0, 0, 'f', 1)
            .arg(displaysUsed.join(QStringLiteral("; "))),
        QString(),
        QStringLiteral("Machine: %1. Load average (1, 5, 15 min) %2 before, %3 after.")
            .arg(machine, loadBefore, loadAverage()),
    };
    if (!options.note.isEmpty())
        heading << QString() << options.note;
    heading << QString()
            << QStringLiteral(
                   "Figures are median (min–max) over the rounds; latencies give percentiles over all "
                   "samples. A target is judged on the median.");

    report.addDetail(QStringLiteral(
        "How: every program runs in a HOME, runtime and temporary folder of its own. Start-up, memory and "
        "idle run once per display: offscreen (QT_QPA_PLATFORM=offscreen, QT_QUICK_BACKEND=software), on "
        "Xvfb "
        "(xcb) with the default scene graph drawn by Mesa through GLX and with QT_QUICK_BACKEND=software, "
        "and "
        "on weston's headless back end (pixman renderer; the clients draw with EGL through Mesa's software "
        "rasteriser); the other benchmarks run offscreen. Start-up is the wall time from the fork of the "
        "program to "
        "the "
        "first frame its first Qt Quick window has swapped, noted by a hook preloaded into Toskal and the "
        "reference "
        "alike (bench/firstframe); Toskal runs from its bundle with the engine stand-ins and a calibrated "
        "engine. "
        "Processor time after the first frame is the program's own account (CLOCK_PROCESS_CPUTIME_ID) from "
        "the "
        "first frame to a timer of the hook that many seconds later. "
        "Memory is VmHWM and VmRSS of /proc after the later start has settled. Idle is the CPU time of "
        "Toskal's "
        "threads over the window once the engine reported ready (status 0), its log file written as always. "
        "Status latency runs from the "
        "rename "
        "that replaces the status file to the slot on the GUI thread, once as the application runs (the "
        "folder's change notification ends the wait between polls) and once with "
        "TOSKAL_STATUS_POLL_ONLY set (the 300 ms poll alone, as where the folder cannot be watched); "
        "command latency from "
        "SdkHelper::trigger() "
        "to the start of a recording command tool, next to the same tool started by a bare QProcess. The "
        "long run "
        "sends log lines through myMessageOutput with the log window open and the log file written, and "
        "status codes through "
        "MainWindow::onStatusChanged, in batches of 1000 and 100, comparing the first and last five "
        "batches."));
    const QString text = report.markdown(heading);
    std::printf("\n%s", text.toUtf8().constData());
    if (!options.markdownFile.isEmpty()) {
        QSaveFile file(options.markdownFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", options.markdownFile.toLocal8Bit().constData());
            return 2;
        }
    }
    return report.allRan() ? 0 : 1;
}
