#include "standinsystembus.h"

#include "spawn.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int startTimeoutMs = 30000;

// A system bus lets only its own user in unless told otherwise, and without
// the eavesdrop rules it held back the bus's own replies here.
const char configuration[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

StandInSystemBus::StandInSystemBus()
{
    configPath = QDir::tempPath() +
                 QStringLiteral("/system-bus-%1.conf").arg(QUuid::createUuid().toString(QUuid::Id128));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QString::fromLatin1(configuration).arg(QDir::tempPath()).toUtf8()) < 0) {
        error = QStringLiteral("cannot write %1").arg(configPath);
        return;
    }
    config.close();

    int fds[2];
    if (::pipe(fds) != 0) {
        error = QStringLiteral("cannot make a pipe");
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
    }
}

StandInSystemBus::~StandInSystemBus()
{
    endChild(daemonPid);
    if (!configPath.isEmpty())
        QFile::remove(configPath);
}

QProcessEnvironment StandInSystemBus::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    return base;
}
