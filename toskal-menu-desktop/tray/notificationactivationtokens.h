#ifndef NOTIFICATIONACTIVATIONTOKENS_H
#define NOTIFICATIONACTIVATIONTOKENS_H

#include <QObject>
#include <QString>

class OrgFreedesktopNotificationsInterface;

// The activation tokens a notification service (org.freedesktop.Notifications
// 1.2 and later) hands over when a notification is clicked: its
// ActivationToken signal comes just before ActionInvoked, so the window the
// click brings up may come to the front in the service's name (Wayland's
// xdg-activation). Services that send none leave the click without a token.
class NotificationActivationTokens : public QObject
{
    Q_OBJECT
public:
    explicit NotificationActivationTokens(OrgFreedesktopNotificationsInterface* service,
                                          QObject* parent = nullptr);

    // The token the service sent for notification id, taken out; empty where
    // it sent none. Only the last one is kept: it comes right before the
    // click it is for, and the service may send every program's tokens to
    // every listener.
    QString take(uint id);

private:
    uint lastId = 0;
    QString lastToken;
};

#endif // NOTIFICATIONACTIVATIONTOKENS_H
