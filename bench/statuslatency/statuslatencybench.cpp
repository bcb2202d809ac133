// Status latency: from the moment the engine's status file is replaced (a
// rename, as an engine writes it) to the moment the new code reaches a
// receiver on the GUI thread through the status listener. The file is
// replaced at random moments, never faster than the listener can follow.
//
// Arguments: --results <file> [--changes N] [--min-gap-ms A] [--max-gap-ms B]
//            [--poll-only]
// --poll-only sets TOSKAL_STATUS_POLL_ONLY for the listener: no change
// notification, only its 300 ms poll, as where the folder cannot be watched.
#include "globalsettings.h"
#include "messagehandler.h"
#include "monotonicclock.h"
#include "resultfile.h"
#include "statuslistener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{

// Codes 1000, 1001, ...: every replacement is a change, and the code tells
// which replacement it was.
const int firstCode = 1000;

class LatencyReceiver : public QObject
{
    Q_OBJECT
public:
    LatencyReceiver(const std::vector<std::atomic<std::int64_t>>& replacedNs, ResultFile& results)
        : replacedNs(replacedNs)
        , results(results)
    {
    }

    int received = 0;
    int unexpected = 0;

public slots:
    void onStatusChanged(int id)
    {
        const std::int64_t now = monotonicNs();
        const int index = id - firstCode;
        if (index < 0 || index >= int(replacedNs.size()) || replacedNs[size_t(index)] == 0) {
            ++unexpected;
            return;
        }
        ++received;
        results.add("status-latency-ms", nsToMs(now - replacedNs[size_t(index)]));
    }

private:
    const std::vector<std::atomic<std::int64_t>>& replacedNs;
    ResultFile& results;
};

bool replaceStatusFile(const QString& path, int code)
{
    const QByteArray next = QFile::encodeName(path + QStringLiteral(".next"));
    FILE* file = std::fopen(next.constData(), "w");
    if (!file)
        return false;
    std::fprintf(file, "Result=%d\n", code);
    std::fclose(file);
    return std::rename(next.constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    ResultFile results(ResultFile::option(arguments, QStringLiteral("results")));
    const int changes =
        ResultFile::option(arguments, QStringLiteral("changes"), QStringLiteral("200")).toInt();
    const int minGapMs =
        ResultFile::option(arguments, QStringLiteral("min-gap-ms"), QStringLiteral("350")).toInt();
    const int maxGapMs =
        ResultFile::option(arguments, QStringLiteral("max-gap-ms"), QStringLiteral("600")).toInt();
    if (!results.isOpen() || changes <= 0 || minGapMs <= 0 || maxGapMs < minGapMs) {
        std::fprintf(stderr,
                     "usage: %s --results <file> [--changes N] [--min-gap-ms A] [--max-gap-ms B] "
                     "[--poll-only]\n",
                     argv[0]);
        return 64;
    }
    if (arguments.contains(QStringLiteral("--poll-only")))
        qputenv("TOSKAL_STATUS_POLL_ONLY", "1");

    qInstallMessageHandler(myMessageOutput);
    const QString statusFile = QString::fromStdString(GS::instance()->penSettingsPath);
    QDir().mkpath(QFileInfo(statusFile).absolutePath());

    std::vector<std::atomic<std::int64_t>> replacedNs(static_cast<size_t>(changes));
    for (auto& ns : replacedNs)
        ns = 0;
    LatencyReceiver receiver(replacedNs, results);
    QObject::connect(StatusListener::instance(), SIGNAL(statusChanged(int)), &receiver,
                     SLOT(onStatusChanged(int)));

    // The engine's side, on a thread of its own like a separate process.
    std::atomic<bool> writerDone{false};
    std::atomic<int> writeFailures{0};
    std::thread writer([&] {
        std::mt19937 random(20240611u);
        std::uniform_int_distribution<int> gap(minGapMs, maxGapMs);
        for (int change = 0; change < changes; ++change) {
            QThread::msleep(static_cast<unsigned long>(gap(random)));
            replacedNs[size_t(change)] = monotonicNs();
            if (!replaceStatusFile(statusFile, firstCode + change))
                ++writeFailures;
        }
        writerDone = true;
    });

    QTimer check;
    std::int64_t doneSince = 0;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!writerDone)
            return;
        if (!doneSince)
            doneSince = monotonicNs();
        // The last change needs one more poll period at most.
        if (receiver.received >= changes || monotonicNs() - doneSince > 2000000000)
            QCoreApplication::quit();
    });
    check.start(50);
    QCoreApplication::exec();
    writer.join();

    results.add("status-missed", double(changes - receiver.received));
    results.add("status-unexpected", double(receiver.unexpected + writeFailures));
    delete StatusListener::instance();
    return receiver.received == changes ? 0 : 1;
}

#include "statuslatencybench.moc"
