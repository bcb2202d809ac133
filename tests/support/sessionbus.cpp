#include "sessionbus.h"

#include "spawn.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
  <listen>unix:dir=%1</listen>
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
    configPath =
        folder + QStringLiteral("/session-bus-%1.conf").arg(QUuid::createUuid().toString(QUuid::Id128));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(
            QString::fromLatin1(configuration)
                .arg(folder, serviceFolder.isEmpty()
                                 ? QString()
                                 : QStringLiteral("\n  <servicedir>%1</servicedir>").arg(serviceFolder))
                .toUtf8()) < 0) {
        error = QStringLiteral("cannot write %1").arg(configPath);
        return;
    }
    config.close();

    int fds[2];
    if (::pipe(fds) != 0) {
        error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    daemonPid = spawnChild("dbus-daemon", {"--nofork", "--config-file=" + configPath.toLocal8Bit(),
                                           "--print-address=" + QByteArray::number(fds[1])});
    ::close(fds[1]);
    if (daemonPid <= 0) {
        ::close(fds[0]);
        error = QStringLiteral("dbus-daemon could not be started");
        return;
    }
    busAddress = QString::fromLocal8Bit(readLineFrom(fds[0], startTimeoutMs).trimmed());
    ::close(fds[0]);
    if (busAddress.isEmpty()) {
        endChild(daemonPid);
        error = QStringLiteral("dbus-daemon reported no address");
        return;
    }
    connectionName = QStringLiteral("test-session-bus-") + QString::number(daemonPid);
    if (!QDBusConnection::connectToBus(busAddress, connectionName).isConnected())
        error = QStringLiteral("cannot connect to %1").arg(busAddress);
}

SessionBus::~SessionBus()
{
    if (!connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName);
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
    QDBusConnectionInterface* bus = connection().interface();
    return bus && bus->isServiceRegistered(name);
}
