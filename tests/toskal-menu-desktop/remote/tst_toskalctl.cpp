/*
 * Runs the bundle's toskalctl as a separate process with chosen arguments and environment, and
 * compares its exit code, standard output and standard error with fixed expectations. The test
 * slots run in the order they are declared and share one private session bus and one application.
 * Those that need Toskal absent come first, startTheApplication brings it up for the rest, and
 * quitWaitsForTheEnd ends it. What one slot leaves behind, such as the input or the calibration,
 * is the starting point of the next, so moving a slot can break others. The exit codes expected
 * are 0 for done, 1 for refused, 2 for wrong usage and 3 for no Toskal to talk to.
 */
#include "applicationrun.h"
#include "sessionbus.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace
{

// An upper limit in milliseconds, not a delay: the waits end as soon as their condition holds.
const int waitMs = 90000;

// What one run of toskalctl left. A run that did not start, timed out or crashed keeps the code -1
// and empty texts, so it fails against each exit code the tests expect.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// toskalctl from outside, as a script runs it: every exit code, what it
// prints, and what it makes the running application do.
class TestToskalctl : public QObject
{
    Q_OBJECT

private:
    // Read from the environment when the test object is made. Without TOSKAL_BUNDLE_DIR the path
    // starts at the root folder, and the first check of initTestCase then names it in its message.
    const QString program =
        qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/toskalctl");
    // Declared before app, so that it is destroyed after it: the application is given this bus's
    // environment.
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<ApplicationRun> app;

    // Blocks until the command has ended. After a timeout the early return destroys the QProcess,
    // which kills the command, so none is left over for the next test.
    Result run(const QStringList& arguments, const QProcessEnvironment& environment) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        // Relative file names given to toskalctl are resolved here; the diagnostics tests count on
        // it.
        process.setWorkingDirectory(QDir::tempPath());
        process.start(program, arguments);
        Result result;
        // An exit code means something only after a normal exit, so a crash is treated like a
        // command that never finished.
        if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.code = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    Result run(const QStringList& arguments) const { return run(arguments, bus->environment()); }

    // The text shown when a check fails. Both outputs are filled in by one arg call, so a "%3"
    // inside the standard output is not taken for a place marker.
    static QByteArray describe(const Result& result)
    {
        return QStringLiteral("exit %1\nout: %2\nerr: %3")
            .arg(result.code)
            .arg(result.out, result.err)
            .toUtf8();
    }

    // The exit code is not looked at: a failed run prints nothing that parses, which gives an
    // empty object. Its values then read as false, 0 or an empty string, so "ready" is simply
    // false while Toskal cannot answer.
    QJsonObject statusObject() const
    {
        const Result result = run({QStringLiteral("status"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(result.out.toUtf8()).object();
    }

    // Each try runs a whole "status --json". Needed before a command meant for the engine, since
    // it is refused with 1 while the engine is busy.
    void waitUntilReady() const
    {
        QTRY_VERIFY2_WITH_TIMEOUT(statusObject().value(QStringLiteral("ready")).toBool(),
                                  qPrintable(app->describe()), waitMs);
    }

private slots:
    // If a check here fails, Qt Test runs none of the test slots, so they can use program and bus
    // without checking them again.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        bus = std::make_unique<SessionBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
    }

    // The application goes before the bus it is connected to. Resetting an empty pointer does
    // nothing, so this also holds when no application was ever started.
    void cleanupTestCase()
    {
        app.reset();
        bus.reset();
    }

    // "said" is looked for on standard output when the code is 0 and on standard error otherwise.
    // The version row holds the version number itself and has to change along with it.
    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                              << QStringLiteral("Usage: toskalctl");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                                 << QStringLiteral("toskalctl 1.4.59\n");
        QTest::newRow("nothing") << QStringList() << 2 << QStringLiteral("no command given");
        QTest::newRow("unknown") << QStringList{QStringLiteral("fly")} << 2
                                 << QStringLiteral("unknown command 'fly'");
        QTest::newRow("input without mode")
            << QStringList{QStringLiteral("input")} << 2 << QStringLiteral("input takes one argument");
        QTest::newRow("input pen") << QStringList{QStringLiteral("input"), QStringLiteral("pen")} << 2
                                   << QStringLiteral("'finger' or 'stylus'");
        QTest::newRow("option of another command")
            << QStringList{QStringLiteral("status"), QStringLiteral("--force")} << 2
            << QStringLiteral("status takes no option '--force'");
        QTest::newRow("argument too many") << QStringList{QStringLiteral("calibrate"), QStringLiteral("now")}
                                           << 2 << QStringLiteral("calibrate takes no argument");
        QTest::newRow("diagnostics without file") << QStringList{QStringLiteral("diagnostics")} << 2
                                                  << QStringLiteral("diagnostics takes one argument");
    }

    // Decided before any bus is asked: the same with or without Toskal.
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, said);
        const Result result = run(arguments);
        // No Toskal is running yet, so a command that got past the check of its arguments would
        // end with 3, as in notRunning. The 2 expected of a row like "status --force" therefore
        // also shows that the arguments are judged first.
        QVERIFY2(result.code == code, describe(result));
        QVERIFY2((code == 0 ? result.out : result.err).contains(said), describe(result));
    }

    // Both an empty bus and a bus that cannot be reached have to look the same to a script: code 3
    // and the same message.
    void notRunning_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withBus");
        QTest::newRow("status") << QStringList{QStringLiteral("status")} << true;
        QTest::newRow("status --json")
            << QStringList{QStringLiteral("status"), QStringLiteral("--json")} << true;
        QTest::newRow("calibrate") << QStringList{QStringLiteral("calibrate")} << true;
        QTest::newRow("quit") << QStringList{QStringLiteral("quit")} << true;
        QTest::newRow("no session bus") << QStringList{QStringLiteral("status")} << false;
    }

    void notRunning()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withBus);
        QProcessEnvironment environment = bus->environment();
        // The address is replaced by a socket that does not exist rather than removed: with no
        // address set, D-Bus libraries may look for a session bus in other ways and find one.
        if (!withBus)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + QDir::tempPath() + QStringLiteral("/no-bus"));
        const Result result = run(arguments, environment);
        QVERIFY2(result.code == 3, describe(result));
        QVERIFY2(result.err.contains(QStringLiteral("Toskal is not running")), describe(result));
        // Nothing on standard output, with --json too: a script that reads it gets no half answer.
        QVERIFY2(result.out.isEmpty(), describe(result));
    }

    // The slots below need this application, and those above need it absent. It is kept in app
    // until cleanupTestCase, even after quitWaitsForTheEnd has ended its process.
    void startTheApplication()
    {
        QProcessEnvironment environment = bus->environment();
        // A calibration long enough to be asked about while it runs.
        environment.insert(QStringLiteral("TOSKAL_SIM_SCENARIO"), QStringLiteral("calibration-time 4000"));
        app = std::make_unique<ApplicationRun>(environment);
        QVERIFY(app->started());
        waitUntilReady();
    }

    // A name toskalctl does not know is wrong usage, whatever runs: it is
    // never taken for another command (Toskal keeps running).
    void unknownCommandLeavesToskalRunning_data()
    {
        // Near misses as well as nonsense: "Calibrate" differs from a real command only in its
        // capital letter, and "stylus" is a word only after "input".
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown") << QStringList{QStringLiteral("fly")};
        QTest::newRow("an engine command's bus method") << QStringList{QStringLiteral("Calibrate")};
        QTest::newRow("a word of input alone") << QStringList{QStringLiteral("stylus")};
    }

    void unknownCommandLeavesToskalRunning()
    {
        QFETCH(QStringList, arguments);
        const Result result = run(arguments);
        QVERIFY2(result.code == 2, describe(result));
        QVERIFY2(result.err.contains(QStringLiteral("unknown command")), describe(result));
        // Three separate signs that Toskal was left alone: its name is still on the bus, it still
        // answers, and its process still runs.
        QVERIFY(bus->hasOwner(QStringLiteral("com.toskal.Toskal")));
        const Result status = run({QStringLiteral("status")});
        QVERIFY2(status.code == 0, describe(status));
        QVERIFY2(app->isRunning(), qPrintable(app->describe()));
    }

    // Expects the state of a fresh start, not calibrated and with finger input, so it has to come
    // before the slots that calibrate or change the input. The plain and the JSON form are checked
    // against the same values.
    void statusAnswers()
    {
        const Result text = run({QStringLiteral("status")});
        QVERIFY2(text.code == 0, describe(text));
        QCOMPARE(text.out, QStringLiteral("Status: Started, Toskal not calibrated. (-6)\nReady: yes\n"
                                          "Engine running: yes\nInput: finger\n"));
        const QJsonObject object = statusObject();
        // A missing member would read as 0, which is a status of its own, so it cannot pass for
        // -6.
        QCOMPARE(object.value(QStringLiteral("status")).toInt(), -6);
        QCOMPARE(object.value(QStringLiteral("text")).toString(),
                 QStringLiteral("Started, Toskal not calibrated."));
        QCOMPARE(object.value(QStringLiteral("ready")).toBool(), true);
        QCOMPARE(object.value(QStringLiteral("engineRunning")).toBool(), true);
        QCOMPARE(object.value(QStringLiteral("input")).toString(), QStringLiteral("finger"));
    }

    // Follows one calibration from three sides: the exit codes of calibrate, the application's
    // output, and a "status --watch" started beforehand so that it sees the status from before the
    // calibration as well.
    void calibrateRunsTheToolAndIsRefusedWhileBusy()
    {
        QProcess watch;
        watch.setProcessEnvironment(bus->environment());
        watch.start(program, {QStringLiteral("status"), QStringLiteral("--watch")});
        QVERIFY(watch.waitForStarted(waitMs));
        QByteArray watched;
        // The condition does the reading: each try appends what has arrived, and nothing is
        // dropped between the waits. The comparison of the whole text further down depends on
        // that.
        QTRY_VERIFY_WITH_TIMEOUT((watched += watch.readAllStandardOutput()).contains('\n'), waitMs);
        QCOMPARE(watched, QByteArray("-6 Started, Toskal not calibrated.\n"));

        const Result calibrate = run({QStringLiteral("calibrate")});
        QVERIFY2(calibrate.code == 0 && calibrate.out.isEmpty() && calibrate.err.isEmpty(),
                 describe(calibrate));
        // The exit code only tells that the command was taken; the application's own output shows
        // that the calibration started and came back.
        QVERIFY2(app->waitForOutput("touch calibration started", waitMs), qPrintable(app->describe()));
        QVERIFY2(app->waitForOutput("returned from", waitMs), qPrintable(app->describe()));

        QTRY_VERIFY_WITH_TIMEOUT((watched += watch.readAllStandardOutput()).contains("-11 "), waitMs);
        // On a slow machine the engine may be ready again by now. A second calibrate would then be
        // accepted rather than refused, and would upset the count and the watched lines checked
        // below.
        if (!statusObject().value(QStringLiteral("ready")).toBool()) {
            const Result refused = run({QStringLiteral("calibrate")});
            QVERIFY2(refused.code == 1, describe(refused));
            QVERIFY2(refused.err.startsWith(QStringLiteral("toskalctl: The engine cannot take commands now")),
                     describe(refused));
        }
        // One line per status shown, in order.
        QTRY_VERIFY_WITH_TIMEOUT((watched += watch.readAllStandardOutput()).contains("0 Started and ready\n"),
                                 waitMs);
        // The first two lines differ only in their number, -6 and then -11. Comparing the whole
        // text also catches a repeated or an additional line.
        QCOMPARE(watched,
                 QByteArray("-6 Started, Toskal not calibrated.\n-11 Started, Toskal not calibrated.\n"
                            "0 Started and ready\n"));
        // The refused calibrate must not have started a second calibration.
        QCOMPARE(app->count("touch calibration started"), 1);
        // A watch goes on for as long as Toskal runs, so it has to be stopped from here.
        watch.kill();
        watch.waitForFinished(waitMs);
    }

    // The order of the rows matters: finger follows stylus, which leaves the input at finger,
    // where watchFollowsPropertiesBetweenStatuses expects it.
    void commandsReachTheEngine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("engineSays");
        QTest::newRow("input stylus") << QStringList{QStringLiteral("input"), QStringLiteral("stylus")}
                                      << QByteArray("command s: stylus input");
        QTest::newRow("input finger") << QStringList{QStringLiteral("input"), QStringLiteral("finger")}
                                      << QByteArray("command f: finger input");
        QTest::newRow("reset") << QStringList{QStringLiteral("reset")}
                               << QByteArray("command 0: calibration reset");
    }

    void commandsReachTheEngine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, engineSays);
        // Each row starts from a ready engine, as the command before it may have left it busy.
        waitUntilReady();
        const Result result = run(arguments);
        QVERIFY2(result.code == 0, describe(result));
        QVERIFY2(app->waitForOutput(engineSays, waitMs), qPrintable(app->describe()));
    }

    // What changes without a status of its own (the input) reaches the
    // watch through the bus's property signal, and shows in its next line.
    void watchFollowsPropertiesBetweenStatuses()
    {
        waitUntilReady();
        QProcess watch;
        watch.setProcessEnvironment(bus->environment());
        watch.start(program, {QStringLiteral("status"), QStringLiteral("--watch"), QStringLiteral("--json")});
        QVERIFY(watch.waitForStarted(waitMs));
        QByteArray watched;
        QTRY_VERIFY_WITH_TIMEOUT((watched += watch.readAllStandardOutput()).contains('\n'), waitMs);
        QCOMPARE(
            QJsonDocument::fromJson(watched.trimmed()).object().value(QStringLiteral("input")).toString(),
            QStringLiteral("finger"));

        const Result stylus = run({QStringLiteral("input"), QStringLiteral("stylus")});
        QVERIFY2(stylus.code == 0, describe(stylus));
        // The new input must be in place before calibrate brings the next status; otherwise the
        // watch's next line could still say finger.
        QTRY_COMPARE_WITH_TIMEOUT(statusObject().value(QStringLiteral("input")).toString(),
                                  QStringLiteral("stylus"), waitMs);
        waitUntilReady();
        // Serves only to bring a new status, since the change of input alone prints no line in the
        // watch.
        const Result calibrate = run({QStringLiteral("calibrate")});
        QVERIFY2(calibrate.code == 0, describe(calibrate));
        // One line from the start and at least one from the calibration. More may have come by
        // then, so the last one is taken.
        QTRY_VERIFY_WITH_TIMEOUT((watched += watch.readAllStandardOutput()).count('\n') >= 2, waitMs);
        // Without trimming, the final line break would make split return an empty last element.
        const QList<QByteArray> lines = watched.trimmed().split('\n');
        QCOMPARE(QJsonDocument::fromJson(lines.last()).object().value(QStringLiteral("input")).toString(),
                 QStringLiteral("stylus"));
        watch.kill();
        watch.waitForFinished(waitMs);

        // Puts the input back to finger once the calibration is over, as a busy engine would
        // refuse the command.
        waitUntilReady();
        const Result finger = run({QStringLiteral("input"), QStringLiteral("finger")});
        QVERIFY2(finger.code == 0, describe(finger));
        QTRY_COMPARE_WITH_TIMEOUT(statusObject().value(QStringLiteral("input")).toString(),
                                  QStringLiteral("finger"), waitMs);
    }

    // Correct usage that cannot be carried out, hence 1 and not 2. Only the beginning of the
    // message is compared, so its remaining words are free to differ.
    void refusalsExitWithOne_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("restart while running") << QStringList{QStringLiteral("restart-engine")}
                                               << QStringLiteral("toskalctl: The engine is running");
        QTest::newRow("diagnostics into no folder")
            << QStringList{QStringLiteral("diagnostics"), QStringLiteral("none/x.tar.gz")}
            << QStringLiteral("toskalctl: Diagnostics not saved: the folder");
    }

    void refusalsExitWithOne()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const Result result = run(arguments);
        QVERIFY2(result.code == 1, describe(result));
        QVERIFY2(result.err.startsWith(reason), describe(result));
    }

    // Saves, is refused, then saves by force, on one file. The first save expects no ctl.tar.gz in
    // the temporary folder, since an existing file is refused without --force.
    void diagnosticsReplaceOnlyWhenForced()
    {
        const QString path = QDir::tempPath() + QStringLiteral("/ctl.tar.gz");
        // Relative to the command's own folder.
        Result result = run({QStringLiteral("diagnostics"), QStringLiteral("ctl.tar.gz")});
        QVERIFY2(result.code == 0, describe(result));
        // The command was given only "ctl.tar.gz" but has to report the full path.
        QCOMPARE(result.out, QStringLiteral("Diagnostics saved to %1\n").arg(path));
        QVERIFY(QFileInfo(path).size() > 0);

        // Emptying the file makes any write visible: it still has 0 bytes after the refusal and
        // more than 0 after --force. Each check makes a new QFileInfo because one that is kept may
        // answer with a remembered size.
        QVERIFY(QFile::resize(path, 0));
        result = run({QStringLiteral("diagnostics"), path});
        QVERIFY2(result.code == 1 && result.err.contains(QStringLiteral("--force")), describe(result));
        QCOMPARE(QFileInfo(path).size(), 0);
        result = run({QStringLiteral("diagnostics"), path, QStringLiteral("--force")});
        QVERIFY2(result.code == 0, describe(result));
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // Only the exit code is checked here; no window is looked for.
    void show()
    {
        const Result result = run({QStringLiteral("show")});
        QVERIFY2(result.code == 0, describe(result));
    }

    // Has to stay the last slot, as it ends the application the others use.
    void quitWaitsForTheEnd()
    {
        QProcess watch;
        watch.setProcessEnvironment(bus->environment());
        watch.start(program, {QStringLiteral("status"), QStringLiteral("--watch"), QStringLiteral("--json")});
        QVERIFY(watch.waitForStarted(waitMs));
        // Waits for a complete line, so that the JSON is not parsed while half of it is still to
        // come.
        QTRY_VERIFY_WITH_TIMEOUT(watch.canReadLine(), waitMs);
        const QJsonObject first = QJsonDocument::fromJson(watch.readLine()).object();
        QCOMPARE(first.value(QStringLiteral("engineRunning")).toBool(), true);

        const Result result = run({QStringLiteral("quit")});
        QVERIFY2(result.code == 0, describe(result));
        // Ended by the time the command returns.
        QVERIFY(!bus->hasOwner(QStringLiteral("com.toskal.Toskal")));
        // The process may outlive its bus name for a moment, so its end is waited for, whereas the
        // name above must be gone at once.
        QVERIFY2(app->waitForEnd(waitMs) && app->endedNormallyWith(0), qPrintable(app->describe()));
        // A watch ends with Toskal.
        QTRY_VERIFY_WITH_TIMEOUT(watch.state() == QProcess::NotRunning, waitMs);
        // The same code as for a Toskal that was not running in the first place.
        QCOMPARE(watch.exitCode(), 3);
        QVERIFY(watch.readAllStandardError().contains("Toskal has ended"));
    }
};

QTEST_GUILESS_MAIN(TestToskalctl)
#include "tst_toskalctl.moc"
