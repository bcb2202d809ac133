// Command latency: from SdkHelper::trigger() on the GUI thread to the start
// of the command tool, with the engine ready (status 0). The tool beside
// this program is a recording stand-in that notes its start time. Each
// command alternates with a reference run: the same tool started by a bare
// QProcess on a fresh thread, the least such a start can cost.
//
// Arguments: --results <file> --record <file> [--commands N]
#include "globalsettings.h"
#include "messagehandler.h"
#include "monotonicclock.h"
#include "resultfile.h"
#include "sdkhelper.h"
#include "statuslistener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <random>
#include <thread>

namespace
{

const std::int64_t toolTimeoutNs = 10000000000;

void processEventsFor(int ms)
{
    const std::int64_t until = monotonicNs() + std::int64_t(ms) * 1000000;
    while (monotonicNs() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(500);
    }
}

// The start time of the tool run number index (0-based), once recorded; 0
// when it has not started within the time limit.
std::int64_t waitForRecord(const QString& record, int index)
{
    const std::int64_t deadline = monotonicNs() + toolTimeoutNs;
    while (monotonicNs() < deadline) {
        QFile file(record);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            if (lines.size() > index + 1 || (lines.size() == index + 1 && !lines.last().isEmpty()))
                return lines.at(index).split(' ').value(1).toLongLong();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    ResultFile results(ResultFile::option(arguments, QStringLiteral("results")));
    const QString record = ResultFile::option(arguments, QStringLiteral("record"));
    const int commands =
        ResultFile::option(arguments, QStringLiteral("commands"), QStringLiteral("200")).toInt();
    if (!results.isOpen() || record.isEmpty() || commands <= 0) {
        std::fprintf(stderr, "usage: %s --results <file> --record <file> [--commands N]\n", argv[0]);
        return 64;
    }
    QFile::remove(record);
    // Inherited by every tool run, the product's and the reference's.
    qputenv("BENCH_COMMAND_RECORD_FILE", QFile::encodeName(record));

    qInstallMessageHandler(myMessageOutput);
    const QString statusFile = QString::fromStdString(GS::instance()->penSettingsPath);
    QDir().mkpath(QFileInfo(statusFile).absolutePath());

    // The engine is ready: the listener has to read that before commands go
    // out without waiting.
    StatusListener* listener = StatusListener::instance();
    {
        QFile file(statusFile + QStringLiteral(".next"));
        file.open(QIODevice::WriteOnly);
        file.write("Result=0\n");
        file.close();
        QFile::rename(file.fileName(), statusFile);
    }
    const std::int64_t readyDeadline = monotonicNs() + 5000000000;
    while (listener->currentStatus() != 0 && monotonicNs() < readyDeadline)
        processEventsFor(10);
    if (listener->currentStatus() != 0) {
        std::fprintf(stderr, "the status listener never read the ready status\n");
        return 1;
    }

    SdkHelper* sdk = SdkHelper::instance(nullptr);
    std::mt19937 random(7u);
    std::uniform_int_distribution<int> pause(20, 60);
    int runs = 0;
    int failures = 0;
    for (int command = 0; command < commands; ++command) {
        // Who goes first alternates, so a slow phase of the machine hits
        // both alike.
        for (int turn = 0; turn < 2; ++turn) {
            const bool product = (turn == 0) == (command % 2 == 0);
            std::int64_t started = 0;
            std::thread reference;
            if (product) {
                started = monotonicNs();
                sdk->trigger(EngineCommand::SensorViewer);
            } else {
                started = monotonicNs();
                reference = std::thread([] {
                    QProcess tool;
                    tool.setWorkingDirectory(QCoreApplication::applicationDirPath());
                    tool.start(QStringLiteral("./toskal-sdk"), {QStringLiteral("v")}, QIODevice::ReadWrite);
                    tool.waitForFinished(30000);
                });
            }
            const std::int64_t toolStarted = waitForRecord(record, runs++);
            if (reference.joinable())
                reference.join();
            if (!toolStarted) {
                ++failures;
                break;
            }
            results.add(product ? "command-latency-ms" : "command-reference-ms",
                        nsToMs(toolStarted - started));
            // The run's thread ends and is cleaned up before the next one.
            processEventsFor(pause(random));
        }
        if (failures)
            break;
    }
    results.add("command-failures", double(failures));
    return failures ? 1 : 0;
}
