/*
 * This runs a private dbus-daemon and keeps a connection of this process to it. The constructor
 * writes the configuration, and startDaemon() then spawns the daemon, sets the address and
 * connects; restart() repeats only this second part, with the same file and socket path. QtDBus
 * stores the connection under connectionName, and connection() and hasOwner() look it up by that
 * name at each call, which is how they follow a restart.
 */
#include "sessionbus.h"

#include "spawn.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <csignal>
#include <unistd.h>

namespace
{

constexpr int startTimeoutMs = 30000;

// A session bus as a desktop has it, less the activation of services: a name
// is owned only by the programs the test starts.
const char configuration[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>%2
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <!-- The desktop session bus's own limits (the daemon's built-in ones are
       those of the system bus). -->
  <limit name="max_replies_per_connection">50000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
</busconfig>
)";

} // namespace

SessionBus::SessionBus(const QString& serviceFolder)
{
    const QString folder = QDir::tempPath();
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    configPath = folder + QStringLiteral("/session-bus-%1.conf").arg(id);
    // A fixed path, so that a restarted daemon is found at the same address.
    socketPath = folder + QStringLiteral("/session-bus-%1").arg(id);
    QFile config(configPath);
    // %1 becomes the socket path and %2 the servicedir element, or nothing without a service
    // folder. Both are filled in one pass, so a percent sign in the path is not taken for a
    // marker.
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(
            QString::fromLatin1(configuration)
                .arg(socketPath, serviceFolder.isEmpty()
                                     ? QString()
                                     : QStringLiteral("\n  <servicedir>%1</servicedir>").arg(serviceFolder))
                .toUtf8()) < 0) {
        error = QStringLiteral("cannot write %1").arg(configPath);
        return;
    }
    // Closing writes out what QFile still buffers; the daemon reads the file right after.
    config.close();
    startDaemon();
}

bool SessionBus::startDaemon()
{
    QByteArray printed;
    // The printed address serves only as the sign that the daemon is up.
    daemonPid = spawnBusDaemon(configPath, startTimeoutMs, &printed, &error);
    if (daemonPid <= 0)
        return false;
    // Without the daemon's id, which a restarted daemon does not share.
    busAddress = QStringLiteral("unix:path=") + socketPath;
    // QtDBus returns the existing connection for a name already in use, so the counter gives each
    // start of the daemon a new one: the second ends in -2.
    connectionName = QStringLiteral("test-session-bus-%1-%2").arg(::getpid()).arg(++daemonStarts);
    if (!QDBusConnection::connectToBus(busAddress, connectionName).isConnected()) {
        error = QStringLiteral("cannot connect to %1").arg(busAddress);
        return false;
    }
    return true;
}

bool SessionBus::freeze()
{
    return daemonPid > 0 && ::kill(daemonPid, SIGSTOP) == 0;
}

bool SessionBus::thaw()
{
    return daemonPid > 0 && ::kill(daemonPid, SIGCONT) == 0;
}

bool SessionBus::restart()
{
    // This has to come before startDaemon(), which overwrites the name of the old connection.
    QDBusConnection::disconnectFromBus(connectionName);
    // A frozen daemon ends only once it may run again.
    thaw();
    endChild(daemonPid);
    return startDaemon();
}

SessionBus::~SessionBus()
{
    if (!connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName);
    // A daemon that is still frozen does not act on SIGTERM; it goes with the SIGKILL that
    // endChild() sends after 5 s.
    endChild(daemonPid);
    if (!configPath.isEmpty())
        QFile::remove(configPath);
}

QDBusConnection SessionBus::connection() const
{
    return QDBusConnection(connectionName);
}

QProcessEnvironment SessionBus::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return base;
}

bool SessionBus::hasOwner(const QString& name) const
{
    // interface() is null on a connection that is not open, and a failed query converts to false,
    // so a bus that cannot be asked counts as having no owner.
    QDBusConnectionInterface* bus = connection().interface();
    return bus && bus->isServiceRegistered(name);
}
