#include "childprocesses.h"
#include "sessionbus.h"
#include "xvfbsession.h"
#include "zombiechildren.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace
{

const int waitMs = 60000;

QString bundleDir()
{
    return qEnvironmentVariable("TOSKAL_BUNDLE_DIR");
}

QString workingDirectory()
{
    return QDir::homePath() + QStringLiteral("/Documents/Toskal");
}

// One run of the application with its two output streams kept apart.
struct Run {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray out;
    QByteArray err;

    QStringList outLines() const { return QString::fromUtf8(out).split(QLatin1Char('\n')); }
    QString describe() const
    {
        return QStringLiteral("--- stdout:\n%1\n--- stderr:\n%2")
            .arg(QString::fromUtf8(out.right(6000)), QString::fromUtf8(err.right(3000)));
    }
};

} // namespace

// The built bundle, started the way a user starts it.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void startsInOrderAndReachesReady_data();
    void startsInOrderAndReachesReady();
    void secondStartOnlyReopensTheWindow();
    void outsideABundleKeepsTheDefaultPlugins();
    void engineOutlivesTheApplication();
    void engineThatCannotStart_data();
    void engineThatCannotStart();
    void applicationAndEngineShareTheWorkingDirectory_data();
    void applicationAndEngineShareTheWorkingDirectory();
    void readyWithoutLibrariesItDoesNotNeed();

private:
    Run* start(const QString& program,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               const QString& directory = QString());
    bool waitForOutput(Run* run, const QByteArray& text);
    bool waitForEnd(Run* run);
    void endAndReap(Run* run);

    QString program;
    std::vector<std::unique_ptr<Run>> runs;
};

void TestStartup::initTestCase()
{
    program = bundleDir() + QStringLiteral("/Contents/MacOS/Toskal");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    // Engines left by an application that ended become this test's children,
    // so the test can show it leaves none behind.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    // With a finger calibration the engine stand-in reports ready (0).
    QVERIFY(QDir().mkpath(workingDirectory()));
    QFile calibration(workingDirectory() + QStringLiteral("/finger-toskal.ini"));
    QVERIFY(calibration.open(QIODevice::WriteOnly));
    calibration.write("calibrated\n");
}

void TestStartup::cleanup()
{
    for (const std::unique_ptr<Run>& run : runs)
        endAndReap(run.get());
    runs.clear();
    // Orphaned engines end with their application; collect them.
    QTRY_VERIFY2_WITH_TIMEOUT(
        [] {
            reapZombieChildren();
            return childProcesses().isEmpty();
        }(),
        qPrintable(describeChildProcesses()), waitMs);
}

Run* TestStartup::start(const QString& path, const QProcessEnvironment& environment, const QString& directory)
{
    runs.push_back(std::make_unique<Run>());
    Run* run = runs.back().get();
    QProcess* process = run->process.get();
    connect(process, &QProcess::readyReadStandardOutput, this,
            [run] { run->out += run->process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, this,
            [run] { run->err += run->process->readAllStandardError(); });
    process->setProcessEnvironment(environment);
    if (!directory.isEmpty())
        process->setWorkingDirectory(directory);
    process->start(path, QStringList());
    return process->waitForStarted(waitMs) ? run : nullptr;
}

bool TestStartup::waitForOutput(Run* run, const QByteArray& text)
{
    return QTest::qWaitFor(
               [&] { return run->out.contains(text) || run->process->state() == QProcess::NotRunning; },
               waitMs) &&
           run->out.contains(text);
}

bool TestStartup::waitForEnd(Run* run)
{
    return QTest::qWaitFor([&] { return run->process->state() == QProcess::NotRunning; }, waitMs);
}

void TestStartup::endAndReap(Run* run)
{
    if (run->process->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(run->process->processId()), SIGTERM);
    if (!waitForEnd(run)) {
        run->process->kill();
        run->process->waitForFinished(waitMs);
    }
}

void TestStartup::startsInOrderAndReachesReady_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("started by its full path") << QStringLiteral("full path");
    QTest::newRow("started from its own folder") << QStringLiteral("own folder");
    // As the installed command does.
    QTest::newRow("started through a link to it") << QStringLiteral("link");
}

void TestStartup::startsInOrderAndReachesReady()
{
    QFETCH(QString, how);

    QTemporaryDir linkFolder;
    const QString link = linkFolder.filePath(QStringLiteral("toskal"));
    QVERIFY(QFile::link(program, link));
    Run* run = how == QLatin1String("own folder")
                   ? start(QStringLiteral("./Toskal"), QProcessEnvironment::systemEnvironment(),
                           QFileInfo(program).absolutePath())
                   : start(how == QLatin1String("link") ? link : program);
    QVERIFY(run);
    QVERIFY2(waitForOutput(run, "status 0 ("), qPrintable(run->describe()));

    // Before the handler exists, in the toolkit's own format on standard
    // error: the bundle's plug-in folder as the only library path.
    const QString plugins = QDir(bundleDir() + QStringLiteral("/Contents/PlugIns")).absolutePath();
    QVERIFY2(run->err.startsWith("changed library paths: " + plugins.toUtf8() + '\n'),
             qPrintable(run->describe()));

    // From the handler on, in the program's own format, in this order.
    const QStringList lines = run->outLines();
    // Each pattern matches a whole line.
    auto indexOf = [&lines](const QString& pattern) { return lines.indexOf(QRegularExpression(pattern)); };
    const QString stamp = QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: Debug: ");
    const QString inMain = QStringLiteral(" \\(.*main\\.cpp:\\d+, int main\\(int, char\\*\\*\\)\\)$");
    const int startLine = indexOf(stamp + QStringLiteral("Start toskal-main") + inMain);
    const int createLine = indexOf(stamp + QStringLiteral("Create MainWindow") + inMain);
    const int directoryLine = indexOf(QStringLiteral("^directory .*/Documents/Toskal $"));
    const int runLine = indexOf(stamp + QStringLiteral("Run Toskal") + inMain);
    const int engineLine = indexOf(stamp + QStringLiteral("starting \"\\./toskal-main\" .*"));
    const int readyLine = indexOf(stamp + QStringLiteral("status 0 .*"));
    QVERIFY2(startLine >= 0 && startLine < createLine && createLine < directoryLine &&
                 directoryLine < runLine && runLine < engineLine && engineLine < readyLine,
             qPrintable(run->describe()));
    QVERIFY2(run->out.contains("[toskal]"), qPrintable(run->describe()));

    // One engine, started from the bundle.
    const qint64 pid = run->process->processId();
    QCOMPARE(childPidsOf(pid, QStringLiteral("toskal-main")).size(), 1);

    ::kill(pid_t(pid), SIGTERM);
    QVERIFY2(waitForEnd(run), qPrintable(run->describe()));
    QCOMPARE(run->process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run->process->exitCode(), 0);
}

// With the first instance answering, a second start hands it the reopen
// request and ends at once, quietly: no box, which would hold it until
// dismissed (the box of a frozen first instance is in tst_notray).
void TestStartup::secondStartOnlyReopensTheWindow()
{
    Run* first = start(program);
    QVERIFY(first);
    QVERIFY2(waitForOutput(first, "status 0 ("), qPrintable(first->describe()));
    const qint64 firstPid = first->process->processId();
    const QList<qint64> firstEngine = childPidsOf(firstPid, QStringLiteral("toskal-main"));
    QCOMPARE(firstEngine.size(), 1);

    // A pipe file the running engine relies on: the second start must not
    // clean it away.
    QFile marker(workingDirectory() + QStringLiteral("/fifo1"));
    QVERIFY(marker.exists() || marker.open(QIODevice::WriteOnly));
    marker.close();
    const QFileInfo markerBefore(marker.fileName());

    Run* second = start(program);
    QVERIFY(second);
    QVERIFY2(waitForEnd(second), qPrintable(second->describe()));
    QCOMPARE(second->process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->process->exitCode(), 0);
    QVERIFY2(second->out.contains("Toskal is already running; its window was brought up.\n"),
             qPrintable(second->describe()));
    QVERIFY2(!second->out.contains("did not take the reopen request"), qPrintable(second->describe()));

    // Nothing of the running set-up happened in the second instance.
    QVERIFY2(!second->out.contains("Start toskal-main"), qPrintable(second->describe()));
    QVERIFY2(!second->out.contains("directory "), qPrintable(second->describe()));
    QVERIFY2(!second->out.contains("starting"), qPrintable(second->describe()));
    QVERIFY(QFileInfo::exists(marker.fileName()));
    QCOMPARE(QFileInfo(marker.fileName()).lastModified(), markerBefore.lastModified());
    // No engine of its own: one would now be this test's orphan.
    QVERIFY2(childPids(QStringLiteral("toskal-main")).isEmpty(), qPrintable(describeChildProcesses()));

    // The first goes on unaffected, with its engine.
    QCOMPARE(first->process->state(), QProcess::Running);
    QCOMPARE(childPidsOf(firstPid, QStringLiteral("toskal-main")), firstEngine);
    // ... and still follows the engine's status.
    QFile status(workingDirectory() + QStringLiteral("/pensettings.ini"));
    QVERIFY(status.open(QIODevice::WriteOnly | QIODevice::Truncate));
    status.write("Result=-2\n");
    status.close();
    QVERIFY2(waitForOutput(first, "status -2 ("), qPrintable(first->describe()));
}

void TestStartup::outsideABundleKeepsTheDefaultPlugins()
{
    // The same program copied to a plain folder, away from any plug-in folder.
    QTemporaryDir plain;
    QVERIFY(QDir().mkpath(plain.filePath(QStringLiteral("a/b"))));
    const QString copy = plain.filePath(QStringLiteral("a/b/Toskal"));
    QVERIFY(QFile::copy(program, copy));

    Run* run = start(copy);
    QVERIFY(run);
    QVERIFY2(waitForOutput(run, "Run Toskal"), qPrintable(run->describe()));
    QVERIFY2(run->err.contains("No plug-in folder"), qPrintable(run->describe()));
    const QRegularExpressionMatch paths = QRegularExpression(QStringLiteral("changed library paths: (.*)\n"))
                                              .match(QString::fromUtf8(run->err));
    QVERIFY(paths.hasMatch());
    QVERIFY2(!paths.captured(1).contains(QStringLiteral("PlugIns")), qPrintable(paths.captured(1)));
    QVERIFY(!paths.captured(1).isEmpty());
}

// The application leaves the engine alone when it ends: the engine, told to
// outlive its parent, still runs and takes commands afterwards.
void TestStartup::engineOutlivesTheApplication()
{
    QFile scenario(workingDirectory() + QStringLiteral("/sim-scenario"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("outlive-parent\nstartup\n");
    scenario.close();
    auto removeScenario = qScopeGuard([&scenario] { scenario.remove(); });

    Run* run = start(program);
    QVERIFY(run);
    QVERIFY2(waitForOutput(run, "status 0 ("), qPrintable(run->describe()));
    const QList<qint64> engine = childPidsOf(run->process->processId(), QStringLiteral("toskal-main"));
    QCOMPARE(engine.size(), 1);

    // Ended the orderly way, through the controller.
    ::kill(pid_t(run->process->processId()), SIGTERM);
    QVERIFY2(waitForEnd(run), qPrintable(run->describe()));
    QVERIFY2(run->out.contains("Quit Toskal clicked"), qPrintable(run->describe()));
    QCOMPARE(run->process->exitCode(), 0);

    // Handed to this test, the engine runs on and still answers a command.
    QTRY_COMPARE_WITH_TIMEOUT(childPids(QStringLiteral("toskal-main")), engine, waitMs);
    QProcess tool;
    tool.setWorkingDirectory(QFileInfo(program).absolutePath());
    tool.start(QStringLiteral("./toskal-sdk"), {QStringLiteral("f")});
    QVERIFY(tool.waitForFinished(waitMs));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QCOMPARE(childPids(QStringLiteral("toskal-main")), engine);

    ::kill(pid_t(engine.first()), SIGTERM);
}

void TestStartup::engineThatCannotStart_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << false;
    QTest::newRow("not executable") << true;
}

// An engine that cannot be started is not started again and gives no status
// code: the scene stays at its start-up text while the status file is looked
// for in vain.
void TestStartup::engineThatCannotStart()
{
    QFETCH(bool, present);
    // The application on its own, with the bundle's configuration and
    // plug-ins; an engine only where the row asks for one, and then without
    // any permission to run it, which stops even root.
    QTemporaryDir bundle;
    const QString macOS = bundle.filePath(QStringLiteral("Contents/MacOS"));
    const QString builtMacOS = QFileInfo(program).absolutePath();
    QVERIFY(QDir().mkpath(macOS + QStringLiteral("/config")));
    QVERIFY(QFile::link(bundleDir() + QStringLiteral("/Contents/PlugIns"),
                        bundle.filePath(QStringLiteral("Contents/PlugIns"))));
    for (const char* name : {"Toskal", "config/toskal.conf"})
        QVERIFY(QFile::copy(builtMacOS + QLatin1Char('/') + QLatin1String(name),
                            macOS + QLatin1Char('/') + QLatin1String(name)));
    if (present) {
        const QString engine = macOS + QStringLiteral("/toskal-main");
        QVERIFY(QFile::copy(builtMacOS + QStringLiteral("/toskal-main"), engine));
        QVERIFY(QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner));
    }

    Run* run = start(macOS + QStringLiteral("/Toskal"));
    QVERIFY(run);
    QVERIFY2(waitForOutput(run, "starting \"./toskal-main\""), qPrintable(run->describe()));
    // The status polling goes on meanwhile, and finds nothing.
    const int from = run->out.indexOf("starting \"./toskal-main\"");
    QVERIFY2(
        QTest::qWaitFor([&] { return run->out.mid(from).count("Could not open the file!") >= 4; }, waitMs),
        qPrintable(run->describe()));

    QCOMPARE(run->out.count("starting \"./toskal-main\""), 1);
    QVERIFY2(!run->out.contains("Toskal exited"), qPrintable(run->describe()));
    // Status 1, set at start, stays: no code reached the controller.
    const QRegularExpression statusLine(QStringLiteral("Debug: status -?\\d+ \\("));
    QVERIFY2(!statusLine.match(QString::fromUtf8(run->out)).hasMatch(), qPrintable(run->describe()));
    QCOMPARE(run->process->state(), QProcess::Running);
}

void TestStartup::applicationAndEngineShareTheWorkingDirectory_data()
{
    QTest::addColumn<bool>("hasDocuments");
    QTest::addColumn<bool>("writableCurrent");
    QTest::newRow("documents folder, current directory not writable") << true << false;
    QTest::newRow("no documents folder") << false << true;
    QTest::newRow("no documents folder, current directory not writable") << false << false;
}

// A fresh account (or a session where the user folders were never set up)
// has no documents folder. The application and the engine, each in its own
// current directory, must still use one folder: the engine's status reaches
// the window and a calibration goes through.
void TestStartup::applicationAndEngineShareTheWorkingDirectory()
{
    QFETCH(bool, hasDocuments);
    QFETCH(bool, writableCurrent);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/run")));
    QVERIFY(QFile::setPermissions(home + QStringLiteral("/run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (hasDocuments)
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Documents")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const auto& [name, folder] :
         {std::make_pair("XDG_CONFIG_HOME", ".config"), std::make_pair("XDG_DATA_HOME", ".local/share"),
          std::make_pair("XDG_STATE_HOME", ".local/state"), std::make_pair("XDG_RUNTIME_DIR", "run")})
        environment.insert(QLatin1String(name), home + QLatin1Char('/') + QLatin1String(folder));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    environment = bus.environment(environment);
    // Where the old relative "Toskal" would have gone: not even the superuser
    // makes a folder in /proc.
    QTemporaryDir writable;
    const QString current = writableCurrent ? writable.path() : QStringLiteral("/proc");

    Run* run = start(program, environment, current);
    QVERIFY(run);
    const QString expected = home + QStringLiteral("/Documents/Toskal");
    QVERIFY2(waitForOutput(run, "directory " + expected.toUtf8() + " \n"), qPrintable(run->describe()));
    // Past the start-up: the engine found no calibration in the new folder.
    QVERIFY2(waitForOutput(run, "status -6 ("), qPrintable(run->describe()));

    QProcess toskalctl;
    toskalctl.setProcessEnvironment(environment);
    toskalctl.start(bundleDir() + QStringLiteral("/Contents/MacOS/toskalctl"), {QStringLiteral("calibrate")});
    QVERIFY(toskalctl.waitForFinished(waitMs));
    QVERIFY2(toskalctl.exitCode() == 0, toskalctl.readAllStandardError().constData());
    QVERIFY2(waitForOutput(run, "status 0 ("), qPrintable(run->describe()));
    QVERIFY(QFileInfo(expected + QStringLiteral("/finger-toskal.ini")).isFile());
    QVERIFY(!QFileInfo::exists(current + QStringLiteral("/Toskal")));

    ::kill(pid_t(run->process->processId()), SIGTERM);
    QVERIFY2(waitForEnd(run), qPrintable(run->describe()));
    QCOMPARE(run->process->exitCode(), 0);
}

// Started and ready, the application has loaded none of the libraries that
// only later or rarer work needs: each costs memory and start-up time.
void TestStartup::readyWithoutLibrariesItDoesNotNeed()
{
    Run* run = start(program);
    QVERIFY(run);
    QVERIFY2(waitForOutput(run, "status 0 ("), qPrintable(run->describe()));

    QFile maps(QStringLiteral("/proc/%1/maps").arg(run->process->processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // The image format plug-ins and what they bring, the bus probe's former
    // library, the status notifier item's and the diagnostics archive's.
    for (const char* library : {"/imageformats/", "libQt5Svg", "libjpeg", "libgio-2.0", "libgobject-2.0",
                                "libKF5Notifications", "libarchive"})
        QVERIFY2(!mapped.contains(library), library);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
