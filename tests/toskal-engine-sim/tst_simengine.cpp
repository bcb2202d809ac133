#include "childprocesses.h"
#include "enginecommands.h"
#include "scenario.h"
#include "simpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

// The engine and the command tool stand-ins as the application sees them:
// real processes started from the application's directory, talking through
// the working directory under this test's private HOME.
class TestSimEngine : public QObject
{
    Q_OBJECT

private:
    SimPaths paths;

    struct Engine {
        QProcess process;
        QByteArray output;

        bool sawLine(const QByteArray& line)
        {
            output += process.readAllStandardOutput();
            return output.startsWith(line + '\n') || output.contains('\n' + line + '\n');
        }
        // Lines that start with "status ", in order.
        QList<QByteArray> statuses()
        {
            output += process.readAllStandardOutput();
            QList<QByteArray> codes;
            for (const QByteArray& line : output.split('\n')) {
                if (line.startsWith("status "))
                    codes.append(line.mid(7));
            }
            return codes;
        }
    };

    std::unique_ptr<Engine> startEngine()
    {
        auto engine = std::make_unique<Engine>();
        engine->process.setWorkingDirectory(QCoreApplication::applicationDirPath());
        engine->process.start(QStringLiteral("./toskal-main"), QStringList(), QIODevice::ReadWrite);
        if (!engine->process.waitForStarted(10000))
            return nullptr;
        return engine;
    }

    static void stopEngine(Engine& engine)
    {
        if (engine.process.state() != QProcess::NotRunning) {
            engine.process.kill();
            engine.process.waitForFinished(10000);
        }
    }

    // Runs the tool with one argument and returns its exit code (-1 when it
    // did not end by itself within the limit).
    static int runTool(const QString& argument, int limitMs = 30000)
    {
        QProcess tool;
        tool.setWorkingDirectory(QCoreApplication::applicationDirPath());
        tool.start(QStringLiteral("./toskal-sdk"), argument.isNull() ? QStringList() : QStringList{argument});
        if (!tool.waitForFinished(limitMs)) {
            tool.kill();
            tool.waitForFinished(10000);
            return -1;
        }
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
    }

    void writeScenario(const QByteArray& text)
    {
        QDir().mkpath(paths.workingDirectory);
        QSaveFile file(QDir(paths.workingDirectory).filePath(QLatin1String(Scenario::fileName)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        QVERIFY(file.commit());
    }

    QByteArray statusFile() const
    {
        QFile file(paths.statusFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    static void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        paths = SimPaths::fromSettings();
        // The stand-ins must use the application's settings: the working
        // directory under the documents folder.
        QCOMPARE(paths.workingDirectory, QDir::homePath() + QStringLiteral("/Documents/Toskal"));
    }

    void init()
    {
        QDir(paths.workingDirectory).removeRecursively();
        qunsetenv(Scenario::environmentVariable);
    }

    void cleanup()
    {
        QTRY_VERIFY2_WITH_TIMEOUT(childProcesses().isEmpty(), qPrintable(describeChildProcesses()), 10000);
    }

    // Start-up: 1, then 0 when the calibration file of the input in use
    // exists, else -6. The input comes from the user settings.
    void startup_data()
    {
        QTest::addColumn<bool>("stylusInput");
        QTest::addColumn<QString>("calibrated");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("finger, not calibrated") << false << QString() << QByteArray("-6");
        QTest::newRow("finger, calibrated") << false << "finger" << QByteArray("0");
        QTest::newRow("stylus, only finger calibrated") << true << "finger" << QByteArray("-6");
        QTest::newRow("stylus, calibrated") << true << "stylus" << QByteArray("0");
    }

    void startup()
    {
        QFETCH(bool, stylusInput);
        QFETCH(QString, calibrated);
        QFETCH(QByteArray, status);
        if (stylusInput) {
            QDir().mkpath(paths.workingDirectory);
            QFile user(QDir(paths.workingDirectory).filePath(QStringLiteral("user.ini")));
            QVERIFY(user.open(QIODevice::WriteOnly));
            user.write("1\n");
        }
        if (calibrated == QLatin1String("finger"))
            touch(paths.fingerCalibration);
        else if (calibrated == QLatin1String("stylus"))
            touch(paths.stylusCalibration);
        writeScenario("startup 50");

        auto engine = startEngine();
        QVERIFY(engine);
        QTRY_COMPARE_WITH_TIMEOUT(engine->statuses(), (QList<QByteArray>{"1", status}), 10000);
        QCOMPARE(statusFile(), "Result=" + status + '\n');
        stopEngine(*engine);
    }

    // The commands of the application through the tool, one after the other,
    // with the status each one leads to.
    void commands()
    {
        writeScenario("startup 0\ncalibration-time 100\n");
        auto engine = startEngine();
        QVERIFY(engine);
        QTRY_COMPARE_WITH_TIMEOUT(engine->statuses(), (QList<QByteArray>{"1", "-6"}), 10000);

        struct Step {
            const char* argument;
            int exitCode;
            QList<QByteArray> statuses; // added by this command
            bool fingerFile;
            bool stylusFile;
        };
        const QList<Step> steps{
            {"m", 0, {"-11", "0"}, true, false}, // touch calibration writes the finger file
            {"s", 0, {"-6"}, true, false},       // stylus input is not calibrated yet
            {"a", 0, {"-11", "0"}, true, true},  // automatic calibration of the stylus
            {"7", 0, {"-11", "0"}, true, true},  // offset correction of a calibrated input
            {"0", 0, {"-6"}, true, false},       // reset removes the stylus calibration only
            {"t", 0, {"-13"}, true, false},      // a correction needs a calibration first
            {"f", 0, {"0"}, true, false},        // back to finger input, which is calibrated
            {"v", 0, {}, true, false},           // acknowledged, no status
            {"5", 0, {}, true, false},           // acknowledged, no status
            {"x", 3, {}, true, false},           // unknown: refused
        };
        QList<QByteArray> expected = engine->statuses();
        for (const Step& step : steps) {
            QCOMPARE(runTool(QString::fromLatin1(step.argument)), step.exitCode);
            expected += step.statuses;
            QTRY_COMPARE_WITH_TIMEOUT(engine->statuses(), expected, 10000);
            QCOMPARE(statusFile(), "Result=" + expected.last() + '\n');
            QCOMPARE(QFile::exists(paths.fingerCalibration), step.fingerFile);
            QCOMPARE(QFile::exists(paths.stylusCalibration), step.stylusFile);
        }
        QTRY_VERIFY_WITH_TIMEOUT(engine->sawLine("command v: sensor viewer opened"), 10000);
        QCOMPARE(engine->process.state(), QProcess::Running);
        stopEngine(*engine);
    }

    // The stand-in keeps its own letters, as the real engine does; they are
    // the application's table's, no more and no fewer: every printable
    // character is tried, and the engine takes exactly the table's letters.
    void takesTheLettersOfTheCommandTable()
    {
        writeScenario("startup 0\ncalibration-time 100\n");
        auto engine = startEngine();
        QVERIFY(engine);
        QTRY_COMPARE_WITH_TIMEOUT(engine->statuses(), (QList<QByteArray>{"1", "-6"}), 10000);
        QSet<QString> table;
        for (const EngineCommand::Entry& entry : EngineCommand::table())
            table.insert(entry.letter);
        QSet<QString> taken;
        for (char letter = '!'; letter <= '~'; ++letter) {
            const QString argument = QString(QLatin1Char(letter));
            const int code = runTool(argument);
            // 0 taken, 3 refused as unknown; anything else is a fault of its own.
            QVERIFY2(code == 0 || code == 3,
                     qPrintable(argument + QStringLiteral(": ") + QString::number(code)));
            if (code == 0)
                taken.insert(argument);
        }
        QCOMPARE(taken, table);
        QCOMPARE(engine->process.state(), QProcess::Running);
        stopEngine(*engine);
    }

    // What a scenario makes the engine do; every scenario ends the engine.
    void scenarios_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("status");

        QTest::newRow("status, print, exit")
            << QByteArray("status -2\nprint hello there\nexit 3") << 0 << 3
            << QByteArray("status -2\nhello there\n") << QByteArray("Result=-2\n");
        QTest::newRow("partial line") << QByteArray("print-partial half a line;sleep 10;exit 0") << 0 << 0
                                      << QByteArray("\nhalf a lineexiting") << QByteArray("(none)");
        QTest::newRow("no status file") << QByteArray("no-status\nstartup 0\nexit 5") << 0 << 5
                                        << QByteArray("status 1 (not written)\n") << QByteArray("(none)");
        QTest::newRow("segmentation fault") << QByteArray("status -14; crash") << 1 << 0
                                            << QByteArray("status -14\n") << QByteArray("Result=-14\n");
        QTest::newRow("abort") << QByteArray("crash abort") << 1 << 0 << QByteArray("crashing with signal")
                               << QByteArray("(none)");
    }

    void scenarios()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(int, exitStatus);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, status);
        writeScenario(scenario);
        auto engine = startEngine();
        QVERIFY(engine);
        QVERIFY(engine->process.waitForFinished(20000));
        QCOMPARE(int(engine->process.exitStatus()), exitStatus);
        if (exitStatus == QProcess::NormalExit)
            QCOMPARE(engine->process.exitCode(), exitCode);
        engine->output += engine->process.readAllStandardOutput();
        QVERIFY2(engine->output.contains(output), engine->output.constData());
        QCOMPARE(statusFile(), status);
    }

    // The environment steers when there is no scenario file; a wait-file step
    // holds the engine until the file appears.
    void environmentAndWaitFile()
    {
        qputenv(Scenario::environmentVariable, "status 7; wait-file go; status 8; exit 0");
        auto engine = startEngine();
        QVERIFY(engine);
        QTRY_COMPARE_WITH_TIMEOUT(engine->statuses(), QList<QByteArray>{"7"}, 10000);
        touch(QDir(paths.workingDirectory).filePath(QStringLiteral("go")));
        QVERIFY(engine->process.waitForFinished(20000));
        QCOMPARE(engine->statuses(), (QList<QByteArray>{"7", "8"}));
    }

    // A hanging engine takes no commands: the tool gives up with its own
    // time limit instead of waiting for it.
    void hangingEngine()
    {
        writeScenario("status 0\nhang\nsdk-timeout 500");
        auto engine = startEngine();
        QVERIFY(engine);
        QTRY_VERIFY_WITH_TIMEOUT(engine->sawLine("hanging: no more status, commands or output"), 10000);
        QCOMPARE(runTool(QStringLiteral("m")), 4);
        QCOMPARE(engine->process.state(), QProcess::Running);
        QCOMPARE(statusFile(), QByteArray("Result=0\n"));
        stopEngine(*engine);
    }

    void toolWithoutEngine_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nobody listens") << QByteArray("sdk-timeout 300") << "m" << 2;
        QTest::newRow("pipes left behind") << QByteArray("sdk-timeout 300") << "orphaned" << 2;
        QTest::newRow("failing tool") << QByteArray("sdk-fail 7") << "m" << 7;
        QTest::newRow("no argument") << QByteArray() << QString() << 64;
        QTest::newRow("two characters") << QByteArray() << "ab" << 64;
    }

    void toolWithoutEngine()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        writeScenario(scenario);
        if (argument == QLatin1String("orphaned")) {
            // Pipes of an engine that is gone: opening one must not block.
            QCOMPARE(::mkfifo(QFile::encodeName(paths.commandPipe).constData(), 0600), 0);
            QCOMPARE(::mkfifo(QFile::encodeName(paths.replyPipe).constData(), 0600), 0);
            argument = QStringLiteral("m");
        }
        QCOMPARE(runTool(argument), exitCode);
    }

    void hangingTool()
    {
        writeScenario("sdk-hang");
        QProcess tool;
        tool.setWorkingDirectory(QCoreApplication::applicationDirPath());
        tool.start(QStringLiteral("./toskal-sdk"), {QStringLiteral("m")});
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += tool.readAllStandardOutput()).contains("hanging"), 10000);
        QCOMPARE(tool.state(), QProcess::Running);
        tool.kill();
        QVERIFY(tool.waitForFinished(10000));
    }

    // The application holds the engine's input open for the engine's whole
    // life; when it goes away, so does the engine.
    void engineEndsWithItsParent_data()
    {
        QTest::addColumn<bool>("parentDies");
        QTest::newRow("input closed") << false;
        QTest::newRow("parent killed") << true;
    }

    void engineEndsWithItsParent()
    {
        QFETCH(bool, parentDies);
        if (!parentDies) {
            auto engine = startEngine();
            QVERIFY(engine);
            QTRY_VERIFY_WITH_TIMEOUT(engine->sawLine("status 1"), 10000);
            engine->process.closeWriteChannel();
            QVERIFY(engine->process.waitForFinished(20000));
            QCOMPARE(engine->process.exitStatus(), QProcess::NormalExit);
            return;
        }
        // A shell starts the engine with an input that never closes and reports
        // its pid; once the engine runs, the shell is killed. This test takes
        // the orphaned engine in, so no zombie of it stays behind.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        QProcess shell;
        shell.setWorkingDirectory(QCoreApplication::applicationDirPath());
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("./toskal-main </dev/zero & echo pid $!; wait")});
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += shell.readAllStandardOutput()).contains("\nstatus 1\n"), 10000);
        const int pidAt = output.indexOf("pid ");
        QVERIFY(pidAt >= 0);
        const pid_t pid = pid_t(output.mid(pidAt + 4, output.indexOf('\n', pidAt) - pidAt - 4).toLongLong());
        QVERIFY(pid > 0);
        shell.kill();
        QVERIFY(shell.waitForFinished(10000));
        // The orphan comes to this process, which collects it once it has ended.
        const auto ended = [pid]() {
            int status = 0;
            const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
            return reaped == pid || (reaped < 0 && !QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
};

QTEST_GUILESS_MAIN(TestSimEngine)
#include "tst_simengine.moc"
