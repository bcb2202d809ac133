/*
 * This runs a dbus-daemon of the system type and hands its address to programs through
 * DBUS_SYSTEM_BUS_ADDRESS. The constructor writes the configuration under a random name, starts
 * the daemon and waits for the address it prints. The destructor ends the daemon before it removes
 * the file.
 */
#include "standinsystembus.h"

#include "spawn.h"

#include <QDir>
#include <QFile>
#include <QUuid>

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
    // unix:dir names only a folder, in which the daemon picks the socket's name itself.
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QString::fromLatin1(configuration).arg(QDir::tempPath()).toUtf8()) < 0) {
        error = QStringLiteral("cannot write %1").arg(configPath);
        return;
    }
    // The text must be out of QFile's buffer before the daemon reads the file.
    config.close();

    QByteArray address;
    daemonPid = spawnBusDaemon(configPath, startTimeoutMs, &address, &error);
    // The printed line is the only source of the socket's name. After a failed start it is empty,
    // and isRunning() is false.
    busAddress = QString::fromLocal8Bit(address);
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
