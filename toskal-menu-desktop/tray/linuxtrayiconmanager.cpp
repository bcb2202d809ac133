#include "linuxtrayiconmanager.h"

#include "notificationactivationtokens.h"
#include "notificationsinterface.h"
#include "sessionbuslink.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QGuiApplication>
#include <QVariantMap>

namespace
{

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int displayTimeMs = 5000;

// The application's desktop entry, without ".desktop": its icon has the same
// name.
QString desktopEntry()
{
    QString entry = QGuiApplication::desktopFileName();
    if (entry.endsWith(QLatin1String(".desktop")))
        entry.chop(8);
    return entry.isEmpty() ? QStringLiteral("com.toskal.Toskal") : entry;
}

} // namespace

LinuxTrayIconManager::LinuxTrayIconManager()
    : QObject(nullptr)
{
    SessionBusLink* link = SessionBusLink::instance();
    connect(link, &SessionBusLink::connected, this, &LinuxTrayIconManager::useBus);
    connect(link, &SessionBusLink::lost, this, &LinuxTrayIconManager::forgetBus);
    if (link->isConnected())
        useBus(link->connection());
    link->start();
}

void LinuxTrayIconManager::useBus(const QDBusConnection& connection)
{
    forgetBus();
    bus = connection;
    // The clicks of any sender on the service's path: the id must be one the
    // service gave, and all a click does is show the window, which every
    // peer of the bus may ask for anyway (ShowWindow). Without the service's
    // name, the connection needs no look-up of its owner, which would wait
    // for the bus.
    actions = new OrgFreedesktopNotificationsInterface(QString(), path, bus, this);
    connect(actions, &OrgFreedesktopNotificationsInterface::ActionInvoked, this,
            &LinuxTrayIconManager::onActionInvoked);
    listening = actions->isValid();
    activationTokens = new NotificationActivationTokens(actions, this);
    watcher = new QDBusServiceWatcher(
        service, bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
        this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        serviceRunning = true;
        ownerKnown = true;
    });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        serviceRunning = false;
        ownerKnown = true;
    });
    askTheBus();
}

void LinuxTrayIconManager::forgetBus()
{
    delete watcher;
    watcher = nullptr;
    delete actions;
    actions = nullptr;
    delete activationTokens;
    activationTokens = nullptr;
    bus = QDBusConnection(QString());
    listening = false;
    serviceRunning = serviceActivatable = ownerKnown = activatableKnown = false;
    // Notifications of a bus that is gone are never clicked.
    shown.clear();
}

void LinuxTrayIconManager::askTheBus()
{
    // Asynchronous calls only: a stalled bus must never hold the window.
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("NameHasOwner"));
    hasOwner << service;
    auto* ownerCall = new QDBusPendingCallWatcher(bus.asyncCall(hasOwner), this);
    connect(ownerCall, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        // The watcher may have told already, and it is newer.
        if (!ownerKnown && !reply.isError())
            serviceRunning = reply.value();
        ownerKnown = true;
        call->deleteLater();
    });
    const QDBusMessage activatable = QDBusMessage::createMethodCall(busService, busPath, busService,
                                                                    QStringLiteral("ListActivatableNames"));
    auto* activatableCall = new QDBusPendingCallWatcher(bus.asyncCall(activatable), this);
    connect(activatableCall, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QStringList> reply = *call;
        serviceActivatable = !reply.isError() && reply.value().contains(service);
        activatableKnown = true;
        call->deleteLater();
    });
}

void LinuxTrayIconManager::showWindow()
{
    emit trayIconClicked();
}

void LinuxTrayIconManager::quitWindow()
{
    emit trayIconQuit();
}

void LinuxTrayIconManager::createNotification(char* title, char* text)
{
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The default action is what a click on the bubble does.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    // The desktop entry ties the notification to the installed application:
    // the desktop files it under Toskal, with its icon and the person's
    // notification settings for it, instead of under an anonymous sender.
    const QString entry = desktopEntry();
    const QVariantMap hints{{QStringLiteral("desktop-entry"), entry}};
    notify << QString::fromUtf8(title) << uint(0) << entry << QString::fromUtf8(title)
           << QString::fromUtf8(text) << actions << hints << displayTimeMs;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError())
            qDebug() << "Notification not shown:" << reply.error().message();
        else
            shown.insert(reply.value());
        call->deleteLater();
    });
}

void LinuxTrayIconManager::onActionInvoked(uint id, const QString& action)
{
    const QString token = activationTokens ? activationTokens->take(id) : QString();
    if (action != QLatin1String("default") || !shown.remove(id))
        return;
    if (token.isEmpty())
        showWindow();
    else
        emit clickedWithActivationToken(token);
}
