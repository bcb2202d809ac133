#include "busdisconnection.h"

BusDisconnection::BusDisconnection(const QDBusConnection& connection, QObject* parent)
    // No service: the signal is the library's own, not a bus name's, and
    // without one the toolkit asks the bus for no owner.
    : QDBusAbstractInterface(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                             "org.freedesktop.DBus.Local", connection, parent)
{
}
