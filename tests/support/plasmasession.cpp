/*
 * This brings up a complete Plasma session and takes it down again. The constructor creates the
 * two buses and the X display, starts startplasma-x11 in an environment joined from all three, and
 * polls the session bus until the shell, the notification service, KWin and the tray host are
 * there. A step that fails leaves ready false and a text in error. The tray queries ask the
 * watcher on the session bus anew each time, so their answers change as programs register and
 * leave.
 */
#include "plasmasession.h"

#include "spawn.h"
#include "statusnotifierhost.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>
#include <unistd.h>

namespace
{

constexpr int startTimeoutMs = 90000;
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

QVariant watcherProperty(const QDBusConnection& bus, const QString& name)
{
    // Get returns the value wrapped in a D-Bus variant, hence the two steps to unwrap it. While no
    // watcher answers, the result is an invalid QVariant, which the callers turn into false or an
    // empty list.
    QDBusInterface properties(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusReply<QDBusVariant> reply =
        properties.call(QStringLiteral("Get"), QStringLiteral("org.kde.StatusNotifierWatcher"), name);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

} // namespace

QStringList PlasmaSession::missingPrograms()
{
    QStringList missing;
    for (const QString& program :
         {QStringLiteral("startplasma-x11"), QStringLiteral("plasmashell"), QStringLiteral("kwin_x11"),
          QStringLiteral("Xvfb"), QStringLiteral("dbus-daemon")}) {
        // The search goes by this process's own PATH, as the one in spawnChild does, not by the
        // PATH in base.
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    return missing;
}

PlasmaSession::PlasmaSession(const QProcessEnvironment& base)
    : base(base)
{
    const QStringList missing = missingPrograms();
    if (!missing.isEmpty()) {
        error = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        // The buses and the display stay null here, so bus(), display() and the tray queries may
        // only be used once isReady() has been checked.
        return;
    }
    systemBus = std::make_unique<StandInSystemBus>();
    // Plasma starts most of its services through the bus.
    sessionBus = std::make_unique<SessionBus>(QStringLiteral("/usr/share/dbus-1/services"));
    x11 = std::make_unique<XvfbSession>(XvfbSession::NoTray);
    if (!systemBus->isRunning() || !sessionBus->isRunning() || !x11->isRunning()) {
        error = systemBus->errorString() + sessionBus->errorString() + x11->errorString();
        return;
    }
    startPid = spawnChild("startplasma-x11", {}, environment());
    if (startPid <= 0) {
        error = QStringLiteral("startplasma-x11 could not be started");
        return;
    }
    bool ended = false;
    // The wait also stops when startplasma-x11 ends, so a failed start shows at once instead of
    // after 90 s; ended tells the two outcomes apart.
    const bool up = QTest::qWaitFor(
        [&] {
            // The tray is asked about last, once the names are owned. The shell's name alone is
            // not enough, as it does not show that a tray host has registered.
            if (sessionBus->hasOwner(QStringLiteral("org.kde.plasmashell")) &&
                sessionBus->hasOwner(QStringLiteral("org.freedesktop.Notifications")) &&
                sessionBus->hasOwner(QStringLiteral("org.kde.KWin")) && hostsTheTray())
                return true;
            ended = childHasEnded(startPid);
            return ended;
        },
        startTimeoutMs);
    if (ended) {
        // childHasEnded() has already reaped the child and the system may give its id to another
        // process, so the destructor must not signal it.
        startPid = -1;
        error = QStringLiteral("startplasma-x11 ended at start");
        return;
    }
    if (up) {
        ready = true;
        return;
    }
    error = QStringLiteral("Plasma was not up within %1 s").arg(startTimeoutMs / 1000);
}

PlasmaSession::~PlasmaSession()
{
    const QByteArray busEntry = "DBUS_SESSION_BUS_ADDRESS=" +
                                environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toLocal8Bit();
    // The members are destroyed only after this body, x11 first, then the session bus, then the
    // system bus, so startplasma-x11 is ended while its display and buses are still there.
    endChild(startPid);
    endLeftBehind(busEntry);
}

// startplasma-x11's session programs do not all end with it: plasma_session
// outlives it, adopted by init, and would wait for good on a bus that is
// gone. Whatever still runs on this session's bus is ended with the session.
void PlasmaSession::endLeftBehind(const QByteArray& busEntry)
{
    // The scan is repeated at each use, because programs end or start in between. A process counts
    // when one entry of its environment equals busEntry in full; one whose environment cannot be
    // opened is passed over.
    const auto leftBehind = [&] {
        QList<pid_t> pids;
        const QStringList entries =
            QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool isNumber = false;
            const pid_t pid = entry.toInt(&isNumber);
            // The calling process may carry the same entry and must not end itself.
            if (!isNumber || pid == ::getpid())
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(busEntry))
                pids.append(pid);
        }
        return pids;
    };
    for (const pid_t pid : leftBehind())
        ::kill(pid, SIGTERM);
    // Programs get 5 s to act on SIGTERM. A new scan then finds the ones still there, so an id
    // freed in the meantime is not taken from the old list.
    if (!QTest::qWaitFor([&] { return leftBehind().isEmpty(); }, 5000)) {
        for (const pid_t pid : leftBehind())
            ::kill(pid, SIGKILL);
    }
}

bool PlasmaSession::hostsTheTray() const
{
    return watcherProperty(sessionBus->connection(), QStringLiteral("IsStatusNotifierHostRegistered"))
        .toBool();
}

QStringList PlasmaSession::trayItems() const
{
    return watcherProperty(sessionBus->connection(), QStringLiteral("RegisteredStatusNotifierItems"))
        .toStringList();
}

QString PlasmaSession::trayItemTitled(const QString& title) const
{
    // Items are read one after the other until a title matches, so with equal titles the first in
    // the watcher's list wins.
    for (const QString& item : trayItems()) {
        if (StatusNotifierHost::read(sessionBus->connection(), item).title == title)
            return item;
    }
    return QString();
}

QProcessEnvironment PlasmaSession::environment() const
{
    // Each layer takes the result of the one before and adds its own variables; a part not created
    // is left out. The fixed values below come last and so win over whatever base holds.
    QProcessEnvironment environment = x11 ? x11->environment(base) : base;
    if (systemBus)
        environment = systemBus->environment(environment);
    if (sessionBus)
        environment = sessionBus->environment(environment);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    // The programs render as they do on the desktop, not with the suite's
    // software scene (under which a window hidden in the tray did not come
    // back on GNOME Shell on X11).
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    // A program the test starts itself is no child of startplasma-x11 and inherits nothing from
    // it, so the marks of a KDE session have to be in this environment.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    environment.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("plasma"));
    return environment;
}
