// The benchmark runner: measures the application against its targets and
// prints one table (Markdown), optionally also written to a file.
//
//   toskal-bench [--quick]
//                [--only startup,instructions,firstseconds,idle,status,command,longrun,stress]
//                [--markdown FILE] [--note TEXT] [--rounds N] [--instruction-rounds N]
//                [--first-seconds-rounds N] [--idle-seconds S] [--idle-rounds N]
//                [--status-changes N] [--commands N] [--longrun-rounds N] [--stress-rounds N]
//                [--application PATH] [--displays offscreen,xvfb-gl,xvfb-software,wayland,xorg]
#include "benchoptions.h"
#include "benchpaths.h"
#include "benchtargets.h"
#include "childprogram.h"
#include "displayruns.h"
#include "displayserver.h"
#include "programruns.h"
#include "report.h"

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

// With an empty key, returns the file's first line; otherwise the text after the first colon of
// the first line that starts with the key. "model name : X" with the key "model name" gives "X".
// The result is empty when the file cannot be opened or no line matches, so a machine without that
// entry just leaves a gap in the heading.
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
            // Without a colon the index is -1, and mid(0) returns the whole line.
            const int colon = line.indexOf(QLatin1Char(':'));
            return line.mid(colon + 1).trimmed();
        }
    }
    return QString();
}

// Keeps the first three fields: "0.52 0.58 0.59 1/467 12345" becomes "0.52 0.58 0.59".
QString loadAverage()
{
    return firstLineOf(QStringLiteral("/proc/loadavg"), QString()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

// Runs the chosen benchmarks one after the other, first those that need a display, once per
// display, then those that bring a program of their own. All of them write into one report, which
// is printed at the end. Returns 2 when a needed file is missing or the Markdown file cannot be
// written, 1 when the report says that not everything ran, else 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    BenchPaths paths = BenchPaths::fromBuild();
    // Replaced before the check below, so that a path given by the user is checked as well.
    if (!options.application.isEmpty())
        paths.application = options.application;
    if (!paths.missing().isEmpty()) {
        std::fprintf(stderr, "missing: %s\n", paths.missing().toLocal8Bit().constData());
        return 2;
    }
    // Engines whose application has been ended are handed to this process,
    // which reaps them.
    ChildProgram::becomeSubreaper();

    // An empty --only list selects every benchmark.
    auto wanted = [&](const char* name) {
        return options.only.isEmpty() || options.only.contains(QLatin1String(name));
    };
    // Read before the first benchmark starts, as the runs themselves raise the load.
    const QString loadBefore = loadAverage();
    const QDateTime started = QDateTime::currentDateTime();

    Report report;
    QStringList displaysUsed;
    for (DisplayServer::Kind kind : DisplayServer::all()) {
        const QString name = DisplayServer::name(kind);
        // An empty --displays list likewise means every display.
        if (!options.displays.isEmpty() && !options.displays.contains(name))
            continue;
        const bool startup = wanted("startup");
        // Being asked for is not enough for these two: they also run only on displays for which
        // the figure has a target of its own, even when --only names them.
        const bool instructions = wanted("instructions") && hasOwnTarget(Figure::StartInstructions, name);
        const bool firstSeconds =
            wanted("firstseconds") && hasOwnTarget(Figure::FirstSecondsLaterStart, name);
        // Decided before the server is created, so no X server or compositor is started for a
        // display on which nothing would run.
        if (!startup && !instructions && !firstSeconds && !wanted("idle"))
            continue;
        // Lives for one pass of the loop, so the server of one display is gone before the next one
        // starts and cannot take processor time from its measurements.
        DisplayServer display(kind);
        // A display that does not come up costs only its own figures: the failure goes into the
        // report and the loop moves on to the next one.
        if (!display.start()) {
            report.addFailure(on(QStringLiteral("Start-up, memory and idle"), display), display.error());
            continue;
        }
        // Added only after a successful start, so the heading names the displays that were really
        // used.
        displaysUsed << display.title();
        if (startup)
            runStartup(paths, display, options, report);
        if (instructions)
            runInstructions(paths, display, options, report);
        if (firstSeconds)
            runFirstSeconds(paths, display, options, report);
        if (wanted("idle"))
            runIdle(paths, display, options, report);
        // Nothing of the display's session bus may outlive its runs.
        const QString left = display.stop();
        // stop() answers with what was left behind, so an empty string is the good case here.
        if (left.isEmpty())
            std::printf("%s: the session bus ended with the runs, no process left behind\n",
                        qPrintable(display.name()));
        else
            report.addFailure(on(QStringLiteral("Session bus"), display), left);
    }
    if (wanted("status")) {
        // The first run has change notification, the second polling only.
        runStatusLatency(paths, options, report, false);
        runStatusLatency(paths, options, report, true);
    }
    if (wanted("command"))
        runCommandLatency(paths, options, report);
    if (wanted("longrun"))
        runLongRun(paths, options, report);
    if (wanted("stress"))
        runStress(paths, options, report);

    // The number of cores is filled in first, then the four texts in a single call. That call does
    // not search inserted text again, so a percent sign followed by a digit in a processor or
    // system name cannot be mistaken for a placeholder.
    const QString machine =
        QStringLiteral("%1 cores, %2, Qt %3, %4 %5")
            .arg(sysconf(_SC_NPROCESSORS_ONLN))
            .arg(firstLineOf(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name")),
                 QString::fromLatin1(qVersion()), QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
    // Built after the last benchmark, because the duration and the second load average are taken
    // while this list is put together. A run of 754 s shows as 12.6 min.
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
    // The empty line before the note makes it a Markdown paragraph of its own.
    if (!options.note.isEmpty())
        heading << QString() << options.note;
    heading << QString()
            << QStringLiteral(
                   "Figures are median (min–max) over the rounds; latencies give percentiles over all "
                   "samples. A target is judged on the median.");

    // This is fixed text, not derived from the benchmarks: intervals, batch sizes and variable
    // names in it have to be changed by hand when the code they describe changes.
    report.addDetail(QStringLiteral(
        "How: every program runs in a HOME, runtime and temporary folder of its own. Start-up, memory and "
        "idle run once per display: offscreen (QT_QPA_PLATFORM=offscreen, QT_QUICK_BACKEND=software); on "
        "Xvfb "
        "(xcb) with OpenGL offered by Mesa (llvmpipe) through GLX and the scene graph left to each program "
        "(the "
        "reference draws with OpenGL, Toskal chooses the software scene graph there), and with "
        "QT_QUICK_BACKEND=software; on weston's headless back end (pixman renderer; the clients draw with "
        "EGL "
        "through Mesa's software rasteriser); and on a real X server, X.Org with its dummy video driver (a "
        "configuration of the benchmark's own, no input device, no virtual terminal taken, run as whoever "
        "runs "
        "the benchmark), with OpenGL offered by Mesa (llvmpipe) through GLX and the scene graph left to each "
        "program. The other benchmarks run offscreen. Start-up is the wall time from the fork of the program "
        "to the first frame its first Qt Quick window has swapped, noted by a hook preloaded into Toskal and "
        "the reference alike (bench/firstframe); Toskal runs from its bundle with the engine stand-ins and a "
        "calibrated engine. Processor time after the first frame is the program's own account "
        "(CLOCK_PROCESS_CPUTIME_ID) from the first frame to a timer of the hook that many seconds later; the "
        "frames are those its windows swapped meanwhile. Memory is VmHWM and VmRSS of /proc after the later "
        "start has settled. Instructions up to the first frame are callgrind's count (valgrind "
        "--tool=callgrind, every thread of the program's process) of a later start that the hook ends at its "
        "first frame, offscreen, as bench/profile.sh counts them. The processor time of the first seconds is "
        "read from outside, without the hook, that many seconds after the fork, on the real X server: the "
        "kernel's account of utime + stime (every thread of the process, those that ended included; the "
        "engine, a child, not counted), read to the nanosecond through the process's CPU-time clock "
        "(clock_getcpuclockid) rather than in the 10 ms clock ticks of /proc/<pid>/stat, which a note gives "
        "beside it. Idle is the CPU time of Toskal's threads over the "
        "window once the engine reported ready (status 0), its log file written as always; its wake-ups are "
        "the times its threads were put on a processor (context switches, preemptions included). Status "
        "latency runs from the rename that replaces the status file to the slot on the GUI thread, once as "
        "the application runs (the folder's change notification ends the wait between polls) and once with "
        "TOSKAL_STATUS_POLL_ONLY set (the 300 ms poll alone, as where the folder cannot be watched); command "
        "latency from SdkHelper::trigger() to the start of a recording command tool, next to the same tool "
        "started by a bare QProcess. The long run sends log lines through myMessageOutput with the log "
        "window "
        "open and the log file written, and status codes through MainWindow::onStatusChanged, in batches of "
        "1000 and 100, comparing the first and last five batches."));
    // Rendered once, so the terminal and the file get the same table.
    const QString text = report.markdown(heading);
    std::printf("\n%s", text.toUtf8().constData());
    if (!options.markdownFile.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so
        // results from an earlier run survive a failed write. The conditions stop at the first
        // failure, which means commit() is reached only after a complete write.
        QSaveFile file(options.markdownFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
            // The table has already been printed by now, so the figures are not lost with the
            // file.
            std::fprintf(stderr, "cannot write %s\n", options.markdownFile.toLocal8Bit().constData());
            return 2;
        }
    }
    // The code depends on whether everything ran; unmet() is not asked, so the number of missed
    // targets has no say of its own here.
    return report.allRan() ? 0 : 1;
}
