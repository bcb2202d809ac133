#include "childprocesses.h"
#include "commandchannel.h"
#include "enginestate.h"
#include "enginesupervisor.h"
#include "filereadcounter.h"
#include "globalsettings.h"
#include "logcapture.h"
#include "sdkhelper.h"
#include "statuslistener.h"
#include "testwaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

// A freezer control group of this test's own. A process frozen there stays
// in the system, killed or not, until it is thawed: a tool stuck for good.
class FreezerGroup
{
public:
    FreezerGroup()
        : path(
              QStringLiteral("/sys/fs/cgroup/freezer/toskal-test-%1").arg(QCoreApplication::applicationPid()))
    {
        usable = QFileInfo::exists(QStringLiteral("/sys/fs/cgroup/freezer/cgroup.procs")) &&
                 QDir().mkdir(path) && QFileInfo(path + QStringLiteral("/freezer.state")).isWritable();
    }

    ~FreezerGroup()
    {
        if (!usable)
            return;
        thaw();
        // Empty once its processes have ended; those are this test's
        // children, which the test waits for.
        QTest::qWaitFor([this] { return QDir().rmdir(path) || !QFileInfo::exists(path); }, 30000);
    }

    bool isUsable() const { return usable; }

    bool freeze(qint64 pid)
    {
        return write(QStringLiteral("cgroup.procs"), QByteArray::number(pid)) &&
               write(QStringLiteral("freezer.state"), "FROZEN") &&
               QTest::qWaitFor([this] { return read(QStringLiteral("freezer.state")) == "FROZEN"; }, 30000);
    }

    void thaw()
    {
        if (usable)
            write(QStringLiteral("freezer.state"), "THAWED");
    }

private:
    bool write(const QString& name, const QByteArray& value) const
    {
        QFile file(path + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(value + '\n') == value.size() + 1;
    }

    QByteArray read(const QString& name) const
    {
        QFile file(path + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    const QString path;
    bool usable = false;
};

} // namespace

// The supervisor and the command channel with the real engine and command
// tool stand-ins as child processes, followed by the engine's state as the
// application follows them: the stand-ins lie beside the test, which records
// every status the state reports. The state drops the pending command on
// each report.
class TestSdkHelper : public QObject
{
    Q_OBJECT

private:
    QString workingDirectory;
    QString statusPath;
    // Made once the test framework has installed its own message handler.
    std::unique_ptr<LogCapture> logCapture;
    SdkHelper* sdk = nullptr;
    StatusListener* listener = nullptr;
    std::unique_ptr<EngineState> state;
    QList<int> statuses;
    // The command tool's arguments, one entry per run, as the runs began.
    QMutex toolRunsMutex;
    QStringList toolRunArguments;

    QStringList toolRuns()
    {
        QMutexLocker lock(&toolRunsMutex);
        return toolRunArguments;
    }

    const QString engineStart = QStringLiteral("starting \"./toskal-main\"");

    void writeFile(const QString& name, const QByteArray& content)
    {
        QSaveFile file(QDir(workingDirectory).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        QVERIFY(file.commit());
    }
    // What the next engine start does.
    void writeScenario(const QByteArray& scenario) { writeFile(QStringLiteral("sim-scenario"), scenario); }

    // The one running engine, once it has started.
    qint64 runningEngine()
    {
        const QList<qint64> pids = childPids(QStringLiteral("toskal-main"));
        return pids.size() == 1 ? pids.first() : 0;
    }

    // Ends the running engine from outside and waits until the supervisor
    // has started the next one (or given up).
    void killEngine()
    {
        qint64 pid = 0;
        QTRY_VERIFY_WITH_TIMEOUT((pid = runningEngine()) != 0, 30000);
        const int starts = logCapture->count(engineStart);
        const int exits = logCapture->count(QStringLiteral("Toskal exited, code = "));
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(logCapture->count(QStringLiteral("Toskal exited, code = ")) == exits + 1 ||
                                     statuses.contains(-12),
                                 30000);
        if (!statuses.contains(-12))
            QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(engineStart), starts + 1, 30000);
    }

    // Lets the listener poll a few times, so a command that wrongly went out
    // would have done so; the status file is read on each poll, or missed.
    void letListenerPoll()
    {
        FileReadCounter reads(statusPath);
        const int missing = logCapture->count(QStringLiteral("Could not open the file!"));
        QTRY_VERIFY_WITH_TIMEOUT(
            reads.count() + logCapture->count(QStringLiteral("Could not open the file!")) - missing >= 4,
            30000);
    }

    int lastStatus() const { return statuses.isEmpty() ? -99 : statuses.last(); }

    int lastLogIndexOf(const QString& fragment) const
    {
        const QStringList lines = logCapture->lines();
        for (int i = lines.size() - 1; i >= 0; --i) {
            if (lines.at(i).contains(fragment))
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        logCapture = std::make_unique<LogCapture>();
        // The listener's polls are counted where commands must not go out;
        // their 300 ms period is not what this suite tests, nor the 5 s
        // safety check that stands in for them once the file was read.
        TestWaits::setForTests("status-poll", 50);
        TestWaits::setForTests("status-safety-check", 50);
        statusPath = QString::fromStdString(GS::instance()->penSettingsPath);
        workingDirectory = QFileInfo(statusPath).absolutePath();
        // The stand-ins and the application read the same settings.
        QCOMPARE(workingDirectory, QDir::homePath() + QStringLiteral("/Documents/Toskal"));
    }

    void init()
    {
        QDir(workingDirectory).removeRecursively();
        QVERIFY(QDir().mkpath(workingDirectory));
        logCapture->clear();
        statuses.clear();
        sdk = SdkHelper::instance(this);
        listener = StatusListener::instance();
        toolRunArguments.clear();
        // The real tool, each run recorded.
        sdk->commands->setCommandTool([this](const QStringList& arguments) {
            {
                QMutexLocker lock(&toolRunsMutex);
                toolRunArguments.append(arguments.join(QLatin1Char(' ')));
            }
            return CommandChannel::runCommandTool(arguments);
        });
        state = std::make_unique<EngineState>(sdk);
        state->follow(listener);
        connect(state.get(), &EngineState::reported, this, [this](int id) { statuses.append(id); });
    }

    void cleanup()
    {
        state.reset();
        delete sdk;
        delete listener;
        TestWaits::setForTests("command-tool", 0);
        TestWaits::setForTests("killed-command-tool", 0);
        // Codes the listener read just before it stopped are still on their
        // way to this object; they belong to this test, not the next.
        QCoreApplication::processEvents();
        QVERIFY(logCapture->contains(QStringLiteral("delete sdk")));
        QTRY_VERIFY2_WITH_TIMEOUT(childProcesses().isEmpty(), qPrintable(describeChildProcesses()), 30000);
    }

    void argumentFor_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("argument");
        const char* const letters[] = {"a", "m", "v", "",  "t", "",  "",  "",  "",
                                       "s", "f", "0", "8", "",  "5", "6", "4", "7"};
        QTest::newRow("-1") << -1 << QString();
        for (int action = 0; action <= 17; ++action)
            QTest::newRow(QByteArray::number(action)) << action << QString::fromLatin1(letters[action]);
        QTest::newRow("18") << 18 << QString();
    }

    void argumentFor()
    {
        QFETCH(int, action);
        QFETCH(QString, argument);
        QCOMPARE(SdkHelper::argumentFor(action), argument);
    }

    // Six restarts, then -12 and no engine any more, however the engine ends.
    void sevenEndsInARow_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("exitLine");
        QTest::newRow("exit code") << QByteArray("exit 3")
                                   << QStringLiteral("Toskal exited, code =  3  status =  0");
        QTest::newRow("crash") << QByteArray("crash")
                               << QStringLiteral("Toskal exited, code =  11  status =  1");
    }

    void sevenEndsInARow()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, exitLine);
        writeScenario(scenario);
        sdk->startToskal();
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(-12), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(childPids(QStringLiteral("toskal-main")).isEmpty(), 30000);
        // With no engine left nothing can start one again.
        QCOMPARE(logCapture->count(engineStart), 7);
        QCOMPARE(logCapture->count(exitLine), 6);
        QCOMPARE(statuses, (QList<int>{-10, -10, -10, -10, -10, -10, -12}));
        QCOMPARE(logCapture->count(QStringLiteral("toskal-main crashed, notifying Ui status: ")), 6);
    }

    // A successful command sets the count back: three ends, a command, then
    // six more restarts before -12.
    void successfulCommandStartsCountAgain()
    {
        writeScenario("startup 0");
        sdk->startToskal();
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), -6, 30000);
        for (int end = 1; end <= 3; ++end)
            killEngine();
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), -6, 30000);
        sdk->trigger(EngineCommand::FingerInput);
        QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("Sdk successful for command: ")), 1,
                                  30000);
        QCOMPARE(toolRuns(), QStringList{QStringLiteral("f")});

        for (int end = 1; end <= 6; ++end) {
            killEngine();
            QVERIFY(!statuses.contains(-12));
        }
        killEngine();
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(-12), 30000);
        QCOMPARE(logCapture->count(engineStart), 10);
    }

    // An end while the engine was ready: -10 at once, the pending command is
    // forgotten, and the new engine's codes follow.
    void endWhileReady()
    {
        writeFile(QStringLiteral("finger-toskal.ini"), "calibrated\n");
        writeScenario("startup 0");
        sdk->startToskal();
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), 0, 30000);
        sdk->commands->lastAction = EngineCommand::ManualCalibration;

        const int before = statuses.size();
        killEngine();
        QCOMPARE(statuses.value(before), -10);
        QVERIFY(logCapture->contains(QStringLiteral("lastAction:  -1")));
        QVERIFY(!logCapture->contains(QStringLiteral("Send last action again")));
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), 0, 30000);
        for (int code : statuses.mid(before))
            QVERIFY2(code == -10 || code == 1 || code == 0, qPrintable(QString::number(code)));
    }

    // The engine keeps ending while not connected, with a command still
    // pending (its -1 notification got ahead of it): the command is sent
    // again three times, then dropped. The first resend waits all along; the
    // two after it find it on its way and are not sent a second time. Once
    // the engine is ready, it goes out once.
    void resendWhileNotConnected()
    {
        writeScenario("status -1");
        sdk->startToskal();
        QTRY_COMPARE_WITH_TIMEOUT(statuses, QList<int>{-1}, 30000);
        sdk->commands->lastAction = EngineCommand::ManualCalibration;

        const QString reported = QStringLiteral("[toskal] \"status -1\\n\"");
        for (int end = 1; end <= 3; ++end) {
            killEngine();
            QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("Send last action again")), end,
                                      30000);
            // The new engine has read its scenario before the next one is written.
            QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(reported), end + 1, 30000);
        }
        QCOMPARE(logCapture->count(QStringLiteral("lastAction:  1")), 3);
        writeScenario("status 0\ncalibration-time 100");
        killEngine();
        QVERIFY(logCapture->contains(
            QStringLiteral("Maximum retry exceeded, will not start the last action again")));
        QCOMPARE(logCapture->count(QStringLiteral("Send last action again")), 3);

        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(0), 30000);
        QCOMPARE(statuses.first(), -1);
        QVERIFY(!statuses.contains(-10));
        QCOMPARE(logCapture->count(QStringLiteral("Already on its way, not sent again: action 1")), 2);
        QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("Sdk successful for command:  (\"m\")")),
                                  1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(sdk->commands->runningCommands(), 0, 30000);
        QCOMPARE(toolRuns(), QStringList{QStringLiteral("m")});
        QVERIFY(logCapture->indexOf(QStringLiteral("returned from")) >
                logCapture->indexOf(QStringLiteral("statuslistener \"0\"")));
    }

    // Commands wait while the engine starts up (-99), is not connected (-1)
    // or recovers (-10), and go out once it reports something else.
    void commandsWaitForUsableStatus_data()
    {
        QTest::addColumn<int>("blocking");
        QTest::newRow("starting up") << -99;
        QTest::newRow("not connected") << -1;
        QTest::newRow("recovering") << -10;
    }

    void commandsWaitForUsableStatus()
    {
        QFETCH(int, blocking);
        const QByteArray held = "wait-file go\nstatus 0\n";
        writeScenario(blocking == -1    ? "status -1\n" + held
                      : blocking == -10 ? QByteArray("status 0")
                                        : held);
        sdk->startToskal();
        if (blocking == -1)
            QTRY_COMPARE_WITH_TIMEOUT(statuses, QList<int>{-1}, 30000);
        if (blocking == -10) {
            QTRY_COMPARE_WITH_TIMEOUT(statuses, QList<int>{0}, 30000);
            writeScenario(held);
            killEngine();
            QCOMPARE(statuses, (QList<int>{0, -10}));
        }
        QCOMPARE(listener->currentStatus(), blocking);

        sdk->trigger(EngineCommand::FingerInput);
        sdk->trigger(EngineCommand::SensorViewer);
        QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("current toskal status = ")), 2, 30000);
        letListenerPoll();
        QCOMPARE(toolRuns(), QStringList{});

        writeFile(QStringLiteral("go"), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("Sdk successful for command: ")), 2,
                                  30000);
        QStringList runs = toolRuns();
        runs.sort();
        QCOMPARE(runs, (QStringList{QStringLiteral("f"), QStringLiteral("v")}));
        QVERIFY(logCapture->indexOf(QStringLiteral("returned from")) >
                logCapture->indexOf(QStringLiteral("statuslistener \"0\"")));
        QTRY_VERIFY_WITH_TIMEOUT(logCapture->contains(QStringLiteral("command v: sensor viewer opened")),
                                 30000);
    }

    // Codes without a letter run no tool and change nothing.
    void codeWithoutArgument_data()
    {
        QTest::addColumn<int>("action");
        for (int action : {3, 5, 6, 7, 8, 13, -1, 18})
            QTest::newRow(QByteArray::number(action)) << action;
    }

    void codeWithoutArgument()
    {
        QFETCH(int, action);
        // No engine needed: a ready status lets the command past its wait.
        writeFile(QStringLiteral("pensettings.ini"), "Result=0\n");
        QTRY_COMPARE_WITH_TIMEOUT(statuses, QList<int>{0}, 30000);
        sdk->commands->lastAction = EngineCommand::ManualCalibration;
        sdk->commands->lastActionRetries = 2;
        sdk->supervisor->restartCount = 4;

        sdk->trigger(action);
        const QString logged = QStringLiteral("[SdKHelper] no argument found for:  %1").arg(action);
        QTRY_VERIFY_WITH_TIMEOUT(lastLogIndexOf(logged) >= 0, 30000);
        QVERIFY(logCapture->lines().at(lastLogIndexOf(logged)).endsWith(logged));
        QTRY_COMPARE_WITH_TIMEOUT(sdk->commands->runningCommands(), 0, 30000);
        QCOMPARE(sdk->commands->lastAction.load(), int(EngineCommand::ManualCalibration));
        QCOMPARE(sdk->commands->lastActionRetries.load(), 2);
        QCOMPARE(sdk->supervisor->restartCount.load(), 4);
        QCOMPARE(toolRuns(), QStringList{});
    }

    // A line without its end reaches the log at once as a piece of its own;
    // lines that come together are still logged one by one.
    void engineOutputPieces()
    {
        writeScenario("print one\nprint two\nprint-partial abc\nwait-file go\nprint def");
        sdk->startToskal();
        QTRY_VERIFY_WITH_TIMEOUT(logCapture->contains(QStringLiteral("[toskal] \"abc\"")), 30000);
        QVERIFY(logCapture->contains(QStringLiteral("[toskal] \"one\\n\"")));
        QVERIFY(logCapture->contains(QStringLiteral("[toskal] \"two\\n\"")));
        writeFile(QStringLiteral("go"), QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(logCapture->contains(QStringLiteral("[toskal] \"def\\n\"")), 30000);
        QCOMPARE(logCapture->count(QStringLiteral("abc")), 1);
    }

    // Only the tool's ending counts: one that ends with an error code has
    // still handed its command over.
    void toolEndingWithAnErrorCodeSucceeds()
    {
        writeScenario("startup 0\nsdk-fail 7");
        sdk->startToskal();
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), -6, 30000);
        sdk->supervisor->restartCount = 4;
        sdk->commands->lastActionRetries = 2;

        sdk->trigger(EngineCommand::ManualCalibration);
        QTRY_VERIFY_WITH_TIMEOUT(logCapture->contains(QStringLiteral("Sdk successful for command:  (\"m\")")),
                                 30000);
        QVERIFY(logCapture->contains(QStringLiteral("returned from  \"./toskal-sdk\"  :  true")));
        QTRY_COMPARE_WITH_TIMEOUT(sdk->commands->runningCommands(), 0, 30000);
        QCOMPARE(sdk->supervisor->restartCount.load(), 0);
        QCOMPARE(sdk->commands->lastAction.load(), -1);
        QCOMPARE(sdk->commands->lastActionRetries.load(), 0);
        QCOMPARE(toolRuns(), QStringList{QStringLiteral("m")});
    }

    // A tool that does not end is killed after its time limit (30 s, here
    // shortened); the command stays remembered for a resend after the next
    // engine end. One stuck in the system does not even end when killed: its
    // command is given up on after a while all the same.
    void hangingToolIsKilled_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("hanging") << false;
        QTest::newRow("stuck in the system") << true;
    }

    void hangingToolIsKilled()
    {
        QFETCH(bool, stuck);
        FreezerGroup freezer;
        if (stuck && !freezer.isUsable())
            QSKIP("needs a writable freezer control group to hold a killed tool");
        TestWaits::setForTests("command-tool", 1500);
        TestWaits::setForTests("killed-command-tool", 500);
        writeScenario("startup 0\nsdk-hang");
        sdk->startToskal();
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), -6, 30000);
        sdk->trigger(EngineCommand::ManualCalibration);
        QTRY_COMPARE_WITH_TIMEOUT(childPids(QStringLiteral("toskal-sdk")).size(), 1, 30000);
        if (stuck)
            QVERIFY(freezer.freeze(childPids(QStringLiteral("toskal-sdk")).first()));
        QTRY_VERIFY_WITH_TIMEOUT(
            logCapture->contains(QStringLiteral("returned from  \"./toskal-sdk\"  :  false")), 60000);
        const QString givenUp =
            QStringLiteral("gave up waiting for \"./toskal-sdk\" to end after it was killed");
        if (stuck) {
            QTRY_VERIFY_WITH_TIMEOUT(logCapture->contains(givenUp), 30000);
            QCOMPARE(childPids(QStringLiteral("toskal-sdk")).size(), 1);
            freezer.thaw();
        }
        QTRY_VERIFY_WITH_TIMEOUT(childPids(QStringLiteral("toskal-sdk")).isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(sdk->commands->runningCommands(), 0, 30000);
        QCOMPARE(logCapture->contains(givenUp), stuck);
        QCOMPARE(sdk->commands->lastAction.load(), int(EngineCommand::ManualCalibration));
        QVERIFY(!logCapture->contains(QStringLiteral("Sdk successful for command: ")));
    }
};

QTEST_GUILESS_MAIN(TestSdkHelper)
#include "tst_sdkhelper.moc"
