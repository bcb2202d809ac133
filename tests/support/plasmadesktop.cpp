#include "plasmadesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>

namespace PlasmaDesktop
{

namespace
{

const QString shellService = QStringLiteral("org.kde.plasmashell");
const QString sessionManagerService = QStringLiteral("org.kde.ksmserver");

} // namespace

QString sessionManagerAddress(const QDBusConnection& bus)
{
    const QDBusReply<uint> pid = bus.interface()->servicePid(shellService);
    if (!pid.isValid())
        return QString();
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid.value()));
    if (!environment.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray key = "SESSION_MANAGER=";
    for (const QByteArray& entry : environment.readAll().split('\0')) {
        if (entry.startsWith(key))
            return QString::fromLocal8Bit(entry.mid(key.size()));
    }
    return QString();
}

bool logOut(const QDBusConnection& bus)
{
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.Shutdown"), QStringLiteral("/Shutdown"),
                                       QStringLiteral("org.kde.Shutdown"), QStringLiteral("logout")),
        QDBus::Block, 30000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool isRunning(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* names = bus.interface();
    return names->isServiceRegistered(sessionManagerService).value() ||
           names->isServiceRegistered(shellService).value();
}

QStringList notificationApplications(const QProcessEnvironment& environment)
{
    // The service records each application it files notifications under as
    // a group [Applications][<desktop entry>] with Seen=true.
    QFile settings(environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/plasmanotifyrc"));
    if (!settings.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = "[Applications][";
    QStringList applications;
    QString group;
    for (const QByteArray& line : settings.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            group = trimmed.startsWith(prefix) && trimmed.endsWith(']') && trimmed.count('[') == 2
                        ? QString::fromUtf8(trimmed.mid(prefix.size(), trimmed.size() - prefix.size() - 1))
                        : QString();
        } else if (!group.isEmpty() && trimmed == "Seen=true") {
            applications.append(group);
        }
    }
    return applications;
}

} // namespace PlasmaDesktop
