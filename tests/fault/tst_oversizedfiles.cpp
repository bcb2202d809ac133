#include "childprocesses.h"
#include "filereadcounter.h"
#include "zombiechildren.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{

const int waitMs = 90000;
// A damaged file as a disk error or a broken writer leaves it: 300 MB of
// digits without a line end.
const qint64 oversizedBytes = qint64(300) << 20;
// The fault thresholds: far above what reading a bounded start of the file
// costs, far below what reading the whole of it would.
const qint64 memoryGrowthLimitKb = 5 * 1024;
const double processorSecondsLimit = 1.5;
// Polls of the status file measured: each is where a reader that took the
// whole file would spend its time and memory. The application polls every
// 100 ms here (300 ms by default): what counts is the number of polls.
const int measuredPolls = 10;
const char* const shortPolls = "status-poll=100,status-safety-check=100";

QString workingDirectory()
{
    return QDir::homePath() + QStringLiteral("/Documents/Toskal");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Written beside the target and renamed over it, as an engine replaces its
// status file.
bool replaceFile(const QString& path, const QByteArray& content)
{
    const QString next = path + QStringLiteral(".next");
    return writeFile(next, content) &&
           ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
}

bool writeOversized(const QString& path, const QByteArray& start)
{
    const QString next = path + QStringLiteral(".next");
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(start) != start.size())
        return false;
    const QByteArray digits(1 << 20, '7');
    for (qint64 written = start.size(); written < oversizedBytes; written += digits.size()) {
        if (file.write(digits) != digits.size())
            return false;
    }
    file.close();
    return ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
}

// A field of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"), or -1.
qint64 memoryKb(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// User and system processor time of a process so far.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold spaces: state is field 3,
    // utime and stime are fields 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

struct Sample {
    qint64 peakKb = 0;
    double seconds = 0;
    int reads = 0;
    qint64 elapsedMs = 0;
};

} // namespace

// Files that other programs and the user write, damaged into 300 MB without a
// line end: the running application, and one starting with such a file, read
// only their first bounded bytes. Memory stays where it was, the processor
// stays idle, and the application goes on following the engine.
class TestOversizedFiles : public QObject
{
    Q_OBJECT

private:
    struct Running {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QByteArray output;
        qint64 pid() const { return process->processId(); }
    };

    QTemporaryDir bundle;
    QString macOs;
    QByteArray shippedConfig;

    QString configPath() const { return macOs + QStringLiteral("/config/toskal.conf"); }
    static QString statusPath() { return workingDirectory() + QStringLiteral("/pensettings.ini"); }
    static QString userSettingsPath() { return workingDirectory() + QStringLiteral("/user.ini"); }

    std::unique_ptr<Running> start()
    {
        auto app = std::make_unique<Running>();
        Running* run = app.get();
        run->process->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TOSKAL_TEST_WAITS"), QLatin1String(shortPolls));
        run->process->setProcessEnvironment(environment);
        connect(run->process.get(), &QProcess::readyRead, this,
                [run] { run->output += run->process->readAll(); });
        run->process->start(macOs + QStringLiteral("/Toskal"), QStringList());
        if (!run->process->waitForStarted(waitMs))
            return nullptr;
        return app;
    }

    static bool waitForOutput(Running& app, const QByteArray& text)
    {
        return QTest::qWaitFor(
                   [&] { return app.output.contains(text) || app.process->state() == QProcess::NotRunning; },
                   waitMs) &&
               app.output.contains(text);
    }

    // The application's highest memory and its processor time while its
    // status listener polls the status file measuredPolls times, with the
    // memory sampled all along.
    static Sample measure(Running& app)
    {
        FileReadCounter reads(statusPath());
        const double before = processorSeconds(app.pid());
        Sample sample;
        QElapsedTimer clock;
        clock.start();
        while (sample.reads < measuredPolls && clock.elapsed() < waitMs) {
            sample.peakKb = qMax(sample.peakKb, memoryKb(app.pid(), "VmRSS"));
            // Taken as they come: the system merges equal events left unread.
            sample.reads = reads.count();
            QTest::qWait(20);
        }
        sample.peakKb = qMax(sample.peakKb, memoryKb(app.pid(), "VmHWM"));
        sample.seconds = processorSeconds(app.pid()) - before;
        sample.elapsedMs = clock.elapsed();
        return sample;
    }

    void end(Running& app)
    {
        ::kill(pid_t(app.pid()), SIGTERM);
        QVERIFY2(QTest::qWaitFor([&] { return app.process->state() == QProcess::NotRunning; }, waitMs),
                 app.output.right(3000).constData());
        QCOMPARE(app.process->exitCode(), 0);
        // The engine ends with its application; collect it.
        QTRY_VERIFY2_WITH_TIMEOUT(
            [] {
                reapZombieChildren();
                return childProcesses().isEmpty();
            }(),
            qPrintable(describeChildProcesses()), waitMs);
    }

    // A start with the given files, measured from the moment the engine's
    // status reaches the scene; the application's peak memory counts the
    // start-up as well.
    Sample startAndMeasure(const QByteArray& expectLine)
    {
        Sample sample;
        QFile::remove(statusPath());
        std::unique_ptr<Running> app = start();
        if (!app)
            return sample;
        if (!waitForOutput(*app, "status 0 (") || !app->output.contains(expectLine)) {
            qWarning().noquote() << app->output.right(6000);
            return sample;
        }
        sample = measure(*app);
        const qint64 engine = childPidsOf(app->pid(), QStringLiteral("toskal-main")).value(0);
        qInfo("application peak %lld KiB, %.2f s processor time in %d polls (%lld ms); engine peak %lld KiB",
              sample.peakKb, sample.seconds, sample.reads, sample.elapsedMs, memoryKb(engine, "VmHWM"));
        if (sample.reads < measuredPolls)
            sample.peakKb = -1;
        // Still following the engine.
        if (!replaceFile(statusPath(), "Result=4242\n") || !waitForOutput(*app, "status 4242 ("))
            sample.peakKb = -1;
        end(*app);
        return sample;
    }

    static void verifyBounded(const Sample& baseline, const Sample& oversized)
    {
        QVERIFY(baseline.peakKb > 0);
        QVERIFY(oversized.peakKb > 0);
        QVERIFY2(
            oversized.peakKb - baseline.peakKb < memoryGrowthLimitKb,
            qPrintable(
                QStringLiteral("peak %1 KiB against %2 KiB").arg(oversized.peakKb).arg(baseline.peakKb)));
        QVERIFY2(oversized.seconds < processorSecondsLimit, qPrintable(QString::number(oversized.seconds)));
    }

private slots:
    void initTestCase()
    {
        // A bundle of its own: the configuration beside the programs is
        // changed here, and other suites use the built one at the same time.
        const QString built = qEnvironmentVariable("TOSKAL_BUNDLE_DIR");
        macOs = bundle.filePath(QStringLiteral("Toskal.app/Contents/MacOS"));
        QVERIFY(QDir().mkpath(macOs + QStringLiteral("/config")));
        for (const char* name : {"Toskal", "toskal-main", "toskal-sdk"}) {
            const QString from = built + QStringLiteral("/Contents/MacOS/") + QLatin1String(name);
            const QString to = macOs + QLatin1Char('/') + QLatin1String(name);
            QVERIFY2(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
                         QFile::copy(from, to),
                     qPrintable(from));
        }
        QVERIFY(QFile::link(built + QStringLiteral("/Contents/PlugIns"),
                            bundle.filePath(QStringLiteral("Toskal.app/Contents/PlugIns"))));
        QFile shipped(built + QStringLiteral("/Contents/MacOS/config/toskal.conf"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        shippedConfig = shipped.readAll();
        QVERIFY(writeFile(configPath(), shippedConfig));

        // Engines of an application that ended become this test's children.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        QVERIFY(QDir().mkpath(workingDirectory()));
        // With a finger calibration the engine stand-in reports ready (0).
        QVERIFY(writeFile(workingDirectory() + QStringLiteral("/finger-toskal.ini"), "calibrated\n"));
    }

    void cleanup()
    {
        QFile::remove(statusPath() + QStringLiteral(".next"));
        QFile::remove(userSettingsPath() + QStringLiteral(".next"));
        QFile::remove(configPath() + QStringLiteral(".next"));
        QVERIFY(writeFile(configPath(), shippedConfig));
    }

    // The running application's status file replaced by 300 MB without a
    // line end: it is read on, at no cost, and without a log line, until a
    // good file comes.
    void statusFileWhileRunning()
    {
        std::unique_ptr<Running> app = start();
        QVERIFY(app);
        QVERIFY2(waitForOutput(*app, "status 0 ("), app->output.right(6000).constData());

        const qint64 before = memoryKb(app->pid(), "VmRSS");
        QVERIFY(writeOversized(statusPath(), "Result="));
        const int outputBefore = app->output.size();
        const Sample sample = measure(*app);
        qInfo("memory %lld KiB before, highest %lld KiB while the file stood; %.2f s processor time in %d "
              "polls (%lld ms)",
              before, sample.peakKb, sample.seconds, sample.reads, sample.elapsedMs);

        // The listener went on looking at the file all the while (here at
        // its safety check, shortened like the poll: the kernel tells it
        // every change of the folder).
        QVERIFY2(sample.reads >= measuredPolls, qPrintable(QString::number(sample.reads)));
        QVERIFY2(sample.peakKb - before < memoryGrowthLimitKb,
                 qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(before).arg(sample.peakKb)));
        QVERIFY2(sample.seconds < processorSecondsLimit, qPrintable(QString::number(sample.seconds)));
        const QByteArray logged = app->output.mid(outputBefore);
        QVERIFY2(!logged.contains("statuslistener") && !logged.contains("Could not open"),
                 logged.constData());

        QVERIFY(replaceFile(statusPath(), "Result=4242\n"));
        QVERIFY2(waitForOutput(*app, "status 4242 ("), app->output.right(6000).constData());
        end(*app);
    }

    // Starts with a damaged user settings file and with a damaged
    // configuration, each against a start with the same first lines in a
    // file of the usual size.
    void oversizedFileAtStart_data()
    {
        QTest::addColumn<bool>("config");
        QTest::newRow("user settings") << false;
        QTest::newRow("configuration") << true;
    }
    void oversizedFileAtStart()
    {
        QFETCH(bool, config);
        // Autostart on: the start saves what it read, so the file shows it.
        const QByteArray firstLines = "0\n3\n1\n1\n0\n0.5\n";
        const QList<QByteArray> shippedLines = shippedConfig.split('\n');
        QByteArray configStart;
        for (int i = 0; i < 12; ++i)
            configStart += shippedLines.value(i) + '\n';

        QVERIFY(writeFile(userSettingsPath(), firstLines + "1\n0\n0\n1\n1"));
        const Sample baseline = startAndMeasure("profile is 3 autostart is true");
        QVERIFY(baseline.peakKb > 0);

        if (config)
            QVERIFY(writeOversized(configPath(), configStart + "confInt12 = "));
        else
            QVERIFY(writeOversized(userSettingsPath(), firstLines));
        const Sample oversized = startAndMeasure("profile is 3 autostart is true");
        verifyBounded(baseline, oversized);
        if (!config) {
            // The over-long line read as 0, the lines after it as missing.
            QFile saved(userSettingsPath());
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.read(4096), QByteArray(firstLines + "0\n0\n0\n1\n1"));
        }
        QFile::remove(userSettingsPath());
    }
};

QTEST_GUILESS_MAIN(TestOversizedFiles)
#include "tst_oversizedfiles.moc"
