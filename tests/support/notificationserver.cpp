/*
 * Puts a recording notification service on a bus. Notify() appends what a program sends to a list
 * and tells the test, while click() and CloseNotification() only emit the signals a real desktop
 * would send and leave the list as it is.
 */
#include "notificationserver.h"

#include <QDBusConnectionInterface>

namespace
{

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

NotificationServer::NotificationServer(QDBusConnection bus)
    : connection(bus)
{
    // The object is exported before the name is taken, so a program that sees the name finds the
    // object behind it. Only scriptable signals are exported, which keeps notified() off the bus.
    registered =
        connection.registerObject(
            objectPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportScriptableSignals) &&
        connection.registerService(serviceName);
}

NotificationServer::~NotificationServer()
{
    // In reverse order, so the name is gone before the object.
    connection.unregisterService(serviceName);
    connection.unregisterObject(objectPath);
}

QStringList NotificationServer::bodies() const
{
    QStringList texts;
    for (const Notification& notification : notifications)
        texts.append(notification.body);
    return texts;
}

void NotificationServer::click(uint id)
{
    emit ActionInvoked(id, QStringLiteral("default"));
    // Reason 2: dismissed by the user.
    emit NotificationClosed(id, 2);
}

void NotificationServer::click(uint id, const QString& activationToken)
{
    emit ActivationToken(id, activationToken);
    click(id);
}

QStringList NotificationServer::GetCapabilities()
{
    return {QStringLiteral("body"), QStringLiteral("actions")};
}

QString NotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("Toskal tests");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test notification server");
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                const QString& summary, const QString& body, const QStringList& actions,
                                const QVariantMap& hints, int expireTimeout)
{
    Notification notification;
    // Zero asks for a new id. Two new notifications get 1 and 2; a third that replaces 1 keeps id
    // 1, leaves the counter at 2 and is still added as a third entry.
    notification.id = replacesId ? replacesId : ++lastId;
    // message() is meaningful only during a call from the bus, so a direct call leaves the sender
    // empty.
    notification.sender = calledFromDBus() ? message().service() : QString();
    notification.appName = appName;
    notification.appIcon = appIcon;
    notification.summary = summary;
    notification.body = body;
    notification.actions = actions;
    notification.hints = hints;
    notification.expireTimeout = expireTimeout;
    notifications.append(notification);
    // Emitted after the append, so a connected slot already finds the notification in received().
    emit notified();
    return notification.id;
}

void NotificationServer::CloseNotification(uint id)
{
    // Reason 3: closed by a call to CloseNotification.
    emit NotificationClosed(id, 3);
}
