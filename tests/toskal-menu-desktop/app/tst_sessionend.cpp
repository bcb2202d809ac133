#include "applicationrun.h"
#include "modeprogramstandins.h"
#include "xsmpsessionmanager.h"
#include "xvfbsession.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

const int waitMs = 60000;

} // namespace

// The end of the desktop session, as the built application meets it on an X
// display: the session manager's logout, the system's termination signal and
// the display going away. Each runs the application's own exit: the
// processor idle state is given back and the exit is logged.
class TestSessionEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sessionEndRunsTheOrderlyExit_data();
    void sessionEndRunsTheOrderlyExit();
    void displayLossEndsInOrderEveryTime_data();
    void displayLossEndsInOrderEveryTime();
    void displayLostWhileQuitting_data();
    void displayLostWhileQuitting();

private:
    ModeProgramStandIns standIns;
};

void TestSessionEnd::initTestCase()
{
    QVERIFY(standIns.isReady());
}

void TestSessionEnd::sessionEndRunsTheOrderlyExit_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("session manager logout") << "logout" << 0;
    // The manager closes its side right after telling the program to die;
    // the program's own close of the connection then meets a broken pipe.
    QTest::newRow("session manager logout, connection broken at once") << "logout, broken" << 0;
    // The manager goes away while the program runs; the program runs on
    // until the system ends it.
    QTest::newRow("session manager gone, then SIGTERM") << "gone" << 0;
    QTest::newRow("SIGTERM") << "SIGTERM" << 0;
    // The toolkit itself ends the process with 1 when its display is gone.
    QTest::newRow("display lost") << "display" << 1;
}

void TestSessionEnd::sessionEndRunsTheOrderlyExit()
{
    QFETCH(QString, end);
    QFETCH(int, exitCode);
    standIns.clear();
    const QString logPath = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Toskal/Toskal.log");
    QFile::remove(logPath);
    XvfbSession display(XvfbSession::WithTray);
    QVERIFY2(display.hasTray(), qPrintable(display.errorString()));
    XsmpSessionManager manager;
    QVERIFY2(manager.isListening(), qPrintable(manager.errorString()));

    ApplicationRun app(manager.environment(display.environment()));
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    // The saved (default) processor mode is applied at the start.
    QTRY_COMPARE_WITH_TIMEOUT(standIns.count(QStringLiteral("EnableCpuIdleMode.exe")), 1, waitMs);
    // The program took part in the session; the manager's first save did not
    // end it.
    QTRY_COMPARE_WITH_TIMEOUT(manager.registeredClients(), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(manager.saveResults(), QList<bool>{true}, waitMs);
    QVERIFY(app.isRunning());

    if (end.startsWith(QLatin1String("logout"))) {
        // The session ends: saved with the shutdown ahead, which the program
        // neither refuses nor answers by hiding its window, then told to die.
        manager.saveForShutdown();
        QTRY_COMPARE_WITH_TIMEOUT(manager.saveResults(), (QList<bool>{true, true}), waitMs);
        QVERIFY(!manager.shutdownCancelled());
        QVERIFY2(app.isRunning(), qPrintable(app.describe()));
        QVERIFY2(!app.output().contains("Quit Toskal clicked"), qPrintable(app.describe()));
        manager.die();
        if (end.endsWith(QLatin1String("broken")))
            manager.breakConnections();
    } else if (end == QLatin1String("gone")) {
        manager.breakConnections();
        QVERIFY2(app.waitForOutput("The connection to the session manager is broken"),
                 qPrintable(app.describe()));
        QVERIFY2(app.isRunning(), qPrintable(app.describe()));
        ::kill(pid_t(app.pid()), SIGTERM);
    } else if (end == QLatin1String("SIGTERM")) {
        ::kill(pid_t(app.pid()), SIGTERM);
    } else {
        display.stop();
    }
    QVERIFY2(app.waitForEnd(), qPrintable(app.describe()));
    QVERIFY2(app.endedNormallyWith(exitCode), qPrintable(app.describe()));
    QVERIFY2(app.output().contains("Quit Toskal clicked"), qPrintable(app.describe()));
    QVERIFY2(!app.output().contains("Running in background"), qPrintable(app.describe()));
    QVERIFY2(!app.output().contains("ICE default IO error handler"), qPrintable(app.describe()));
    QTRY_COMPARE_WITH_TIMEOUT(standIns.count(QStringLiteral("EnableCpuIdleMode.exe")), 2, waitMs);
    // Everything logged up to the exit is in the log file.
    QFile log(logPath);
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logPath));
    QVERIFY(log.readAll().contains("Quit Toskal clicked"));
}

void TestSessionEnd::displayLossEndsInOrderEveryTime_data()
{
    // The moment the display goes away: the exit may then come from the
    // user interface thread or from the scene's render thread, and the
    // other one may be waiting for the display.
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("window just shown") << QByteArray("Run Toskal");
    QTest::newRow("engine started") << QByteArray("starting \"");
    QTest::newRow("engine's report shown") << QByteArray("status -6 (");
}

void TestSessionEnd::displayLossEndsInOrderEveryTime()
{
    QFETCH(QByteArray, after);
    standIns.clear();
    XvfbSession display(XvfbSession::WithTray);
    QVERIFY2(display.hasTray(), qPrintable(display.errorString()));

    ApplicationRun app(display.environment());
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput(after), qPrintable(app.describe()));
    display.stop();

    // In order, and soon: a hang here waits for ever.
    QVERIFY2(app.waitForEnd(30000), qPrintable(app.describe()));
    QVERIFY2(app.endedNormallyWith(1), qPrintable(app.describe()));
    const int lost = app.output().indexOf("The connection to the display is lost");
    QVERIFY2(lost >= 0, qPrintable(app.describe()));
    QVERIFY2(app.output().indexOf("Quit Toskal clicked", lost) > lost, qPrintable(app.describe()));
    QVERIFY2(!app.output().contains("Timers cannot be stopped"), qPrintable(app.describe()));
    // The saved mode applied at the start, the idle state given back on the
    // way out.
    QTRY_COMPARE_WITH_TIMEOUT(standIns.count(QStringLiteral("EnableCpuIdleMode.exe")), 2, waitMs);
}

void TestSessionEnd::displayLostWhileQuitting_data()
{
    // A logout signals the X server and the programs together, and Ctrl+C
    // reaches a process group that holds the server: the display may go at
    // any moment of the quit, before it, during its steps or while the
    // application's objects are torn down.
    QTest::addColumn<bool>("waitForQuit");
    QTest::newRow("display and SIGTERM together") << false;
    QTest::newRow("display lost once the quit has begun") << true;
}

void TestSessionEnd::displayLostWhileQuitting()
{
    QFETCH(bool, waitForQuit);
    // The race goes either way; a few runs meet both sides of it.
    for (int run = 0; run < 5; ++run) {
        standIns.clear();
        XvfbSession display(XvfbSession::WithTray);
        QVERIFY2(display.hasTray(), qPrintable(display.errorString()));
        // Drawn with OpenGL, as on the desktops: the scene's render thread
        // talks to the display through the X library too.
        QProcessEnvironment environment = display.environment();
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        ApplicationRun app(environment);
        QVERIFY(app.started());
        QVERIFY2(app.waitForOutput("status -6 ("), qPrintable(app.describe()));
        QTRY_COMPARE_WITH_TIMEOUT(standIns.count(QStringLiteral("EnableCpuIdleMode.exe")), 1, waitMs);

        ::kill(pid_t(app.pid()), SIGTERM);
        if (waitForQuit)
            QVERIFY2(app.waitForOutput("Quit Toskal clicked"), qPrintable(app.describe()));
        display.signalServer(SIGTERM);

        const auto seen = [&] { return QStringLiteral("run %1: %2").arg(run).arg(app.describe()); };
        QVERIFY2(app.waitForEnd(30000), qPrintable(seen()));
        // Either the quit ended first (0) or the display's loss did (1),
        // each through its own orderly end.
        QVERIFY2(app.endedNormallyWith(0) || app.endedNormallyWith(1), qPrintable(seen()));
        QVERIFY2(!app.output().contains("Timers cannot be stopped"), qPrintable(seen()));
        QVERIFY2(app.count("Quit Toskal clicked") == 1, qPrintable(seen()));
        if (app.endedNormallyWith(1))
            QVERIFY2(app.output().contains("The connection to the display is lost"), qPrintable(seen()));
        // The idle state is given back once, whichever end won.
        QTRY_COMPARE_WITH_TIMEOUT(standIns.count(QStringLiteral("EnableCpuIdleMode.exe")), 2, waitMs);
    }
}

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
