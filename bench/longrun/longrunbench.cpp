// Long run: the controller with its log window open takes many log lines
// through the log handler and many status changes, as in days of use. Shows
// whether memory grows and whether one append or one status change costs
// more at the end than at the start.
//
// A time budget keeps a run whose cost per line has run away from going on
// for hours: each part stops early once its share is used up (after enough
// batches to compare the start with the end) and reports how far it got.
//
// Arguments: --results <file> [--lines N] [--status-changes N] [--budget-seconds S]
//            [--without-log-window] [--without-log-file]
#include "filehelper.h"
#include "globalsettings.h"
#include "logfile.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "monotonicclock.h"
#include "procfs.h"
#include "resultfile.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QQuickWindow>
#include <QThread>

#include <cstdio>
#include <vector>

namespace
{

const int batchSize = 1000;
const int statusBatchSize = 100;
// Batches averaged for "start" and for "end".
const int edgeBatches = 5;

// The engine's status codes the controller knows, and a few it does not.
const int statusCodes[] = {1, 0, -11, 0, -6, -11, 0, -13, -2, -3, -4, -1, -10, 0, -14, 0, 7, -12, 0, 42};

void processEventsFor(int ms)
{
    const std::int64_t until = monotonicNs() + std::int64_t(ms) * 1000000;
    while (monotonicNs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

// Runs the GUI thread's queue until everything posted so far, and
// everything that posted in turn, has been handled: a marker travels the
// same two queued hops a log line takes (controller, then log window).
void drain(MainWindow* window)
{
    bool arrived = false;
    QMetaObject::invokeMethod(
        window,
        [window, &arrived] {
            QMetaObject::invokeMethod(
                window, [&arrived] { arrived = true; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    while (!arrived)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double residentMb()
{
    return double(ProcFs::ownMemoryKb("VmRSS")) / 1024.0;
}

double average(const std::vector<double>& values, size_t from, size_t count)
{
    double sum = 0;
    for (size_t index = from; index < from + count; ++index)
        sum += values.at(index);
    return sum / double(count);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = app.arguments();
    ResultFile results(ResultFile::option(arguments, QStringLiteral("results")));
    const int lines =
        ResultFile::option(arguments, QStringLiteral("lines"), QStringLiteral("100000")).toInt();
    const int changes =
        ResultFile::option(arguments, QStringLiteral("status-changes"), QStringLiteral("10000")).toInt();
    const double budgetSeconds =
        ResultFile::option(arguments, QStringLiteral("budget-seconds"), QStringLiteral("600")).toDouble();
    const int batches = lines / batchSize;
    const int statusBatches = changes / statusBatchSize;
    if (!results.isOpen() || batches < 2 * edgeBatches || statusBatches < 2 * edgeBatches) {
        std::fprintf(
            stderr,
            "usage: %s --results <file> [--lines N>=%d] [--status-changes N>=%d] [--budget-seconds S]\n",
            argv[0], 2 * edgeBatches * batchSize, 2 * edgeBatches * statusBatchSize);
        return 64;
    }

    Q_INIT_RESOURCE(res);
    GS* settings = GS::instance();
    qInstallMessageHandler(myMessageOutput);
    // As in the application, every line also goes to the log file, unless
    // asked (to tell its share from the rest).
    LogFile* logFile = nullptr;
    if (!arguments.contains(QStringLiteral("--without-log-file"))) {
        logFile = new LogFile(LogFile::defaultFolder());
        setLogFile(logFile);
    }
    FileHelper::cleanWorkingDirectory();
    // No engine here; a ready status keeps the listener from reporting a
    // missing file three times a second.
    {
        const QString statusFile = QString::fromStdString(settings->penSettingsPath);
        QDir().mkpath(QFileInfo(statusFile).absolutePath());
        QFile file(statusFile);
        file.open(QIODevice::WriteOnly);
        file.write("Result=0\n");
    }

    MainWindow* window =
        new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"));
    mainWindow = window;
    // The log window is what a long run strains; without it (to tell its
    // share from the rest) only when asked.
    if (!arguments.contains(QStringLiteral("--without-log-window")))
        window->openLogWindow();
    processEventsFor(1500);
    drain(window);

    const double startMb = residentMb();
    const QByteArray padding(64, 'x');
    const std::int64_t startedNs = monotonicNs();
    auto budgetUsed = [&](double share) {
        return double(monotonicNs() - startedNs) / 1e9 > budgetSeconds * share;
    };

    std::vector<double> appendUs;
    std::vector<double> linesMb;
    int line = 0;
    for (int batch = 0; batch < batches; ++batch) {
        if (batch >= 2 * edgeBatches && budgetUsed(0.75))
            break;
        const std::int64_t started = monotonicNs();
        for (int index = 0; index < batchSize; ++index)
            qDebug().noquote() << "long run line" << ++line << padding;
        drain(window);
        appendUs.push_back(double(monotonicNs() - started) / 1000.0 / batchSize);
        // Untimed: the window draws what came in, as it would between
        // bursts of log lines.
        processEventsFor(10);
        linesMb.push_back(residentMb());
    }
    const double afterLinesMb = residentMb();

    std::vector<double> statusUs;
    int change = 0;
    for (int batch = 0; batch < statusBatches; ++batch) {
        if (batch >= 2 * edgeBatches && budgetUsed(1.0))
            break;
        const std::int64_t started = monotonicNs();
        for (int index = 0; index < statusBatchSize; ++index, ++change)
            window->onStatusChanged(statusCodes[change % int(sizeof statusCodes / sizeof *statusCodes)]);
        drain(window);
        statusUs.push_back(double(monotonicNs() - started) / 1000.0 / statusBatchSize);
        processEventsFor(10);
    }
    processEventsFor(500);
    const double endMb = residentMb();

    for (double us : appendUs)
        results.add("append-batch-us", us);
    results.add("append-start-us", average(appendUs, 0, edgeBatches));
    results.add("append-end-us", average(appendUs, appendUs.size() - edgeBatches, edgeBatches));
    for (double us : statusUs)
        results.add("status-batch-us", us);
    results.add("status-start-us", average(statusUs, 0, edgeBatches));
    results.add("status-end-us", average(statusUs, statusUs.size() - edgeBatches, edgeBatches));
    results.add("rss-start-mb", startMb);
    results.add("rss-halfway-mb", linesMb.at(linesMb.size() / 2 - 1));
    results.add("lines-done", double(line));
    results.add("status-changes-done", double(change));
    results.add("rss-after-lines-mb", afterLinesMb);
    results.add("rss-end-mb", endMb);
    results.add("rss-peak-mb", double(ProcFs::ownMemoryKb("VmHWM")) / 1024.0);
    if (logFile) {
        logFile->flush(60000);
        qint64 bytes = 0;
        const QStringList files = logFile->existingFiles();
        for (const QString& file : files)
            bytes += QFileInfo(file).size();
        results.add("log-files", double(files.size()));
        results.add("log-file-mb", double(bytes) / 1024.0 / 1024.0);
    }
    std::fflush(stdout);
    // Like the application, the controller lives until the process ends.
    std::_Exit(0);
}
