#include "accessibilitybus.h"
#include "applicationrun.h"
#include "notificationserver.h"
#include "sessionbus.h"
#include "spawn.h"
#include "startupnotificationmonitor.h"
#include "xvfbsession.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace
{

const int waitMs = 60000;
const QString windowTitle = QStringLiteral("Toskal - QV");

QProcessEnvironment desktopEnvironment(const XvfbSession& display, const SessionBus& bus)
{
    QProcessEnvironment environment = bus.environment(display.environment());
    // The desktops' settings stay in memory: no settings service is started.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return environment;
}

// The settings service of Xfce's programs, started on the test's bus (which
// activates nothing by itself).
QString xfconfDaemon()
{
    QDirIterator found(QStringLiteral("/usr/lib"), {QStringLiteral("xfconfd")}, QDir::Files,
                       QDirIterator::Subdirectories);
    return found.hasNext() ? found.next() : QString();
}

// A panel with a tray only (status notifier items and XEmbed icons).
const char xfcePanelSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

bool writeXfceSettings(const QString& channel, const char* text)
{
    const QString folder =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
    QFile settings(folder + QLatin1Char('/') + channel + QStringLiteral(".xml"));
    return QDir().mkpath(folder) && settings.open(QIODevice::WriteOnly) && settings.write(text) > 0;
}

// The session manager's settings: a session of the window manager alone,
// saved at logout, without the agents it would start besides.
const char xfceSessionSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="SaveOnExit" type="bool" value="true"/>
    <property name="PromptOnLogout" type="bool" value="false"/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
    <property name="gpg-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array">
        <value type="string" value="xfwm4"/>
      </property>
      <property name="Client0_Priority" type="int" value="15"/>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
)";

// A desktop program the test started, ended with the test step.
struct Child {
    pid_t pid = -1;
    ~Child() { endChild(pid); }
};

// Runs program with environment and waits for it; its exit code, or -1 (also
// when it had to be killed after timeoutMs).
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
        int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(-1);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// The built application on the desktops' own programs (window managers, a
// session manager), where our stand-ins cannot tell how the real ones
// behave.
class TestRealDesktops : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void minimisedWindowComesBack_data();
    void minimisedWindowComesBack();
    void windowBelongsToTheDesktopEntry();
    void windowFollowsTheTextScaleAtRunTime();
    void logoutLeavesNoToskalInTheSavedSession();
    void panelAfterAHiddenStartTakesTheIcon();
    void notificationReachesARealService();
    void keyboardReachesTheSceneAfterEveryReturn();

private:
    // A start by hand while the application runs: the running one is asked
    // to bring its window back; the new one ends (after its box, where it
    // shows one).
    static void startAgainByHand(const XvfbSession& display, const QProcessEnvironment& environment);
    // The window with the input focus itself or, with exact false, the
    // top-level window that holds it; 0 when there is none.
    static quint32 focusedWindow(const XvfbSession& display, bool exact);
    // The states of the application's window as its accessibility tree
    // tells them; empty while it is not (yet) there.
    static QStringList windowStates(const QProcessEnvironment& environment);
};

void TestRealDesktops::initTestCase()
{
    for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo", "xsettingsd", "mutter", "xfwm4",
                             "openbox", "xfce4-session", "xfce4-session-logout"})
        QVERIFY2(XvfbSession::toolAvailable(QString::fromLatin1(tool)), tool);
    QVERIFY(!xfconfDaemon().isEmpty());
}

void TestRealDesktops::startAgainByHand(const XvfbSession& display, const QProcessEnvironment& environment)
{
    ApplicationRun second(environment);
    QVERIFY(second.started());
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
        ended = second.waitForEnd(3000);
        if (!ended)
            display.runTool(QStringLiteral("xdotool"),
                            {"search", "--onlyvisible", "--name", "^Error$", "windowfocus", "--sync", "%1",
                             "key", "Return"},
                            5000);
    }
    QVERIFY2(ended, qPrintable(second.describe()));
    QVERIFY2(second.endedNormallyWith(0), qPrintable(second.describe()));
    QVERIFY2(!second.output().contains("Run Toskal"), qPrintable(second.describe()));
}

void TestRealDesktops::minimisedWindowComesBack_data()
{
    QTest::addColumn<QByteArray>("windowManager");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("route");

    const QList<QByteArray> mutter{"--x11", "--replace", "--sm-disable"};
    const QList<QByteArray> xfwm4{"--sm-client-disable", "--compositor=off"};
    const QList<QByteArray> openbox{"--sm-disable"};
    const QString secondStart = QStringLiteral("second start");
    // GNOME's window manager keeps a minimised window mapped: only an
    // activation brings it back.
    QTest::newRow("mutter, second start") << QByteArray("mutter") << mutter << secondStart;
    QTest::newRow("mutter, notification click")
        << QByteArray("mutter") << mutter << QStringLiteral("notification");
    // A launcher (the desktop's menu or dock) announces its launch and shows
    // a busy cursor until the launched program says it is complete. The
    // start that gives way hands the launch's id to the running instance.
    QTest::newRow("mutter, second start by a launcher")
        << QByteArray("mutter") << mutter << QStringLiteral("launcher");
    QTest::newRow("xfwm4, second start") << QByteArray("xfwm4") << xfwm4 << secondStart;
    QTest::newRow("openbox, second start") << QByteArray("openbox") << openbox << secondStart;
}

void TestRealDesktops::minimisedWindowComesBack()
{
    QFETCH(QByteArray, windowManager);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, route);

    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    NotificationServer notifications(bus.connection());
    QVERIFY(notifications.isRegistered());
    const QProcessEnvironment environment = desktopEnvironment(display, bus);
    QVERIFY2(display.startWindowManager(windowManager, arguments, environment),
             qPrintable(display.errorString()));
    StartupNotificationMonitor launcher(environment.value(QStringLiteral("DISPLAY")));
    QVERIFY(launcher.isConnected());

    // As the login item starts it: hidden, and without a tray minimised,
    // once it has looked for a panel (5 s, here shortened: no panel comes).
    QProcessEnvironment appEnvironment = environment;
    appEnvironment.insert(QStringLiteral("TOSKAL_TEST_WAITS"), QStringLiteral("panel=500"));
    ApplicationRun app(appEnvironment, {QStringLiteral("--hidden")});
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Started hidden without a tray"), qPrintable(app.describe()));
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Iconic"), waitMs);

    // As a launcher does it: the launch is announced, with the time of the
    // click, and its id handed to the start.
    const QByteArray id = "launcher-of-the-test-1_TIME" + QByteArray::number(launcher.serverTime());
    if (route == QLatin1String("notification")) {
        // Without a calibration the engine reports -6: a notification,
        // clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!notifications.received().isEmpty(), waitMs);
        notifications.click(notifications.received().first().id);
    } else if (route == QLatin1String("launcher")) {
        launcher.send("new: ID=" + id + " NAME=Toskal SCREEN=0");
        QProcessEnvironment launched = environment;
        launched.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(id));
        QCOMPARE(run(ApplicationRun::program(), {}, launched, waitMs), 0);
    } else {
        startAgainByHand(display, environment);
    }
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);
    if (route == QLatin1String("launcher")) {
        QVERIFY2(
            app.waitForOutput("The window is brought to the front with the launch's startup notification"),
            qPrintable(app.describe()));
        // The busy cursor ends.
        QTRY_VERIFY2_WITH_TIMEOUT(launcher.messages().contains("remove: ID=" + id),
                                  qPrintable(launcher.messages().join('\n')), waitMs);
    }
    QVERIFY2(app.isRunning(), qPrintable(app.describe()));
}

// A shell ties a window to an installed application by its class: the
// desktop entry's StartupWMClass, or the entry's own name. Started by the
// installed command's name, the class is still the one the entry names.
void TestRealDesktops::windowBelongsToTheDesktopEntry()
{
    QFile entry(QStringLiteral(TOSKAL_DESKTOP_FILE));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^StartupWMClass=(.+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(entry.readAll()));
    QVERIFY2(named.hasMatch(), "the desktop entry names no window class");

    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    const QProcessEnvironment environment = desktopEnvironment(display, bus);
    QVERIFY2(display.startWindowManager("mutter", {"--x11", "--replace", "--sm-disable"}, environment),
             qPrintable(display.errorString()));
    QTemporaryDir commands;
    const QString command = commands.filePath(QStringLiteral("toskal"));
    QVERIFY(QFile::link(ApplicationRun::program(), command));
    ApplicationRun app(environment, {}, command);
    QVERIFY(app.started());
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);

    QByteArray property;
    QCOMPARE(display.runTool(QStringLiteral("xprop"), {"-name", windowTitle, "WM_CLASS"}, waitMs, &property),
             0);
    // WM_CLASS(STRING) = "instance", "class"
    const QRegularExpressionMatch classes =
        QRegularExpression(QStringLiteral("= \"([^\"]*)\", \"([^\"]*)\"")).match(QString::fromUtf8(property));
    QVERIFY2(classes.hasMatch(), property.constData());
    QCOMPARE(classes.captured(2), named.captured(1).trimmed());
}

// The desktop's text scaling changed while the program runs (GNOME's text
// scaling, Xfce's font resolution: both go out as the XSETTINGS "Xft/DPI",
// here from a settings daemon of the kind desktops run): the scene grows or
// shrinks in quarter steps, and the window keeps it whole, without a margin.
void TestRealDesktops::windowFollowsTheTextScaleAtRunTime()
{
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
    const QProcessEnvironment environment = display.environment();
    QTemporaryDir folder;
    const QString settingsPath = folder.filePath(QStringLiteral("xsettingsd.conf"));
    const auto setDpi = [&settingsPath](int dpi) {
        QFile settings(settingsPath);
        return settings.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               settings.write(QByteArray("Xft/DPI ") + QByteArray::number(dpi * 1024) + '\n') > 0;
    };
    QVERIFY(setDpi(96));
    QProcess settingsDaemon;
    settingsDaemon.setProcessEnvironment(environment);
    settingsDaemon.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray said;
    connect(&settingsDaemon, &QProcess::readyRead, this, [&] { said += settingsDaemon.readAll(); });
    settingsDaemon.start(QStringLiteral("xsettingsd"), {QStringLiteral("-c"), settingsPath});
    QVERIFY2(settingsDaemon.waitForStarted(waitMs), "xsettingsd is installed by scripts/deps.sh");
    QTRY_VERIFY2_WITH_TIMEOUT(said.contains("Took ownership"), said.constData(), waitMs);
    auto endDaemon = qScopeGuard([&settingsDaemon] {
        settingsDaemon.kill();
        settingsDaemon.waitForFinished(waitMs);
    });

    ApplicationRun app(environment);
    QVERIFY(app.started());
    const auto window = [&display] {
        for (const XvfbSession::Window& shown : display.topLevelWindows()) {
            if (shown.viewable && shown.name == windowTitle)
                return shown;
        }
        return XvfbSession::Window();
    };
    // The scene's own window, inside the top-level one.
    const auto sceneSize = [&display, &window] {
        QByteArray tree;
        display.runTool(QStringLiteral("xwininfo"), {"-children", "-id", QString::number(window().id)},
                        waitMs, &tree);
        const QRegularExpressionMatch child =
            QRegularExpression(QStringLiteral("\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s"))
                .match(QString::fromUtf8(tree));
        return child.hasMatch() ? QSize(child.captured(1).toInt(), child.captured(2).toInt()) : QSize();
    };
    QTRY_VERIFY_WITH_TIMEOUT(window().id != 0, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sceneSize(), QSize(450, 240), waitMs);
    const QSize designed = window().geometry.size();

    const QList<std::pair<int, QSize>> steps{{144, QSize(675, 360)}, {96, QSize(450, 240)}};
    for (const auto& [dpi, scene] : steps) {
        QVERIFY(setDpi(dpi));
        QCOMPARE(::kill(pid_t(settingsDaemon.processId()), SIGHUP), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sceneSize(), scene, waitMs);
        // The whole scene inside, and below the menu bar only what it needs:
        // back at the design's size, the window is as it was at the start.
        const auto fits = [&, dpi = dpi, scene = scene] {
            const QSize around = window().geometry.size();
            return around.width() >= scene.width() && around.height() > scene.height() &&
                   (dpi != 96 || around == designed);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(fits(),
                                  qPrintable(QStringLiteral("%1x%2 around a scene of %3x%4")
                                                 .arg(window().geometry.width())
                                                 .arg(window().geometry.height())
                                                 .arg(scene.width())
                                                 .arg(scene.height())),
                                  waitMs);
    }
}

void TestRealDesktops::logoutLeavesNoToskalInTheSavedSession()
{
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    QProcessEnvironment environment = desktopEnvironment(display, bus);
    // Only the test's settings, and no login items of the machine.
    QTemporaryDir systemConfig;
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), systemConfig.path());
    QVERIFY(writeXfceSettings(QStringLiteral("xfce4-session"), xfceSessionSettings));

    const Child settingsService{spawnChild(xfconfDaemon().toLocal8Bit(), {}, environment)};
    QVERIFY(settingsService.pid > 0);
    QTRY_VERIFY_WITH_TIMEOUT(bus.hasOwner(QStringLiteral("org.xfce.Xfconf")), waitMs);
    const Child sessionManager{spawnChild("xfce4-session", {}, environment)};
    QVERIFY(sessionManager.pid > 0);
    // The manager listens on a socket named after its process.
    const QString socket = QStringLiteral("/tmp/.ICE-unix/%1").arg(sessionManager.pid);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), waitMs);
    environment.insert(QStringLiteral("SESSION_MANAGER"),
                       QStringLiteral("unix/%1:%2").arg(QHostInfo::localHostName(), socket));

    ApplicationRun app(environment);
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));

    // The manager takes a logout once it has started its session; before,
    // the request is refused (and the tool waits in a box that says so).
    QTRY_VERIFY_WITH_TIMEOUT(bus.hasOwner(QStringLiteral("org.xfce.SessionManager")), waitMs);
    // The session to be saved holds its window manager: xfwm4, which the
    // manager starts, may take a while to sign in on a busy machine, and a
    // logout before that saves a session without it.
    const auto sessionPrograms = [&bus] {
        const QString service = QStringLiteral("org.xfce.SessionManager");
        QDBusInterface manager(service, QStringLiteral("/org/xfce/SessionManager"),
                               QStringLiteral("org.xfce.Session.Manager"), bus.connection());
        const QDBusReply<QList<QDBusObjectPath>> clients = manager.call(QStringLiteral("ListClients"));
        QStringList programs;
        for (const QDBusObjectPath& path : clients.value()) {
            QDBusInterface client(service, path.path(), QStringLiteral("org.xfce.Session.Client"),
                                  bus.connection());
            const QDBusReply<QVariantMap> properties =
                client.call(QStringLiteral("GetSmProperties"), QStringList{QStringLiteral("Program")});
            programs.append(
                QFileInfo(properties.value().value(QStringLiteral("Program")).toString()).fileName());
        }
        return programs;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sessionPrograms().contains(QStringLiteral("xfwm4")), waitMs);
    for (int attempt = 0; attempt < 10 && app.isRunning(); ++attempt) {
        if (run(QStringLiteral("xfce4-session-logout"), {"--logout"}, environment, 10000) == 0)
            break;
        app.waitForEnd(3000);
    }
    // Told to end by the session manager, the application ran its own exit.
    QVERIFY2(app.waitForEnd(), qPrintable(app.describe()));
    QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
    QVERIFY2(app.output().contains("Quit Toskal clicked"), qPrintable(app.describe()));

    // The saved session holds the programs of the session, and no Toskal.
    const auto savedSession = [] {
        QByteArray saved;
        QDirIterator sessions(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/sessions"),
                              {QStringLiteral("xfce4-session-*")}, QDir::Files);
        while (sessions.hasNext()) {
            QFile file(sessions.next());
            if (file.open(QIODevice::ReadOnly))
                saved += file.readAll();
        }
        return saved;
    };
    QTRY_VERIFY_WITH_TIMEOUT(savedSession().contains("Count="), waitMs);
    const QByteArray saved = savedSession();
    QVERIFY2(saved.contains("_RestartCommand="), saved.constData());
    QVERIFY2(!saved.contains("Toskal"), saved.constData());
}

void TestRealDesktops::panelAfterAHiddenStartTakesTheIcon()
{
    // A login: the login item starts before the panel.
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    QProcessEnvironment environment = desktopEnvironment(display, bus);
    QTemporaryDir systemConfig;
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), systemConfig.path());
    QVERIFY(writeXfceSettings(QStringLiteral("xfce4-panel"), xfcePanelSettings));
    const Child settingsService{spawnChild(xfconfDaemon().toLocal8Bit(), {}, environment)};
    QTRY_VERIFY_WITH_TIMEOUT(bus.hasOwner(QStringLiteral("org.xfce.Xfconf")), waitMs);

    ApplicationRun app(environment, {QStringLiteral("--hidden")});
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    QVERIFY2(display.startWindowManager("xfwm4", {"--sm-client-disable", "--compositor=off"}, environment),
             qPrintable(display.errorString()));
    const Child panel{spawnChild("xfce4-panel", {"--disable-wm-check"}, environment)};
    QVERIFY(panel.pid > 0);

    // The icon is in the panel's tray, the window stays out of sight: no
    // minimised window beside the icon.
    QVERIFY2(app.waitForOutput("Started hidden: the window stays in the tray"), qPrintable(app.describe()));
    QVERIFY2(app.output().contains("Publishing the tray icon as a status notifier item"),
             qPrintable(app.describe()));
    QVERIFY2(!app.output().contains("Started hidden without a tray"), qPrintable(app.describe()));
    QCOMPARE(display.windowState(windowTitle), QString());
}

void TestRealDesktops::notificationReachesARealService()
{
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    const QProcessEnvironment environment = desktopEnvironment(display, bus);
    const Child service{spawnChild("dunst", {}, environment)};
    QTRY_VERIFY_WITH_TIMEOUT(bus.hasOwner(QStringLiteral("org.freedesktop.Notifications")), waitMs);

    // Without a calibration the engine reports -6: the service shows it.
    ApplicationRun app(environment);
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("status -6 ("), qPrintable(app.describe()));
    const auto shown = [&] {
        QProcess history;
        history.setProcessEnvironment(environment);
        history.start(QStringLiteral("dunstctl"), {"history"});
        history.waitForFinished(waitMs);
        return history.readAllStandardOutput();
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown().contains("Toskal not calibrated. Please Calibrate!"), waitMs);
    QVERIFY2(!app.output().contains("Notification not shown"), qPrintable(app.describe()));
}

quint32 TestRealDesktops::focusedWindow(const XvfbSession& display, bool exact)
{
    QStringList arguments{QStringLiteral("getwindowfocus")};
    if (exact)
        arguments << QStringLiteral("-f");
    QByteArray focused;
    if (display.runTool(QStringLiteral("xdotool"), arguments, 30000, &focused) != 0)
        return 0;
    return focused.trimmed().toUInt();
}

QStringList TestRealDesktops::windowStates(const QProcessEnvironment& environment)
{
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TOSKAL_ATSPI_CLIENT), QStringLiteral("states"), QStringLiteral("Toskal"),
                  QStringLiteral("filler"), windowTitle});
    if (!client.waitForFinished(waitMs) || client.exitStatus() != QProcess::NormalExit ||
        client.exitCode() != 0) {
        client.kill();
        client.waitForFinished();
        return {};
    }
    QStringList states;
    for (const QJsonValue& state : QJsonDocument::fromJson(client.readAllStandardOutput()).array())
        states << state.toString();
    return states;
}

// Plasma's window manager: the window minimised, a status report (which
// shows it again, behind the person's work), another window in use, then
// `toskalctl show`. The window comes back active, and the keyboard belongs
// to the scene inside it (where Tab walks its controls), not to the window
// around it.
//
// Each round calls the window back only once the toolkit no longer counts it
// as active (it waits a moment for the focus to come back after losing it),
// as it is when a person does it; the accessibility tree tells when. It went
// wrong in some rounds only, so many are run.
void TestRealDesktops::keyboardReachesTheSceneAfterEveryReturn()
{
    for (const char* tool : {"kwin_x11", "xmessage"})
        QVERIFY2(XvfbSession::toolAvailable(QString::fromLatin1(tool)), tool);
    QVERIFY2(QFileInfo(AccessibilityBus::launcherPath()).isExecutable(), "at-spi2-core is not installed");
    QVERIFY2(QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"}) == 0,
             "python3-pyatspi is not installed");
    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    const QProcessEnvironment environment = desktopEnvironment(display, bus);
    AccessibilityBus accessibility(bus, environment);
    QVERIFY2(accessibility.isRunning(), qPrintable(accessibility.errorString()));
    QVERIFY2(display.startWindowManager("kwin_x11", {"--replace"}, environment),
             qPrintable(display.errorString()));
    ApplicationRun app(AccessibilityBus::forApplications(environment));
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);
    QByteArray found;
    QCOMPARE(display.runTool(QStringLiteral("xdotool"),
                             {"search", "--onlyvisible", "--name", "^Toskal - QV$"}, waitMs, &found),
             0);
    const quint32 window = found.trimmed().split('\n').value(0).toUInt();
    QVERIFY(window != 0);
    QTRY_VERIFY2_WITH_TIMEOUT(windowStates(environment).contains(QStringLiteral("active")),
                              qPrintable(app.describe()), waitMs);
    const QString statusFile = QDir::homePath() + QStringLiteral("/Documents/Toskal/pensettings.ini");
    const QString toskalctl =
        QFileInfo(ApplicationRun::program()).absolutePath() + QStringLiteral("/toskalctl");

    const int rounds = 30;
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray where = "round " + QByteArray::number(round);
        // Asked again while it is not done: a request that comes while the
        // window manager is busy activating the window is lost.
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    if (display.windowState(windowTitle) == QLatin1String("Iconic"))
                        return true;
                    display.runTool(QStringLiteral("xdotool"), {"windowminimize", QString::number(window)});
                    return false;
                },
                waitMs),
            where + ": the window is not minimised");

        // Reports that differ from the last one: the light is disturbed, or
        // the engine is ready again.
        QFile status(statusFile);
        QVERIFY2(status.open(QIODevice::WriteOnly), qPrintable(statusFile));
        status.write(round % 2 ? "Result=-2\n" : "Result=0\n");
        status.close();
        QTRY_COMPARE_WITH_TIMEOUT(display.windowState(windowTitle), QStringLiteral("Normal"), waitMs);

        QProcess other;
        other.setProcessEnvironment(environment);
        other.start(QStringLiteral("xmessage"),
                    {QStringLiteral("-title"), QStringLiteral("Other work"), QStringLiteral("Other work")});
        QVERIFY2(other.waitForStarted(), where.constData());
        auto endOther = qScopeGuard([&other] {
            other.kill();
            other.waitForFinished();
        });
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QByteArray others;
                         display.runTool(QStringLiteral("xdotool"), {"search", "--name", "^Other work$"},
                                         30000, &others);
                         const quint32 focused = focusedWindow(display, false);
                         return focused != 0 && others.split('\n').contains(QByteArray::number(focused));
                     },
                     waitMs),
                 where + ": the other window never took the keyboard");
        QVERIFY2(QTest::qWaitFor(
                     [&] { return !windowStates(environment).contains(QStringLiteral("active")); }, waitMs),
                 where + ": the window stays active behind the other one");

        QCOMPARE(run(toskalctl, {QStringLiteral("show")}, environment, waitMs), 0);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const quint32 inside = focusedWindow(display, true);
                         return focusedWindow(display, false) == window && inside != 0 && inside != window;
                     },
                     waitMs),
                 where + ": the window around the scene keeps the keyboard (focus on " +
                     QByteArray::number(focusedWindow(display, true)) + ", the window is " +
                     QByteArray::number(window) + ")");
    }
    QVERIFY2(app.isRunning(), qPrintable(app.describe()));
}

QTEST_GUILESS_MAIN(TestRealDesktops)
#include "tst_realdesktops.moc"
