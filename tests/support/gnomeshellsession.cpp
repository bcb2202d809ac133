/*
 * Starts a GNOME Shell with its own buses, display and settings, then steers it with scripts sent
 * to its Eval method on the session bus. The constructor works in a fixed order: buses, display,
 * files, settings, child process, then a wait until a script answers. A step that fails stores its
 * reason in error and returns, which leaves ready false. environment() is put together anew at
 * each call from the parts that exist by then, so gsettings and the shell see the same settings.
 * The window queries are scripts passed through evaluate(), and mainPid is what isRunning() and
 * the destructor work on.
 */
#include "gnomeshellsession.h"

#include "spawn.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace
{

// Bounds the wait for the shell's first answer and also the wait in leaveOverview().
constexpr int startTimeoutMs = 60000;
// Bounds a single request: one Eval call, one gsettings run or one gnome-session-quit run.
constexpr int callTimeoutMs = 20000;

// Has to match the uuid in the metadata below. It also names the extension's folder and its entry
// in enabled-extensions, and the shell loads the extension only when these agree.
const char testExtensionId[] = "toskal-test@toskal.com";
const char sessionName[] = "toskal-test";
// Replaces %1 in RequiredComponents and names the .desktop file, which is how gnome-session finds
// the shell to start.
const char shellComponent[] = "toskal-test-shell";

// Since GNOME Shell 41 the shell evaluates scripts sent over the bus only in
// its unsafe mode, which a running extension may switch on.
const char extensionMetadata[] = R"({
  "uuid": "toskal-test@toskal.com",
  "name": "Test access",
  "description": "Lets the test read the shell.",
  "shell-version": ["43"]
}
)";
const char extensionScript[] = R"(function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() {}
)";

// The session as GNOME's own, less the settings daemons a test has no use
// for (the USB protection one among them): the shell and the one that
// hands text scaling to X programs.
const char sessionFile[] = R"([GNOME Session]
Name=Toskal test session
RequiredComponents=%1;org.gnome.SettingsDaemon.XSettings;
)";
const char shellDesktopFile[] = R"([Desktop Entry]
Type=Application
Name=GNOME Shell on X11
Exec=gnome-shell --x11 --replace
X-GNOME-Autostart-Phase=DisplayServer
X-GNOME-Provides=panel;windowmanager;
X-GNOME-Autostart-Notify=true
X-GNOME-AutoRestart=false
)";
// The Wayland session's shell is its display server; the settings daemon's
// part for X programs has nothing to do there.
const char waylandSessionFile[] = R"([GNOME Session]
Name=Toskal test session on Wayland
RequiredComponents=%1;
)";
// Takes the same options as the constructor's direct launch, so both Wayland modes get the same
// 1280x800 monitor. Here %1 is the socket name, filled in by writeSessionFiles().
const char waylandShellDesktopFile[] = R"([Desktop Entry]
Type=Application
Name=GNOME Shell on Wayland
Exec=gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display %1
X-GNOME-Autostart-Phase=DisplayServer
X-GNOME-Provides=panel;windowmanager;
X-GNOME-Autostart-Notify=true
X-GNOME-AutoRestart=false
)";

bool hasSessionManager(GnomeShellSession::Mode mode)
{
    return mode == GnomeShellSession::X11WithSessionManager ||
           mode == GnomeShellSession::HeadlessWaylandWithSessionManager;
}

bool isWayland(GnomeShellSession::Mode mode)
{
    return mode == GnomeShellSession::HeadlessWayland ||
           mode == GnomeShellSession::HeadlessWaylandWithSessionManager;
}

// Creates the parent folders first, because open() does not make them. An existing file is
// replaced, and a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(text) == text.size();
}

// Looks in the environment handed in, not in this process's own, since that is where the shell
// will look. With HOME=/tmp/h and no XDG_DATA_HOME the result is /tmp/h/.local/share.
QString dataHome(const QProcessEnvironment& environment)
{
    return environment.value(QStringLiteral("XDG_DATA_HOME"),
                             environment.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share"));
}

QString configHome(const QProcessEnvironment& environment)
{
    return environment.value(QStringLiteral("XDG_CONFIG_HOME"),
                             environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config"));
}

// Turns text into a quoted JavaScript literal, so that quotes and backslashes in a window title
// cannot break the script. QJsonDocument holds only arrays or objects, hence the array whose
// brackets are cut off again: a"b becomes ["a\"b"] and then "a\"b".
QString scriptString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

QStringList GnomeShellSession::missingPrograms(Mode mode)
{
    QStringList programs{QStringLiteral("gnome-shell"), QStringLiteral("gjs"), QStringLiteral("gsettings"),
                         QStringLiteral("dbus-daemon")};
    // The Wayland modes run the shell headless with a virtual monitor and need no X server.
    if (!isWayland(mode))
        programs << QStringLiteral("Xvfb");
    if (hasSessionManager(mode))
        programs << QStringLiteral("gnome-session") << QStringLiteral("gnome-session-quit");
    QStringList missing;
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    return missing;
}

GnomeShellSession::GnomeShellSession(Mode mode, const QStringList& extensions,
                                     const QProcessEnvironment& base)
    : sessionMode(mode)
    , base(base)
{
    // Checked before anything is started, so a test can tell a machine without the programs from a
    // session that fails.
    const QStringList missing = missingPrograms(mode);
    if (!missing.isEmpty()) {
        error = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        return;
    }
    systemBus = std::make_unique<StandInSystemBus>();
    if (!systemBus->isRunning()) {
        error = systemBus->errorString();
        return;
    }
    // The bus starts the shell's notification service, as a desktop's does,
    // and nothing else of the machine's.
    services = std::make_unique<QTemporaryDir>();
    if (!QFile::copy(QStringLiteral("/usr/share/dbus-1/services/org.gnome.Shell.Notifications.service"),
                     services->filePath(QStringLiteral("org.gnome.Shell.Notifications.service")))) {
        error = QStringLiteral("the shell's notification service is not installed");
        return;
    }
    sessionBus = std::make_unique<SessionBus>(services->path());
    if (!sessionBus->isRunning()) {
        error = sessionBus->errorString();
        return;
    }
    if (isWayland(mode)) {
        // A name of its own per session: the last session's shell may still
        // hold its socket's lock for a moment after it ended.
        static int sessions = 0;
        // The process id keeps test programs running side by side apart, and the counter separates
        // sessions within one: process 4711 uses wayland-toskal-4711-1, then
        // wayland-toskal-4711-2.
        waylandDisplay = QStringLiteral("wayland-toskal-%1-%2").arg(::getpid()).arg(++sessions);
    } else {
        x11 = std::make_unique<XvfbSession>(XvfbSession::NoTray);
        if (!x11->isRunning()) {
            error = x11->errorString();
            return;
        }
    }
    // Has to come after waylandDisplay is set, because the shell's desktop entry for Wayland
    // contains that name.
    if (!writeTestExtension() || (hasSessionManager(mode) && !writeSessionFiles())) {
        error = QStringLiteral("cannot write the shell's files in %1").arg(dataHome(base));
        return;
    }
    QStringList enabled{QString::fromLatin1(testExtensionId)};
    enabled << extensions;
    QStringList quoted;
    for (const QString& id : enabled)
        quoted << QLatin1Char('\'') + id + QLatin1Char('\'');
    // Both keys are set before the shell starts, so it finds them at its first read. The second
    // one matters as much as the first: while disable-user-extensions is true, the shell ignores
    // the list of enabled ones.
    if (!setSetting(QStringLiteral("org.gnome.shell"), QStringLiteral("enabled-extensions"),
                    QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']')) ||
        !setSetting(QStringLiteral("org.gnome.shell"), QStringLiteral("disable-user-extensions"),
                    QStringLiteral("false"))) {
        error = QStringLiteral("gsettings cannot set the shell's extensions");
        return;
    }

    // The shell leaves this behind when it ends within its first minute (as
    // it does in a test) and takes it for a crash of its extensions at the
    // next start, which it then runs without.
    QFile::remove(base.value(QStringLiteral("XDG_RUNTIME_DIR")) +
                  QStringLiteral("/gnome-shell-disable-extensions"));
    // Taken only now that the buses and the display exist, since environment() leaves out whatever
    // has not been created yet.
    QProcessEnvironment shellEnvironment = environment();
    switch (mode) {
    case HeadlessWayland:
        mainPid = spawnLogged("gnome-shell",
                              {"--headless", "--wayland", "--no-x11", "--virtual-monitor", "1280x800",
                               "--wayland-display", waylandDisplay.toLocal8Bit()},
                              shellEnvironment);
        break;
    case X11:
        // There is no session manager in this mode, so --sm-disable keeps the shell from trying to
        // register with one.
        mainPid = spawnLogged("gnome-shell", {"--x11", "--replace", "--sm-disable"}, shellEnvironment);
        break;
    case X11WithSessionManager:
    case HeadlessWaylandWithSessionManager:
        // Login items only from the test's HOME: none of the machine's.
        mainPid =
            spawnLogged("gnome-session",
                        {"--builtin", "--disable-acceleration-check", "--session=" + QByteArray(sessionName),
                         "--autostart=" + (configHome(base) + QStringLiteral("/autostart")).toLocal8Bit()},
                        shellEnvironment);
        break;
    }
    // The child is sh, which still gets a process id when the program itself cannot be run. That
    // case shows up in waitUntilReady() as a session that ended.
    if (mainPid <= 0) {
        error = QStringLiteral("the session could not be started");
        return;
    }
    ready = waitUntilReady();
}

GnomeShellSession::~GnomeShellSession()
{
    // Runs before the members are destroyed, so the buses and the X display still exist while the
    // child is being ended. The id is -1 here if the constructor gave up early or isRunning()
    // already saw the end.
    endChild(mainPid);
}

// Starts program through sh only to redirect its output. The program arrives as $0 and its
// arguments as "$@", so they need no quoting of their own. exec replaces sh with the program,
// which makes the returned id the program's own; isRunning() and sessionManagerAddress() rely on
// that. The log is appended to, so sessions sharing a temporary folder write to one file.
pid_t GnomeShellSession::spawnLogged(const QByteArray& program, const QList<QByteArray>& arguments,
                                     const QProcessEnvironment& environment) const
{
    // What the shell says goes to a file, for a test that fails.
    QList<QByteArray> shellArguments{"-c", "exec \"$0\" \"$@\" >>\"" + logPath().toLocal8Bit() + "\" 2>&1",
                                     program};
    shellArguments << arguments;
    return spawnChild("sh", shellArguments, environment);
}

QString GnomeShellSession::logPath() const
{
    return QDir::tempPath() + QStringLiteral("/gnome-shell-session.log");
}

QString GnomeShellSession::logTail() const
{
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = log.size();
    // Keeps the last 3000 bytes: a log of 10000 is read from 7000, while for one of 500 the
    // difference is negative and qMax starts at 0.
    log.seek(qMax<qint64>(0, size - 3000));
    return QString::fromLocal8Bit(log.readAll());
}

bool GnomeShellSession::writeTestExtension() const
{
    const QString folder =
        dataHome(base) + QStringLiteral("/gnome-shell/extensions/") + QString::fromLatin1(testExtensionId);
    return writeFile(folder + QStringLiteral("/metadata.json"), extensionMetadata) &&
           writeFile(folder + QStringLiteral("/extension.js"), extensionScript);
}

// The names tie the files together: --session=toskal-test leads to toskal-test.session, whose
// required component toskal-test-shell leads to toskal-test-shell.desktop. The autostart folder is
// made as well, because the constructor passes it to gnome-session.
bool GnomeShellSession::writeSessionFiles() const
{
    const bool wayland = isWayland(sessionMode);
    const QByteArray shellEntry =
        wayland ? QString::fromLatin1(waylandShellDesktopFile).arg(waylandDisplay).toUtf8()
                : QByteArray(shellDesktopFile);
    return writeFile(configHome(base) + QStringLiteral("/gnome-session/sessions/") +
                         QString::fromLatin1(sessionName) + QStringLiteral(".session"),
                     QString::fromLatin1(wayland ? waylandSessionFile : sessionFile)
                         .arg(QString::fromLatin1(shellComponent))
                         .toUtf8()) &&
           writeFile(dataHome(base) + QStringLiteral("/applications/") + QString::fromLatin1(shellComponent) +
                         QStringLiteral(".desktop"),
                     shellEntry) &&
           QDir().mkpath(configHome(base) + QStringLiteral("/autostart"));
}

// Polls the shell until it answers true, its process ends or the time runs out.
bool GnomeShellSession::waitUntilReady()
{
    bool ended = false;
    const bool up = QTest::qWaitFor(
        [&] {
            // Until our extension has run, Eval refuses and evaluate() gives an undefined value,
            // which is not equal to true, so the polling goes on.
            if (evaluate(QStringLiteral("global.context.unsafe_mode && !Main.layoutManager._startingUp")) ==
                QJsonValue(true))
                return true;
            // Returning true for a dead process stops the wait at once instead of after the full
            // minute.
            ended = !isRunning();
            return ended;
        },
        startTimeoutMs);
    // Has to be tested before up, which is also true when the wait stopped because the process
    // ended.
    if (ended) {
        error = QStringLiteral("the shell ended at start: ") + logTail();
        return false;
    }
    if (up) {
        // The refused attempts during startup left their reasons in error.
        error.clear();
        return true;
    }
    // Here error still holds the reason of the last failed evaluation. It goes in together with
    // the log in one arg() call, so a percent sign in the first text is not taken for a
    // placeholder.
    error = QStringLiteral("the shell did not answer within %1 s: %2\n%3")
                .arg(startTimeoutMs / 1000)
                .arg(error, logTail());
    return false;
}

// Starts from base and lets each part that exists add its own variables; the lines after that
// override what base or a part has set.
QProcessEnvironment GnomeShellSession::environment() const
{
    QProcessEnvironment environment = base;
    if (systemBus)
        environment = systemBus->environment(environment);
    if (x11)
        environment = x11->environment(environment);
    if (sessionBus)
        environment = sessionBus->environment(environment);
    // The name is set only in the Wayland modes. DISPLAY is removed there so that a program cannot
    // end up on an X display inherited from base.
    if (!waylandDisplay.isEmpty()) {
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.remove(QStringLiteral("DISPLAY"));
    }
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"),
                       isWayland(sessionMode) ? QStringLiteral("wayland") : QStringLiteral("x11"));
    // The programs render as they do on the desktop, not with the suite's
    // software scene (under which a window hidden in the tray did not come
    // back on GNOME Shell on X11).
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
    environment.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("gnome"));
    // Settings in a file of the test's HOME that every program of the
    // session reads and watches.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    return environment;
}

// Eval replies with two values, a success flag and a text that is the JSON result or the error. An
// undefined return means failure, whereas null means the script ran and had no value to give, so
// callers can tell the two apart.
QJsonValue GnomeShellSession::evaluate(const QString& script)
{
    // Happens when the constructor returned before it made the bus; error then keeps the
    // constructor's reason.
    if (!sessionBus)
        return QJsonValue(QJsonValue::Undefined);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                       QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"));
    call << script;
    const QDBusMessage reply = sessionBus->connection().call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        error = reply.errorMessage();
        return QJsonValue(QJsonValue::Undefined);
    }
    const QString value = reply.arguments().at(1).toString();
    if (!reply.arguments().at(0).toBool()) {
        error = value;
        return QJsonValue(QJsonValue::Undefined);
    }
    if (value.isEmpty())
        return QJsonValue(QJsonValue::Null);
    // A bare value is no JSON document for the reader: wrapped in an array.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + value.toUtf8() + "]");
    return document.isArray() ? document.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

bool GnomeShellSession::leaveOverview()
{
    // All three must hold: the overview is hidden, its closing animation is over, and no modal
    // grab still keeps the input from the windows.
    const QString closed = QStringLiteral("!Main.overview.visible && !Main.overview.animationInProgress && "
                                          "Main.modalCount === 0");
    if (evaluate(closed) == QJsonValue(true))
        return true;
    // The result is ignored because hide() only begins the closing; the polling below decides.
    evaluate(QStringLiteral("Main.overview.hide()"));
    return QTest::qWaitFor([&] { return evaluate(closed) == QJsonValue(true); }, startTimeoutMs);
}

// The value is in gsettings' own text form. It is passed as one argument without a shell in
// between, so its quotes and brackets arrive unchanged.
bool GnomeShellSession::setSetting(const QString& schema, const QString& key, const QString& value) const
{
    QProcess gsettings;
    gsettings.setProcessEnvironment(environment());
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
    // waitForFinished() is also false when gsettings could not be started, and the exit code means
    // something only after a normal exit.
    return gsettings.waitForFinished(callTimeoutMs) && gsettings.exitStatus() == QProcess::NormalExit &&
           gsettings.exitCode() == 0;
}

// Gives one object, for the first window found with exactly this title, even if several share it.
// Without a match the script returns null, and app is an empty string where the shell knows no
// application for the window.
QJsonValue GnomeShellSession::window(const QString& title)
{
    return evaluate(QStringLiteral(R"((() => {
  const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === %1);
  if (!w)
    return null;
  const app = imports.gi.Shell.WindowTracker.get_default().get_window_app(w);
  const frame = w.get_frame_rect();
  return {minimized: w.minimized, shown: w.showing_on_its_workspace(), focused: w.has_focus(),
          app: app ? app.get_id() : '', width: frame.width, height: frame.height};
})())")
                        .arg(scriptString(title)));
}

bool GnomeShellSession::isFocused(const QString& title)
{
    // A missing window or a failed call turns into an empty object here, and so into false.
    return window(title).toObject().value(QStringLiteral("focused")).toBool();
}

// True means the window was found and asked to close or minimise, not that it has already done so.
// Title and flag are filled in by one arg() call, so a title containing %2 stays as it is.
bool GnomeShellSession::putAway(const QString& title, bool close)
{
    return evaluate(QStringLiteral(R"((() => {
  const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === %1);
  if (!w)
    return false;
  if (%2)
    w.delete(global.display.get_current_time_roundtrip());
  else
    w.minimize();
  return true;
})())")
                        .arg(scriptString(title), close ? QStringLiteral("true") : QStringLiteral("false")))
        .toBool();
}

// Success only says that gnome-session-quit ended well. The session goes down afterwards, which a
// test can follow with isRunning().
bool GnomeShellSession::logOut() const
{
    if (!hasSessionManager(sessionMode))
        return false;
    QProcess quit;
    quit.setProcessEnvironment(environment());
    quit.start(QStringLiteral("gnome-session-quit"),
               {QStringLiteral("--logout"), QStringLiteral("--no-prompt")});
    return quit.waitForFinished(callTimeoutMs) && quit.exitStatus() == QProcess::NormalExit &&
           quit.exitCode() == 0;
}

bool GnomeShellSession::isRunning() const
{
    // Once the child has ended its id is forgotten, because the system may give the same number to
    // another process, which later calls and the destructor must not touch.
    if (mainPid > 0 && childHasEnded(mainPid))
        mainPid = -1;
    return mainPid > 0;
}

QString GnomeShellSession::sessionManagerAddress() const
{
    if (sessionMode != X11WithSessionManager)
        return QString();
    // gnome-session names its socket after its process id, which is mainPid thanks to the exec in
    // spawnLogged(): 4711 gives /tmp/.ICE-unix/4711.
    return QStringLiteral("/tmp/.ICE-unix/%1").arg(mainPid);
}
