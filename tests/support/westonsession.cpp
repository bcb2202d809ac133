/*
 * Starts a headless compositor as a child process and holds the constructor until its socket takes
 * a connection, so clients can connect as soon as the object exists. A failed start is told by the
 * error text and the process id, not by an exception. Programs reach the compositor through the
 * environment, either a copy made for a child or that of this process. What it shows is learnt by
 * running its debug tool and searching the printed text.
 */
#include "westonsession.h"

#include "spawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

constexpr int startTimeoutMs = 30000;

QString runtimeFolder()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

} // namespace

WestonSession::WestonSession()
{
    if (runtimeFolder().isEmpty() || !QDir(runtimeFolder()).exists()) {
        error = QStringLiteral("XDG_RUNTIME_DIR is not set to a folder");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) {
        error = QStringLiteral("weston is not installed");
        return;
    }
    // The process id keeps suites that run side by side apart: process 4711 listens on
    // "toskal-test-4711".
    socket = QStringLiteral("toskal-test-%1").arg(::getpid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The compositor must not inherit the address of the desktop the test was started from.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    westonPid = spawnChild("weston",
                           {"--backend=headless-backend.so", "--socket=" + socket.toLocal8Bit(),
                            "--idle-time=0", "--no-config", "--width=1280", "--height=800",
                            // The debug protocol, through which the test
                            // reads the scene graph.
                            "--debug"},
                           environment);
    if (westonPid <= 0) {
        error = QStringLiteral("weston could not be started");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Polls, because a started process says nothing about its socket being ready. An early end of
    // the child stops the wait at once instead of after the full 30 seconds. Sleeping needs no
    // event loop, which does not exist yet at this point.
    while (!accepts()) {
        if (childHasEnded(westonPid) || timer.elapsed() > startTimeoutMs) {
            endChild(westonPid);
            error = QStringLiteral("weston did not open its socket");
            return;
        }
        QThread::msleep(20);
    }
}

WestonSession::~WestonSession()
{
    endChild(westonPid);
}

bool WestonSession::accepts() const
{
    const QByteArray path = (runtimeFolder() + QLatin1Char('/') + socket).toLocal8Bit();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing NUL, which the zeroed structure supplies; a path that
    // fills sun_path completely is refused.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

QProcessEnvironment WestonSession::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    base.remove(QStringLiteral("DISPLAY"));
    return base;
}

// The toolkit reads these variables while the application object is constructed, so later changes
// would not move it to this compositor.
void WestonSession::useInThisProcess() const
{
    qputenv("WAYLAND_DISPLAY", socket.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
}

QString WestonSession::sceneGraph() const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
    // Also reached when the tool could not be started. Killing and then waiting makes sure no
    // process is left running when the QProcess is destroyed.
    if (!tool.waitForFinished(startTimeoutMs) || tool.exitStatus() != QProcess::NormalExit) {
        tool.kill();
        tool.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

bool WestonSession::showsWindow(const QString& title) const
{
    // The quotes are part of the search, so the title "Edit" does not match a window called
    // "Editor".
    return sceneGraph().contains(QStringLiteral("top-level window '%1'").arg(title));
}
