#ifndef BUSDISCONNECTION_H
#define BUSDISCONNECTION_H

#include <QDBusAbstractInterface>

// The signal the bus library gives a connection of its own accord when the
// connection ends (the daemon went away, its socket closed): it comes from
// no program on the bus but from the library itself, through the interface
// org.freedesktop.DBus.Local. Following it, nothing has to look at the
// connection from time to time to find out that it has gone.
class BusDisconnection : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    BusDisconnection(const QDBusConnection& connection, QObject* parent);

signals:
    // Named as on the bus: the toolkit subscribes to the bus signal of the
    // same name once something connects to it.
    void Disconnected();
};

#endif // BUSDISCONNECTION_H
