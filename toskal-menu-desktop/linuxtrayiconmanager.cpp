/*
 * Shows desktop notifications over the session bus and turns a click on one into
 * trayIconClicked(). The constructor subscribes to the notification service's action signal,
 * createNotification() sends a request without waiting and notes the id that the reply brings, and
 * onActionInvoked() matches later clicks against the noted ids.
 */
#include "linuxtrayiconmanager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QVariantMap>

namespace
{

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int displayTimeMs = 5000;

} // namespace

LinuxTrayIconManager::LinuxTrayIconManager()
    : QObject(nullptr)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        listening = bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                                SLOT(onActionInvoked(uint, QString)));
}

void LinuxTrayIconManager::showWindow()
{
    emit trayIconClicked();
}

void LinuxTrayIconManager::quitWindow()
{
    emit trayIconQuit();
}

bool LinuxTrayIconManager::canNotify() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    // A service that is not running still counts when the bus can start it on demand.
    return daemon->isServiceRegistered(service) ||
           daemon->activatableServiceNames().value().contains(service);
}

void LinuxTrayIconManager::createNotification(char* title, char* text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The default action is what a click on the bubble does.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    // The order and the types are those of the Notify call: program name, id to replace, icon,
    // summary, body, actions, hints, display time. The id 0 asks for a new bubble, and the title
    // serves as both program name and summary.
    notify << QString::fromUtf8(title) << uint(0) << QStringLiteral("dialog-information")
           << QString::fromUtf8(title) << QString::fromUtf8(text) << actions << QVariantMap()
           << displayTimeMs;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError())
            qDebug() << "Notification not shown:" << reply.error().message();
        else
            shown.insert(reply.value());
        // Deleted later, not here, because the watcher is still emitting the signal being handled.
        call->deleteLater();
    });
}

void LinuxTrayIconManager::onActionInvoked(uint id, const QString& action)
{
    // The service also announces clicks on other programs' notifications, so the id must be one of
    // ours; removing it makes it count once.
    if (action == QLatin1String("default") && shown.remove(id))
        showWindow();
}
