#ifndef SESSIONBUSLINK_H
#define SESSIONBUSLINK_H

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class BusDisconnection;

// The application's own connection to the session bus, for its interface on
// the bus and its notifications. Nothing on the user interface thread waits
// for the bus: whether it answers is found out on a thread of its own, and
// only a bus that has answered is connected to. A bus that goes away (its
// daemon restarted) is looked for again until it is back, and each new
// connection is handed to whoever follows the link. It says so in the log.
// While a connection is up nothing of the link wakes: the bus library tells
// when the connection ends.
//
// A frozen bus daemon accepts a connection and then never answers; the
// toolkit's own users of the bus (accessibility, its tray icon and menus)
// would wait for it on the user interface thread for as long as it stays
// frozen. settleToolkit() keeps them off such a bus for the run.
class SessionBusLink : public QObject
{
    Q_OBJECT
public:
    // The process's link, made on first use on the user interface thread.
    static SessionBusLink* instance();

    // Starts looking for the bus; later calls do nothing.
    void start();
    // Waits at most limitMs for the bus to answer, before anything of the
    // toolkit uses it. A bus that has not answered by then is hidden from
    // the toolkit for the rest of the run; this link goes on waiting for it.
    void settleToolkit(int limitMs);

    bool isConnected() const { return current.isConnected(); }
    // The current connection; not connected while there is none.
    QDBusConnection connection() const { return current; }

signals:
    // A connection to the bus is up: the first one, or a new one after the
    // bus came back.
    void connected(const QDBusConnection& bus);
    // The connection went away; connected() follows when the bus is back.
    void lost();

private:
    SessionBusLink();

    // One attempt at a time, on a thread of its own: ask whether the bus
    // answers, and connect where it does.
    void attempt();
    void onAttemptDone(const QDBusConnection& made, const QString& problem);
    // Follows the end of the current connection.
    void watchConnection();
    void checkConnection();

    // Empty where the environment names no bus: then the bus library's own
    // default.
    const QByteArray address;
    bool started = false;
    bool attemptUnderWay = false;
    bool everConnected = false;
    bool failureLogged = false;
    int attempts = 0;
    int nextRetryMs;
    QDBusConnection current{QString()};
    QTimer retry;
    QPointer<BusDisconnection> disconnection;
};

#endif // SESSIONBUSLINK_H
