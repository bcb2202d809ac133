/*
 * These functions query and steer a Plasma session from outside, through calls on the given bus,
 * through files under /proc and the configuration folder, and through command-line tools run as
 * child processes. Nothing is kept between calls, so each one sees the session as it is at that
 * moment. The functions that start tools need the session's own environment, as it decides which
 * configuration and which display the tool works on. setFontResolution builds on changeSetting,
 * while the others stand alone. Failure comes back as false or as an empty value.
 */
#include "plasmadesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QFile>
#include <QHash>
#include <QProcess>

namespace PlasmaDesktop
{

namespace
{

const QString shellService = QStringLiteral("org.kde.plasmashell");
const QString sessionManagerService = QStringLiteral("org.kde.ksmserver");

} // namespace

QString sessionManagerAddress(const QDBusConnection& bus)
{
    // The bus knows the process id behind a name; while nobody owns the name the reply is an error
    // and the address stays empty.
    const QDBusReply<uint> pid = bus.interface()->servicePid(shellService);
    if (!pid.isValid())
        return QString();
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid.value()));
    if (!environment.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray key = "SESSION_MANAGER=";
    // Entries are NAME=value, separated by NUL. The '=' in the key keeps a longer name that begins
    // the same way from matching, and cutting off the key's 16 characters leaves the value.
    for (const QByteArray& entry : environment.readAll().split('\0')) {
        if (entry.startsWith(key))
            return QString::fromLocal8Bit(entry.mid(key.size()));
    }
    return QString();
}

bool logOut(const QDBusConnection& bus)
{
    // An error reply or 30 s without an answer gives false. True means only that the call was
    // answered, not that the session has ended; isRunning() tells that.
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

bool changeSetting(const QDBusConnection& bus, const QProcessEnvironment& environment, const QString& file,
                   const QString& group, const QString& key, const QString& value)
{
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.start(QStringLiteral("kwriteconfig5"), {QStringLiteral("--file"), file, QStringLiteral("--group"),
                                                   group, QStringLiteral("--key"), key, value});
    // The file has to be written before the notice goes out, or a listener could read the old
    // value again.
    if (!writer.waitForFinished(30000) || writer.exitStatus() != QProcess::NormalExit ||
        writer.exitCode() != 0)
        return false;
    // The notice KDE's configuration sends after a change marked for it:
    // on the file's path, the changed keys of each group.
    using ChangedKeys = QHash<QString, QByteArrayList>;
    // QtDBus can only marshal the map, a{saay} on the bus, once its types are registered.
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<ChangedKeys>();
    // The file kcmfonts gives the path /kcmfonts, so file may hold only characters that a D-Bus
    // object path allows, which rules out a dot.
    QDBusMessage notice = QDBusMessage::createSignal(
        QLatin1Char('/') + file, QStringLiteral("org.kde.kconfig.notify"), QStringLiteral("ConfigChanged"));
    notice << QVariant::fromValue(ChangedKeys{{group, QByteArrayList{key.toUtf8()}}});
    // A signal has no answer: true says that it was queued, not that anyone heard it.
    return bus.send(notice);
}

bool setFontResolution(const QDBusConnection& bus, const QProcessEnvironment& environment, int dpi)
{
    // When the setting cannot be written the X resource stays untouched.
    if (!changeSetting(bus, environment, QStringLiteral("kcmfonts"), QStringLiteral("General"),
                       QStringLiteral("forceFontDPI"), QString::number(dpi)))
        return false;
    QProcess resources;
    resources.setProcessEnvironment(environment);
    // For 96 this merges "Xft.dpi: 96"; for 0 it removes the entry by its bare name, so no
    // resolution of 0 is left in the X resources.
    resources.start(QStringLiteral("xrdb"),
                    {QStringLiteral("-quiet"), dpi > 0 ? QStringLiteral("-merge") : QStringLiteral("-remove"),
                     QStringLiteral("-nocpp")});
    resources.write(dpi > 0 ? "Xft.dpi: " + QByteArray::number(dpi) + '\n' : QByteArray("Xft.dpi\n"));
    // xrdb reads its input to the end, so with the channel left open it would not finish within
    // the wait below.
    resources.closeWriteChannel();
    return resources.waitForFinished(30000) && resources.exitStatus() == QProcess::NormalExit &&
           resources.exitCode() == 0;
}

QStringList notificationApplications(const QProcessEnvironment& environment)
{
    // The service records each application it files notifications under as
    // a group [Applications][<desktop entry>] with Seen=true.
    QFile settings(environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/plasmanotifyrc"));
    // The environment has to set XDG_CONFIG_HOME, since no default folder is tried.
    if (!settings.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = "[Applications][";
    QStringList applications;
    QString group;
    for (const QByteArray& line : settings.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            // "[Applications][org.kde.dolphin]" has 31 characters: without the 15 of the prefix
            // and the closing bracket, "org.kde.dolphin" is left. Any other header, also one
            // nested deeper with a third bracket, empties group, so a Seen=true below it is not
            // counted.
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
