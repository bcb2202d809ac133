#ifndef STARTUPNOTIFICATIONMONITOR_H
#define STARTUPNOTIFICATIONMONITOR_H

#include <QByteArray>
#include <QList>
#include <QString>

struct xcb_connection_t;

// The X11 startup notification as a launcher and its busy cursor see it, on
// a display of the test: the messages programs send to the root window
// ("new:", "change:", "remove:"), each put together from its pieces; the
// launcher's own "new:" for a launch; the server's current time, for a
// launch's "_TIME<n>".
class StartupNotificationMonitor
{
public:
    explicit StartupNotificationMonitor(const QString& display);
    ~StartupNotificationMonitor();
    StartupNotificationMonitor(const StartupNotificationMonitor&) = delete;
    StartupNotificationMonitor& operator=(const StartupNotificationMonitor&) = delete;

    bool isConnected() const { return xcb != nullptr; }

    // The whole messages received so far, in order (without the NUL).
    QList<QByteArray> messages();
    // Sends message as a launcher does.
    void send(const QByteArray& message);
    // The X server's time now.
    quint32 serverTime();

private:
    // Adds event to the message it is a piece of, when it is one.
    void take(const void* event);

    xcb_connection_t* xcb = nullptr;
    quint32 root = 0;
    quint32 window = 0;
    quint32 beginAtom = 0;
    quint32 moreAtom = 0;
    QByteArray partial;
    QList<QByteArray> complete;
};

#endif // STARTUPNOTIFICATIONMONITOR_H
