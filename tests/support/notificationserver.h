#ifndef NOTIFICATIONSERVER_H
#define NOTIFICATIONSERVER_H

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The desktop's notification service (org.freedesktop.Notifications) as a
// test plays it: it takes every notification a program sends on the given
// bus, keeps it, and can click one the way a user clicks a bubble.
class NotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        uint id = 0;
        QString sender; // unique bus name of the program that sent it
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit NotificationServer(QDBusConnection bus);
    ~NotificationServer() override;

    // False when the name or the object could not be taken.
    bool isRegistered() const { return registered; }
    const QList<Notification>& received() const { return notifications; }
    // The texts (body) received so far, in order.
    QStringList bodies() const;

    // A click on the bubble: the default action, then the bubble closes.
    void click(uint id);
    // The same from a service that hands the program an activation token
    // for the click first (org.freedesktop.Notifications 1.2).
    void click(uint id, const QString& activationToken);

public slots:
    // The interface the programs call.
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

signals:
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& actionKey);
    Q_SCRIPTABLE void ActivationToken(uint id, const QString& activationToken);

    // Not on the bus: tells the test a notification arrived.
    void notified();

private:
    QDBusConnection connection;
    bool registered = false;
    uint lastId = 0;
    QList<Notification> notifications;
};

#endif // NOTIFICATIONSERVER_H
