#ifndef LINUXTRAYICONMANAGER_H
#define LINUXTRAYICONMANAGER_H

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

class OrgFreedesktopNotificationsInterface;
class NotificationActivationTokens;
class QDBusServiceWatcher;

// Notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), which every desktop
// offers whether or not it has a tray. A click on a notification is reported
// as a click on the tray icon would be: the window comes up. The bus is the
// application's own link to it (SessionBusLink), followed when it comes
// back after going away.
class LinuxTrayIconManager : public QObject
{
    Q_OBJECT
public:
    LinuxTrayIconManager();

    void showWindow();
    void quitWindow();
    // Title and text as UTF-8; shown for 5 s under the application's desktop
    // entry (QGuiApplication::desktopFileName), with its icon.
    void createNotification(char* title, char* text);

    // Whether a notification service runs, or would be started by the bus.
    // Followed without ever waiting on the bus: a watcher tells when the
    // service comes and goes, and the first answers come asynchronously, so
    // this is false until the bus has said.
    bool canNotify() const { return serviceRunning || serviceActivatable; }

    // Whether the first answers of the bus have come.
    bool knowsService() const { return ownerKnown && activatableKnown; }

signals:
    void trayIconClicked();
    // A click on a notification whose service handed over an activation
    // token for it.
    void clickedWithActivationToken(const QString& token);
    void trayIconQuit();

private:
    void onActionInvoked(uint id, const QString& action);
    void useBus(const QDBusConnection& connection);
    void forgetBus();
    void askTheBus();

    QDBusConnection bus{QString()};
    QDBusServiceWatcher* watcher = nullptr;
    OrgFreedesktopNotificationsInterface* actions = nullptr;
    NotificationActivationTokens* activationTokens = nullptr;
    QSet<uint> shown;
    bool listening = false;
    bool serviceRunning = false;
    bool serviceActivatable = false;
    bool ownerKnown = false;
    bool activatableKnown = false;
};

#endif // LINUXTRAYICONMANAGER_H
