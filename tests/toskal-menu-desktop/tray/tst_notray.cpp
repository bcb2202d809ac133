#include "adoptedprocess.h"
#include "applicationrun.h"
#include "notificationserver.h"
#include "sessionbus.h"
#include "xvfbsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

const int waitMs = 60000;
const QString windowTitle = QStringLiteral("Toskal - QV");

QString workingDirectory()
{
    return QDir::homePath() + QStringLiteral("/Documents/Toskal");
}

QString logPath()
{
    return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Toskal/Toskal.log");
}

// What the application wrote to its log file from offset on.
QByteArray logSince(qint64 offset)
{
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    return log.readAll();
}

} // namespace

// The built application where the desktop has no tray (a window manager,
// a notification service, no tray of any kind), and as the login item
// starts it: hidden, with only its icon in the tray, or minimised where
// there is none. A second start by hand always brings the window up.
class TestNoTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutTrayTheWindowStaysWithinReach_data();
    void withoutTrayTheWindowStaysWithinReach();
    void trayThatNeverTakesTheIconCountsAsNone();
    void loginItemStartsHidden_data();
    void loginItemStartsHidden();
    void frozenInstanceGetsTheBoxAfterTheWait();

private:
    static quint32 clientWindow(const XvfbSession& display);
    static bool iconInTray(const XvfbSession& display);
    static bool windowViewable(const XvfbSession& display);
    static bool errorBoxShown(const XvfbSession& display);
    // A start by hand while the application runs: the running one is asked to
    // show its window, and the new one ends quietly once it has.
    static void startAgainByHand(const XvfbSession& display, const QProcessEnvironment& environment);
};

void TestNoTray::initTestCase()
{
    for (const char* tool : {"xdotool", "xprop", "xwininfo", "dex", "twm"})
        QVERIFY2(XvfbSession::toolAvailable(QString::fromLatin1(tool)), tool);
}

quint32 TestNoTray::clientWindow(const XvfbSession& display)
{
    QByteArray ids;
    display.runTool(QStringLiteral("xdotool"),
                    {"search", "--name", QLatin1Char('^') + windowTitle + QLatin1Char('$')}, waitMs, &ids);
    return ids.split('\n').first().trimmed().toUInt();
}

bool TestNoTray::iconInTray(const XvfbSession& display)
{
    for (const XvfbSession::Window& panel : display.topLevelWindows()) {
        if (panel.name != QLatin1String("panel"))
            continue;
        QByteArray tree;
        display.runTool(QStringLiteral("xwininfo"), {"-tree", "-id", QString::number(panel.id)}, waitMs,
                        &tree);
        if (tree.contains("\"Toskal\""))
            return true;
    }
    return false;
}

bool TestNoTray::windowViewable(const XvfbSession& display)
{
    for (const XvfbSession::Window& window : display.topLevelWindows()) {
        if (window.viewable && window.name == windowTitle)
            return true;
    }
    return false;
}

bool TestNoTray::errorBoxShown(const XvfbSession& display)
{
    QByteArray ids;
    display.runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Error$"}, waitMs,
                    &ids);
    return !ids.trimmed().isEmpty();
}

void TestNoTray::startAgainByHand(const XvfbSession& display, const QProcessEnvironment& environment)
{
    ApplicationRun second(environment);
    QVERIFY(second.started());
    QVERIFY2(second.waitForEnd(waitMs), qPrintable(second.describe()));
    QVERIFY2(second.endedNormallyWith(0), qPrintable(second.describe()));
    QVERIFY2(second.output().contains("Toskal is already running; its window was brought up.\n"),
             qPrintable(second.describe()));
    QVERIFY(!second.output().contains("Run Toskal"));
    QVERIFY(!errorBoxShown(display));
}

// A running instance that cannot answer (stopped here) is not taken for one
// that did: after the wait the second start says "already running" in its box.
void TestNoTray::frozenInstanceGetsTheBoxAfterTheWait()
{
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.startWindowManager(), qPrintable(display.errorString()));
    const QProcessEnvironment environment = display.environment();
    ApplicationRun app(environment);
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    ::kill(pid_t(app.pid()), SIGSTOP);
    auto resume = qScopeGuard([&app] { ::kill(pid_t(app.pid()), SIGCONT); });

    ApplicationRun second(environment);
    QVERIFY(second.started());
    QTRY_VERIFY_WITH_TIMEOUT(errorBoxShown(display), waitMs);
    QVERIFY(second.isRunning());
    display.runTool(QStringLiteral("xdotool"),
                    {"search", "--sync", "--onlyvisible", "--name", "^Error$", "windowfocus", "--sync", "%1",
                     "key", "Return"},
                    waitMs);
    QVERIFY2(second.waitForEnd(waitMs), qPrintable(second.describe()));
    QVERIFY2(second.endedNormallyWith(0), qPrintable(second.describe()));
    QVERIFY2(second.output().contains("The running Toskal did not take the reopen request"),
             qPrintable(second.describe()));
    QVERIFY(!second.output().contains("Run Toskal"));
}

void TestNoTray::withoutTrayTheWindowStaysWithinReach_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("howToComeBack");
    QTest::newRow("a desktop with a task bar")
        << QStringLiteral("XFCE")
        << QStringLiteral("Running in background, you can open the window again from "
                          "the task bar or by starting Toskal again.");
    // GNOME has no task bar.
    QTest::newRow("GNOME") << QStringLiteral("ubuntu:GNOME")
                           << QStringLiteral("Running in background, you can open the window again from the "
                                             "Activities overview or by starting Toskal again.");
}

void TestNoTray::withoutTrayTheWindowStaysWithinReach()
{
    QFETCH(QString, desktop);
    QFETCH(QString, howToComeBack);
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.startWindowManager(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    NotificationServer notifications(bus.connection());
    QVERIFY(notifications.isRegistered());
    QProcessEnvironment environment = bus.environment(display.environment());
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);

    ApplicationRun app(environment);
    QVERIFY(app.started());
    // Without a calibration: the notification reaches the service.
    const QString notCalibrated = QStringLiteral("Toskal not calibrated. Please Calibrate!");
    QTRY_VERIFY2_WITH_TIMEOUT(notifications.bodies().contains(notCalibrated), qPrintable(app.describe()),
                              waitMs);
    QCOMPARE(notifications.received().first().summary, QStringLiteral("Toskal"));
    QCOMPARE(notifications.received().first().appIcon, QStringLiteral("com.toskal.Toskal"));
    QCOMPARE(notifications.received().first().hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("com.toskal.Toskal"));
    QCOMPARE(notifications.received().first().expireTimeout, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);

    // Closed, the window is minimised, never hidden, and says how to come
    // back.
    QVERIFY(display.requestClose(clientWindow(display)));
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Iconic"), waitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(notifications.bodies().contains(howToComeBack),
                              qPrintable(notifications.bodies().join(QLatin1Char('\n'))), waitMs);
    QVERIFY(app.isRunning());

    startAgainByHand(display, environment);
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);
}

void TestNoTray::trayThatNeverTakesTheIconCountsAsNone()
{
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.startWindowManager(), qPrintable(display.errorString()));
    QVERIFY2(display.startSilentTray(), qPrintable(display.errorString()));

    ApplicationRun app(display.environment());
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("The tray has not taken the icon"), qPrintable(app.describe()));
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);

    // Closed, the window is minimised: hidden, it could not be found again.
    QVERIFY(display.requestClose(clientWindow(display)));
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Iconic"), waitMs);
    QVERIFY2(app.waitForOutput("No tray: the window is minimised instead of hidden"),
             qPrintable(app.describe()));
}

void TestNoTray::loginItemStartsHidden_data()
{
    QTest::addColumn<bool>("withTray");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void TestNoTray::loginItemStartsHidden()
{
    QFETCH(bool, withTray);
    XvfbSession display(withTray ? XvfbSession::WithTray : XvfbSession::NoTray);
    QVERIFY2(withTray ? display.hasTray() : display.startWindowManager(), qPrintable(display.errorString()));
    QTemporaryDir noSystemEntries;
    QProcessEnvironment environment = display.environment();
    // Only the user's own autostart folder counts.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), noSystemEntries.path());

    // With autostart saved on, a start by hand registers the login item.
    QVERIFY(QDir().mkpath(workingDirectory()));
    QFile userSettings(workingDirectory() + QStringLiteral("/user.ini"));
    QVERIFY(userSettings.open(QIODevice::WriteOnly));
    userSettings.write("0\n0\n1\n1\n0\n1\n1\n0\n0\n1\n1");
    userSettings.close();
    {
        ApplicationRun byHand(environment);
        QVERIFY2(byHand.waitForOutput("Run Toskal"), qPrintable(byHand.describe()));
        QVERIFY(byHand.output().contains("Set Autostart"));
    }

    // The next login: the desktop's autostart reader starts the item and
    // ends at once; what it started is adopted here. Their output goes where
    // a session's goes, to a file that outlives the reader, and the
    // application is followed through its own log file.
    AdoptedProcess login;
    const qint64 logStart = QFileInfo(logPath()).size();
    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.setStandardOutputFile(QDir::homePath() + QStringLiteral("/.xsession-errors"), QIODevice::Append);
    reader.start(QStringLiteral("dex"), {"--autostart", "--environment", "Toskal"});
    QVERIFY(reader.waitForFinished(waitMs));
    QCOMPARE(reader.exitCode(), 0);
    QVERIFY(login.find(ApplicationRun::program()));
    QCOMPARE(login.arguments(), (QStringList{ApplicationRun::program(), QStringLiteral("--hidden")}));
    QTRY_VERIFY2_WITH_TIMEOUT(logSince(logStart).contains("status -6 ("),
                              logSince(logStart).right(8000).constData(), waitMs);

    // The engine's report did not bring the window up.
    if (withTray) {
        QTRY_VERIFY_WITH_TIMEOUT(iconInTray(display), waitMs);
        QVERIFY(!windowViewable(display));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Iconic"), waitMs);
    }

    // A start by hand opens it.
    startAgainByHand(display, environment);
    if (withTray)
        QTRY_VERIFY_WITH_TIMEOUT(windowViewable(display), waitMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);

    ::kill(pid_t(login.pid()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!login.isRunning(), waitMs);
    QVERIFY2(login.endedNormallyWith(0), logSince(logStart).right(8000).constData());
    QVERIFY(logSince(logStart).contains("Quit Toskal clicked"));
}

QTEST_GUILESS_MAIN(TestNoTray)
#include "tst_notray.moc"
