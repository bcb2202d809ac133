/*
 * Helpers for tests that run Toskal in a desktop session on an X display. They install its desktop
 * entry, ask a running Toskal for its window by one of four routes, and look at the result from
 * outside through /proc and the tools xdotool, xprop and xwininfo. windowId finds the window that
 * the other window helpers work on. Failures come back as false, -1, an empty string or an invalid
 * size, so the caller has to check them.
 */
#include "sessionroutes.h"

#include "applicationrun.h"
#include "processtable.h"
#include "xvfbsession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>

namespace SessionRoutes
{

// windowId uses this as part of a regular expression, so characters special to one would need
// escaping.
const QString windowTitle = QStringLiteral("Toskal - QV");
// JavaScript for GNOME Shell: the notifications of all sources that belong to Toskal, as one flat
// list that is empty when there are none. The id in it has to stay equal to applicationId.
const QString gnomeShellToskalBanners =
    QStringLiteral("Main.messageTray.getSources().filter(s => s.policy.id === 'com.toskal.Toskal')"
                   ".flatMap(s => s.notifications)");

namespace
{

// Names the desktop entry's file and is also the bus name called in askForWindow.
const QString applicationId = QStringLiteral("com.toskal.Toskal");

QString bundleProgram(const QString& name)
{
    return QFileInfo(ApplicationRun::program()).absolutePath() + QLatin1Char('/') + name;
}

} // namespace

// Writes the entry below the XDG_DATA_HOME of the given environment, not of the test's own. The
// variable has to be set there, or the folder becomes "/applications".
bool installDesktopEntry(const QProcessEnvironment& environment)
{
    QFile entry(QStringLiteral(TOSKAL_DESKTOP_FILE));
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    QByteArray text;
    for (const QByteArray& line : entry.readAll().split('\n')) {
        // Only a line that is exactly this gets the full path of the program under test; an Exec
        // line with arguments is copied as it stands.
        if (line == "Exec=toskal")
            text += "Exec=" + ApplicationRun::program().toUtf8() + '\n';
        else
            text += line + '\n';
    }
    const QString folder =
        environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/applications");
    QFile installed(folder + QLatin1Char('/') + applicationId + QStringLiteral(".desktop"));
    // The folder has to exist before the file is opened, since QFile does not create it.
    return QDir().mkpath(folder) && installed.open(QIODevice::WriteOnly) &&
           installed.write(text) == text.size();
}

// Used in the failure text of askForWindow. The switch has no default, so a compiler can warn when
// a new route is left out.
QString routeName(Route route)
{
    switch (route) {
    case Route::SecondStart:
        return QStringLiteral("second start");
    case Route::ToskalctlShow:
        return QStringLiteral("toskalctl show");
    case Route::BusActivate:
        return QStringLiteral("bus Activate");
    case Route::BusShowWindow:
        return QStringLiteral("bus ShowWindow");
    }
    return QString();
}

// Counts the running processes of this program that belong to this test's home folder, so a Toskal
// started with another HOME is left out.
int toskalProcesses()
{
    const QString program = QFileInfo(ApplicationRun::program()).canonicalFilePath();
    const QByteArray home = "HOME=" + QDir::homePath().toLocal8Bit();
    int count = 0;
    for (const ProcessEntry& process : processTable()) {
        // A zombie has already ended and only waits to be collected by its parent.
        if (process.state == 'Z' || processExecutable(process.pid) != program)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(process.pid));
        // The entries are separated by zero bytes and compared whole, so HOME=/tmp/a does not
        // match HOME=/tmp/ab. A process whose environment cannot be read is not counted.
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(home))
            ++count;
    }
    return count;
}

// The first window with exactly this title that carries WM_STATE, which window managers set on the
// windows they manage; a minimised one counts too. Empty if there is none.
QString windowId(const XvfbSession& display, const QString& title)
{
    QByteArray ids;
    display.runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
        30000, &ids);
    for (const QByteArray& id : ids.split('\n')) {
        QByteArray state;
        if (!id.trimmed().isEmpty() &&
            display.runTool(
                QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::fromLatin1(id.trimmed()), QStringLiteral("WM_STATE")}, 30000,
                &state) == 0 &&
            state.contains("window state: "))
            return QString::fromLatin1(id.trimmed());
    }
    return QString();
}

// Works through real key presses, which go to the active window, so the dialog is activated first.
// The chain stops at the first step that fails. True means that the keys were sent, not that the
// dialog accepted the name.
bool answerFileDialog(const XvfbSession& display, const QString& title, const QString& text, Typing typing)
{
    const QString id = windowId(display, title);
    const auto xdotool = [&display](const QStringList& arguments) {
        return display.runTool(QStringLiteral("xdotool"), arguments) == 0;
    };
    return !id.isEmpty() && xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}) &&
           (typing == Typing::OverSelection || xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")})) &&
           xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}) &&
           xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// From "_NET_WM_PID(CARDINAL) = 4242" this returns "4242"; texts keep the quotes xprop puts around
// them. A property that is missing, or printed without " = ", gives an empty string.
QString windowProperty(const XvfbSession& display, const QString& id, const QString& name)
{
    QByteArray value;
    display.runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, name}, 30000, &value);
    const int equals = value.indexOf(" = ");
    return equals < 0 ? QString() : QString::fromUtf8(value.mid(equals + 3).trimmed());
}

// Measures the window itself or, with scene, the first child that xwininfo lists with a size.
QSize windowSize(const XvfbSession& display, bool scene)
{
    const QString id = windowId(display, windowTitle);
    if (id.isEmpty())
        return QSize();
    QStringList arguments{QStringLiteral("-id"), id};
    if (scene)
        arguments.prepend(QStringLiteral("-children"));
    QByteArray tree;
    display.runTool(QStringLiteral("xwininfo"), arguments, 30000, &tree);
    // A child's line holds something like "800x600+0+-24", where an offset may be negative, and
    // gives 800 by 600. For the window itself, width and height stand on separate lines, which \s+
    // bridges.
    const QRegularExpression size =
        scene ? QRegularExpression(QStringLiteral("\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s"))
              : QRegularExpression(QStringLiteral("Width: (\\d+)\\s+Height: (\\d+)"));
    const QRegularExpressionMatch match = size.match(QString::fromUtf8(tree));
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// Returns the exit code, or -1 if the program did not start, crashed or ran out of time. Both
// output channels arrive together in output, which may be null.
int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
        int timeoutMs, QByteArray* output)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QDir::tempPath());
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    // Read before the kill, so that a program that hangs still shows what it had printed.
    if (output)
        *output = process.readAll();
    if (!finished) {
        process.kill();
        process.waitForFinished(-1);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// True once the route has reported success, which does not yet prove that a window is shown.
// failure must not be null and is written only when false is returned.
bool askForWindow(Route route, const QProcessEnvironment& environment, QString* failure)
{
    QByteArray output;
    int code = 0;
    switch (route) {
    case Route::SecondStart:
        // The second start has to end by itself with 0; one that stays open is killed after 60 s
        // and counts as -1.
        code = run(ApplicationRun::program(), {}, environment, 60000, &output);
        break;
    case Route::ToskalctlShow:
        code = run(bundleProgram(QStringLiteral("toskalctl")), {QStringLiteral("show")}, environment, 60000,
                   &output);
        break;
    case Route::BusActivate:
    case Route::BusShowWindow: {
        const QString name = QStringLiteral("session-routes");
        // Connects to the bus of the given environment, which need not be the one this test
        // process would use by itself.
        QDBusConnection bus = QDBusConnection::connectToBus(
            environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), name);
        QDBusMessage call =
            route == Route::BusActivate
                ? QDBusMessage::createMethodCall(applicationId, QStringLiteral("/com/toskal/Toskal"),
                                                 QStringLiteral("org.freedesktop.Application"),
                                                 QStringLiteral("Activate"))
                : QDBusMessage::createMethodCall(applicationId, QStringLiteral("/com/toskal/Toskal"),
                                                 QStringLiteral("com.toskal.Toskal1"),
                                                 QStringLiteral("ShowWindow"));
        // Activate of org.freedesktop.Application takes a map of platform data, empty here;
        // ShowWindow is called without arguments.
        if (route == Route::BusActivate)
            call << QVariantMap();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
        // Frees the name, so that the next call opens a new connection to the address it is given.
        QDBusConnection::disconnectFromBus(name);
        // An error, a timeout or a bus that cannot be reached all arrive as a message of another
        // type.
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *failure = reply.errorMessage();
            return false;
        }
        return true;
    }
    }
    if (code != 0) {
        *failure = QStringLiteral("%1 ended with %2: %3")
                       .arg(routeName(route))
                       .arg(code)
                       .arg(QString::fromLocal8Bit(output.right(2000)));
        return false;
    }
    return true;
}

} // namespace SessionRoutes
