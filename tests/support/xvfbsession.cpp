/*
 * Runs an Xvfb server and, on request, a tray and a window manager as child processes, and looks
 * at the display through short-lived xcb connections. The display number has to be known first,
 * since environment() and the xcb calls are built on displayName. A started program counts as
 * ready when its effect shows on the X server (an owned tray selection, a redirected root window),
 * polled every 50 ms, not when its process exists. The start methods report failure through their
 * return value. stop() ends the tray and the window manager before the server they are connected
 * to.
 */
#include "xvfbsession.h"

#include "spawn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// The limit for each wait on its own: the server's display number, the tray, the silent tray and
// the window manager.
constexpr int startTimeoutMs = 30000;

} // namespace

// A server that fails to start leaves the reason in error and skips the tray. A tray that fails
// leaves the server running, so isRunning() and hasTray() have to be asked separately.
XvfbSession::XvfbSession(TrayMode tray, QSize screen)
{
    if (!startServer(screen))
        return;
    if (tray == WithTray)
        trayReady = startTray();
}

XvfbSession::~XvfbSession()
{
    stop();
}

bool XvfbSession::toolAvailable(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool XvfbSession::startServer(QSize screen)
{
    if (!toolAvailable(QStringLiteral("Xvfb"))) {
        error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // Xvfb picks a free display itself and writes its number to this pipe
    // once it accepts connections.
    int fds[2];
    if (::pipe(fds) != 0) {
        error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Width, height and colour depth in one word: the default screen gives "1280x800x24".
    const QByteArray geometry =
        QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    // The write end keeps its number in the child because, unlike the read end, it is not marked
    // close-on-exec; that number is passed as text. This process closes its own copy right
    // afterwards, so the pipe can reach its end if the server dies without writing.
    xvfbPid = spawnChild("Xvfb", {"-displayfd", QByteArray::number(fds[1]), "-screen", "0", geometry,
                                  "-nolisten", "tcp", "-noreset"});
    ::close(fds[1]);
    if (xvfbPid <= 0) {
        ::close(fds[0]);
        error = QStringLiteral("Xvfb could not be started");
        return false;
    }

    const QByteArray number = readLineFrom(fds[0], startTimeoutMs);
    ::close(fds[0]);
    bool ok = false;
    // A line "7\n" becomes 7 and the display ":7". An empty line is no number, so a server that
    // wrote nothing ends up in the failure branch too.
    const int displayNumber = number.trimmed().toInt(&ok);
    if (!ok) {
        endChild(xvfbPid);
        error = QStringLiteral("Xvfb did not report a display");
        return false;
    }
    displayName = QStringLiteral(":%1").arg(displayNumber);
    return true;
}

bool XvfbSession::startTray()
{
    if (!toolAvailable(QStringLiteral("trayer"))) {
        error = QStringLiteral("trayer is not installed");
        return false;
    }
    trayPid = spawnChild("trayer",
                         {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "32",
                          "--SetDockType", "true", "--transparent", "false"},
                         environment(QProcessEnvironment::systemEnvironment()));
    if (trayPid <= 0) {
        error = QStringLiteral("trayer could not be started");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < startTimeoutMs) {
        // The selection is asked before the process is checked: a running trayer may not own the
        // tray yet, and only ownership lets programs dock.
        if (trayManagerPresent())
            return true;
        if (childHasEnded(trayPid)) {
            // The pid of an ended child is dropped, so that stop() does not go after it later.
            trayPid = -1;
            error = QStringLiteral("trayer ended at start");
            return false;
        }
        QThread::msleep(50);
    }
    error = QStringLiteral("trayer did not take over the tray");
    endChild(trayPid);
    return false;
}

// Owns the tray selection from a connection of this process instead of a child. The X server gives
// up the selection when that connection closes, so it stays open in silentTray until stop().
bool XvfbSession::startSilentTray()
{
    auto* connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect() returns an object even when it fails, and that object has to be released
        // as well.
        xcb_disconnect(connection);
        error = QStringLiteral("cannot connect to %1").arg(displayName);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t owner = xcb_generate_id(connection);
    // An unmapped input-only window is enough to own a selection. As a child of the root it is
    // still listed by topLevelWindows(), as not viewable.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    static const char name[] = "_NET_SYSTEM_TRAY_S0";
    // The length leaves out the terminating zero: 19 characters of a 20-byte array. The 0 before
    // it has the server create the atom if no client has used the name yet.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_set_selection_owner(connection, owner, atom->atom, XCB_CURRENT_TIME);
    free(atom);
    // Taking a selection has no reply to wait for, so the request could stay in the local buffer.
    // The poll below asks over another connection and would then find no owner.
    xcb_flush(connection);
    // Stored before the wait, so stop() closes the connection even when the wait times out.
    silentTray = connection;
    // Nothing more: requests to dock are never read, let alone answered.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < startTimeoutMs) {
        if (trayManagerPresent())
            return true;
        QThread::msleep(50);
    }
    error = QStringLiteral("the tray selection was not taken");
    return false;
}

bool XvfbSession::trayManagerPresent() const
{
    xcb_connection_t* connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    static const char name[] = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    bool owned = false;
    if (atom) {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        // A missing reply counts as no owner, the same as a selection nobody holds.
        owned = owner && owner->owner != XCB_NONE;
        free(owner);
        free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

namespace
{

// Creates the atom if it does not exist yet; gives XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Reads at most 1024 units of four bytes, so a text is cut off after 4096 bytes. If the property
// has a type other than the one asked for, the server sends no bytes and the result is empty, as
// it is for a missing property.
QString textProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr);
    QString text;
    if (reply && reply->type != XCB_ATOM_NONE)
        text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    free(reply);
    return text;
}

} // namespace

// A window can vanish between the tree query and the questions about it. Its replies are then
// null, and it stays in the list with an empty name, an empty rectangle and viewable false.
QList<XvfbSession::Window> XvfbSession::topLevelWindows() const
{
    QList<Window> windows;
    xcb_connection_t* connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return windows;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netName = atomNamed(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atomNamed(connection, "UTF8_STRING");

    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            Window window;
            window.id = children[i];
            // The UTF-8 name wins; the older WM_NAME is read only when that one is missing or
            // empty.
            window.name = textProperty(connection, children[i], netName, utf8);
            if (window.name.isEmpty())
                window.name = textProperty(connection, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            // Positions are relative to the parent, which is the root here, so they are screen
            // coordinates.
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
            if (geometry)
                window.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            free(geometry);
            windows.append(window);
        }
        free(tree);
    }
    xcb_disconnect(connection);
    return windows;
}

// Sends the polite request only: true means the server accepted the event for an existing window,
// not that the window has closed. The program decides what to do with it.
bool XvfbSession::requestClose(quint32 window) const
{
    xcb_connection_t* connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atomNamed(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atomNamed(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it selected.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&message));
    // Waits for the server's verdict, which also gets the event sent before the connection is
    // closed. This local error hides the member, so errorString() does not change.
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool sent = error == nullptr;
    free(error);
    xcb_disconnect(connection);
    return sent;
}

QString XvfbSession::noSessionBus()
{
    // Without any address the bus library starts a bus of its own for the
    // X display (through dbus-launch, where a desktop is installed), with
    // the machine's services to activate: a notification service or a
    // panel would come up by themselves. A bus that is not there keeps the
    // desktop to what the test starts.
    return QStringLiteral("unix:path=") + QDir::tempPath() + QStringLiteral("/no-session-bus");
}

// These settings win over the same ones in base. useInThisProcess() makes the same four changes to
// this process, so a change here belongs there too.
QProcessEnvironment XvfbSession::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), displayName);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noSessionBus());
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

void XvfbSession::useInThisProcess() const
{
    qputenv("DISPLAY", displayName.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", noSessionBus().toLocal8Bit());
    qunsetenv("WAYLAND_DISPLAY");
}

// Gives -1 for a tool that could not start, ran out of time or crashed. Output receives standard
// output alone, since error output is forwarded to the test's own, and it is left untouched when
// the wait fails.
int XvfbSession::runTool(const QString& program, const QStringList& arguments, int timeoutMs,
                         QByteArray* output) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(-1);
        return -1;
    }
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

bool XvfbSession::startWindowManager()
{
    if (!toolAvailable(QStringLiteral("twm"))) {
        error = QStringLiteral("twm is not installed");
        return false;
    }
    // Without this, twm waits for the user to place every new window.
    const QString config = QDir::tempPath() + QStringLiteral("/twmrc-") + displayName.mid(1);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write("RandomPlacement\nUsePPosition \"on\"\n") < 0)
        return false;
    // Closing writes out the buffered text before twm reads the file. The name carries the display
    // number, "twmrc-7" for ":7", so sessions running side by side do not share it.
    file.close();
    windowManagerPid = spawnChild("twm", {"-f", config.toLocal8Bit()}, environment());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < startTimeoutMs) {
        if (windowManagerPresent())
            return true;
        if (childHasEnded(windowManagerPid)) {
            windowManagerPid = -1;
            error = QStringLiteral("twm ended at start");
            return false;
        }
        QThread::msleep(50);
    }
    error = QStringLiteral("twm did not take over the screen");
    endChild(windowManagerPid);
    return false;
}

bool XvfbSession::startWindowManager(const QByteArray& program, const QList<QByteArray>& arguments,
                                     const QProcessEnvironment& environment)
{
    if (!toolAvailable(QString::fromLocal8Bit(program))) {
        error = QString::fromLocal8Bit(program) + QStringLiteral(" is not installed");
        return false;
    }
    // The earlier window manager has to go first: it would keep the new one from managing the
    // screen, and windowManagerPresent() would take it for the new one.
    endChild(windowManagerPid);
    windowManagerPid = spawnChild(program, arguments, environment);
    // On a loaded machine a window manager now and then ends at once (xfwm4
    // did, once in a few runs): it is given a second start.
    bool restarted = false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < startTimeoutMs) {
        if (windowManagerPresent())
            return true;
        if (childHasEnded(windowManagerPid)) {
            windowManagerPid = -1;
            if (restarted) {
                error = QString::fromLocal8Bit(program) + QStringLiteral(" ended at start");
                return false;
            }
            // The second start shares the time limit of the first, as the timer keeps running.
            restarted = true;
            windowManagerPid = spawnChild(program, arguments, environment);
        }
        QThread::msleep(50);
    }
    error = QString::fromLocal8Bit(program) + QStringLiteral(" did not take over the screen");
    endChild(windowManagerPid);
    return false;
}

bool XvfbSession::windowManagerPresent() const
{
    xcb_connection_t* connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // Only one client may redirect the root window's structure requests:
    // the window manager. The root's attributes tell whether any client
    // does; asking for the redirect itself would, for that moment, refuse
    // it to a window manager that is just starting, which then gives up.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr);
    // all_event_masks joins the selections of all clients, so the window manager's shows up on
    // this connection as well.
    const bool present =
        attributes != nullptr && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    free(attributes);
    xcb_disconnect(connection);
    return present;
}

// The name is matched as a whole pattern: "viewer" becomes "^viewer$" and does not find "viewer
// 2". The result is empty when the search finds nothing or no match carries a state.
QString XvfbSession::windowState(const QString& name) const
{
    QByteArray ids;
    if (runTool(QStringLiteral("xdotool"), {"search", "--name", QLatin1Char('^') + name + QLatin1Char('$')},
                30000, &ids) != 0)
        return QString();
    // Several windows can share a name, so those without a state are passed over until one has it.
    for (const QByteArray& id : ids.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        QByteArray state;
        runTool(QStringLiteral("xprop"), {"-id", QString::fromLatin1(id.trimmed()), "WM_STATE"}, 30000,
                &state);
        // The text searched for is 14 characters long; "window state: Iconic" gives "Iconic", cut
        // at the end of its line.
        const int at = state.indexOf("window state: ");
        if (at >= 0)
            return QString::fromLatin1(state.mid(at + 14).split('\n').first().trimmed());
    }
    return QString();
}

void XvfbSession::signalServer(int signal) const
{
    // The check matters because kill() with -1 would signal every process this user may signal.
    if (xvfbPid > 0)
        ::kill(xvfbPid, signal);
}

// Also run by the destructor, so a test may call it early. The server goes last, so that the tray
// and the window manager do not lose their display while still running.
void XvfbSession::stop()
{
    if (silentTray) {
        xcb_disconnect(static_cast<xcb_connection_t*>(silentTray));
        silentTray = nullptr;
    }
    endChild(windowManagerPid);
    endChild(trayPid);
    endChild(xvfbPid);
    trayReady = false;
}
