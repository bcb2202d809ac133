/*
 * Brings up the surroundings in which a measured program runs: a private D-Bus session bus and,
 * for every kind but offscreen, an X server or Wayland compositor of its own. start() launches the
 * bus first and then the server, and waits until each can be reached. apply() then writes their
 * addresses into a program's environment, so it belongs between start() and stop(). Sockets,
 * configuration and output files share one temporary folder, and a failed start leaves its reason
 * in failure. stop() ends both processes and tells what they left behind.
 */
#include "displayserver.h"

#include "monotonicclock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace
{

// Counted separately for the bus and the display server, each from its own start, so start() may
// wait up to about twice this long.
const int serverStartTimeoutMs = 30000;

} // namespace

// The XXXXXX is replaced by characters that make the folder's name unique, so displays that exist
// at the same time do not share sockets or logs.
DisplayServer::DisplayServer(Kind kind)
    : kind(kind)
    , folder(QDir::tempPath() + QStringLiteral("/toskal-bench-display.XXXXXX"))
{
}

DisplayServer::~DisplayServer()
{
    stop();
}

// Returns an empty text when nothing is left. Calling it again does no harm, which the destructor
// relies on after an explicit stop().
QString DisplayServer::stop()
{
    // Read before the bus is stopped, because stopping sets the stored process id to 0.
    const qint64 busPid = bus.pid();
    server.stop();
    bus.stop();
    QStringList left;
    // The /proc entry lasts until the process has been reaped, so one that has ended but was not
    // reaped is reported as well.
    if (busPid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(busPid)))
        left << QStringLiteral("the session bus (process %1) still runs").arg(busPid);
    const QString socket = folder.filePath(QStringLiteral("bus"));
    // busAddress is set only once the socket has appeared, so a bus that never came up is not
    // reported for its socket.
    if (!busAddress.isEmpty() && QFileInfo::exists(socket))
        left << QStringLiteral("its socket %1 is still there").arg(socket);
    busAddress.clear();
    return left.join(QStringLiteral("; "));
}

bool DisplayServer::startBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        failure = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    const QString socket = folder.filePath(QStringLiteral("bus"));
    const QString output = folder.filePath(QStringLiteral("dbus-output"));
    // --nofork keeps the daemon as the direct child; otherwise the process id, isRunning() and
    // stop() would refer to a parent that has already gone. A false result means the fork failed,
    // while a program that cannot be executed shows up in the loop below as an ended child.
    if (!bus.start(program,
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--address=unix:path=") + socket},
                   QProcessEnvironment::systemEnvironment(), folder.path(), output)) {
        failure = QStringLiteral("cannot start dbus-daemon");
        return false;
    }
    // The cast comes before the multiplication because 30000 ms are 30000000000 ns, too many for a
    // 32-bit int.
    while (monotonicNs() - bus.startedNs() < std::int64_t(serverStartTimeoutMs) * 1000000) {
        if (QFileInfo(socket).exists()) {
            busAddress = QStringLiteral("unix:path=") + socket;
            return true;
        }
        // A daemon that has ended will not create its socket any more, so the remaining time is
        // not waited out.
        if (!bus.isRunning())
            break;
        QThread::msleep(20);
    }
    failure = QStringLiteral("dbus-daemon did not come up; see %1").arg(output);
    return false;
}

// A new kind must be added here and in the switches of name(), title(), start() and apply().
QList<DisplayServer::Kind> DisplayServer::all()
{
    return {Offscreen, XvfbOpenGl, XvfbSoftware, WaylandHeadless, XorgDummy};
}

// These names are keys: the target table compares its display entries with them. If "xvfb-gl" were
// changed only here, its own targets would no longer be found and the general ones would apply
// without any error.
QString DisplayServer::name(Kind kind)
{
    switch (kind) {
    case Offscreen:
        return QStringLiteral("offscreen");
    case XvfbOpenGl:
        return QStringLiteral("xvfb-gl");
    case XvfbSoftware:
        return QStringLiteral("xvfb-software");
    case WaylandHeadless:
        return QStringLiteral("wayland");
    case XorgDummy:
        return QStringLiteral("xorg");
    }
    return QString();
}

// Wording for rows, notes and progress lines; targets are looked up by name(), so it can be
// changed freely.
QString DisplayServer::title() const
{
    switch (kind) {
    case Offscreen:
        return QStringLiteral("offscreen, software scene graph");
    case XvfbOpenGl:
        return QStringLiteral("Xvfb with OpenGL (Mesa llvmpipe, GLX), scene graph as each program chooses");
    case XvfbSoftware:
        return QStringLiteral("Xvfb, software scene graph");
    case WaylandHeadless:
        return QStringLiteral("Wayland (weston, headless)");
    case XorgDummy:
        return QStringLiteral(
            "X.Org server (dummy video driver) with OpenGL (Mesa llvmpipe, GLX), scene graph "
            "as each program chooses");
    }
    return QString();
}

// After a failure, whatever had already started keeps running until stop() or the destructor ends
// it.
bool DisplayServer::start()
{
    if (!folder.isValid()) {
        failure = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    // Needed for every kind, offscreen too, since apply() always passes the bus address on.
    if (!startBus())
        return false;
    switch (kind) {
    case Offscreen:
        return true;
    case XvfbOpenGl:
    case XvfbSoftware:
        return startXvfb();
    case WaylandHeadless:
        return startWeston();
    case XorgDummy:
        return startXorg();
    }
    return false;
}

// Serves both Xvfb kinds with the same arguments; whether the scene graph is drawn in software is
// decided in apply().
bool DisplayServer::startXvfb()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        failure = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // -displayfd 1 makes the server write its display number to standard output, which goes into
    // the output file that startXServer() reads. -nolisten tcp leaves only local connections.
    return startXServer(program,
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
}

bool DisplayServer::startXorg()
{
    // The server itself rather than the wrapper that may stand in its place
    // on PATH: the wrapper lets only users with a console start it and, where
    // it gives the server root rights, refuses a configuration or log file
    // outside the system's folders. Started directly, the server runs as
    // whoever runs the benchmarks, which the dummy driver is content with.
    QString program = QStringLiteral("/usr/lib/xorg/Xorg");
    // Falls back on the search through PATH, which gives an empty string when nothing is found;
    // the next check catches that.
    if (!QFileInfo(program).isExecutable())
        program = QStandardPaths::findExecutable(QStringLiteral("Xorg"));
    if (program.isEmpty()) {
        failure = QStringLiteral("Xorg is not installed (xserver-xorg-core, xserver-xorg-video-dummy)");
        return false;
    }
    const QString config = folder.filePath(QStringLiteral("xorg.conf"));
    // A folder of its own for the configuration snippets, so those of the
    // machine (/etc/X11/xorg.conf.d) are not read; the server wants at least
    // one file in it.
    const QString snippets = folder.filePath(QStringLiteral("xorg.conf.d"));
    QDir().mkpath(snippets);
    QFile snippet(snippets + QStringLiteral("/00-none.conf"));
    // The configuration is a Qt resource inside this program, which the server could not open by
    // its ":/" path, so it is copied to a real file. QFile::copy does not overwrite an existing
    // file, so this step succeeds only once per folder.
    if (!QFile::copy(QStringLiteral(":/xorg-dummy.conf"), config) || !snippet.open(QIODevice::WriteOnly) ||
        snippet.write("# only xorg.conf\n") < 0) {
        failure = QStringLiteral("cannot write the X server's configuration into %1").arg(folder.path());
        return false;
    }
    // Writes out what is still buffered, so the file has its content before the server reads the
    // folder.
    snippet.close();
    const QString log = folder.filePath(QStringLiteral("xorg.log"));
    // -sharevts and -novtswitch: the server takes no virtual terminal of its
    // own and never switches the console, even when started as root.
    return startXServer(program,
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-config"), config,
                         QStringLiteral("-configdir"), snippets, QStringLiteral("-logfile"), log,
                         QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-sharevts"), QStringLiteral("-novtswitch")},
                        log);
}

// Starts either X server and waits for its display number. The log is only named in the failure
// text; Xvfb is started without one.
bool DisplayServer::startXServer(const QString& program, const QStringList& arguments, const QString& log)
{
    const QString name = QFileInfo(program).fileName();
    // The server picks a free display itself and writes its number to its
    // output once it accepts connections.
    const QString output = folder.filePath(name.toLower() + QStringLiteral("-output"));
    if (!server.start(program, arguments, QProcessEnvironment::systemEnvironment(), folder.path(), output)) {
        failure = QStringLiteral("cannot start %1").arg(name);
        return false;
    }
    // The output file receives the error output too, so the number may stand among messages. With
    // the multiline option ^ and $ match at each line, and only a line made up of digits alone is
    // taken.
    const QRegularExpression number(QStringLiteral("^(\\d+)$"), QRegularExpression::MultilineOption);
    while (monotonicNs() - server.startedNs() < std::int64_t(serverStartTimeoutMs) * 1000000) {
        // Opened and read from the beginning in each pass, so it does not matter how much had been
        // written the time before.
        QFile file(output);
        if (file.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch match = number.match(QString::fromLocal8Bit(file.readAll()));
            if (match.hasMatch()) {
                // A line "104" becomes the display ":104".
                display = QLatin1Char(':') + match.captured(1);
                return true;
            }
        }
        if (!server.isRunning())
            break;
        QThread::msleep(20);
    }
    failure = log.isEmpty() ? QStringLiteral("%1 did not come up; see %2").arg(name, output)
                            : QStringLiteral("%1 did not come up; see %2 and %3").arg(name, output, log);
    return false;
}

bool DisplayServer::startWeston()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (program.isEmpty()) {
        failure = QStringLiteral("weston is not installed");
        return false;
    }
    // The compositor's socket lies in a runtime folder of its own; the
    // programs reach it by its full path and keep their own runtime folder.
    const QString runtime = folder.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // The runtime folder must be open to its owner only, as the XDG rules for XDG_RUNTIME_DIR
    // demand.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Keeps the compositor from seeing the desktop on which the benchmarks may be running.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The pixman renderer composes as a desktop without a graphics driver
    // does; clients draw with EGL themselves (Mesa's software rasteriser
    // through shared memory).
    const QString output = folder.filePath(QStringLiteral("weston-output"));
    // --no-config leaves out the user's own weston.ini, and --idle-time=0 keeps the compositor
    // from going idle during a long measurement. The fixed socket name cannot clash, because the
    // runtime folder belongs to this instance.
    if (!server.start(program,
                      {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                       QStringLiteral("--socket=toskal-bench"), QStringLiteral("--idle-time=0"),
                       QStringLiteral("--no-config"), QStringLiteral("--width=1920"),
                       QStringLiteral("--height=1080")},
                      env, folder.path(), output)) {
        failure = QStringLiteral("cannot start weston");
        return false;
    }
    const QString socket = runtime + QStringLiteral("/toskal-bench");
    while (monotonicNs() - server.startedNs() < std::int64_t(serverStartTimeoutMs) * 1000000) {
        if (QFileInfo(socket).exists()) {
            // The full path is kept, not just the socket's name: Wayland clients accept an
            // absolute path in WAYLAND_DISPLAY and then do not look in their own XDG_RUNTIME_DIR.
            display = socket;
            return true;
        }
        if (!server.isRunning())
            break;
        QThread::msleep(20);
    }
    failure = QStringLiteral("weston did not come up; see %1").arg(output);
    return false;
}

// Changes only the variables named here and leaves the rest of the environment alone. The
// addresses are known only after a successful start().
void DisplayServer::apply(QProcessEnvironment* env) const
{
    // Cleared for every kind first, since not every branch sets them again; a value inherited from
    // the desktop would otherwise reach the program.
    env->remove(QStringLiteral("DISPLAY"));
    env->remove(QStringLiteral("WAYLAND_DISPLAY"));
    env->remove(QStringLiteral("QT_QUICK_BACKEND"));
    env->insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    switch (kind) {
    case Offscreen:
        env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env->insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        break;
    // The X kinds differ only in the backend: XvfbSoftware forces the software scene graph, while
    // the other two leave the variable unset so that each program chooses for itself.
    case XvfbOpenGl:
    case XvfbSoftware:
    case XorgDummy:
        env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env->insert(QStringLiteral("DISPLAY"), display);
        if (kind == XvfbSoftware)
            env->insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        break;
    case WaylandHeadless:
        env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env->insert(QStringLiteral("WAYLAND_DISPLAY"), display);
        break;
    }
}
