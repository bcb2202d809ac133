/*
 * Makes blocking calls to one D-Bus object and records what it sends. call() and properties() both
 * go through callInterface(), which fixes the service and path, while the constructor subscribes
 * the two slots that append to statuses and propertyChanges. Signals reach those lists through the
 * event loop, so a test has to let events run before it reads them or asks sawChange().
 */
#include "toskalbusclient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusReply>

const QString ToskalBusClient::service = QStringLiteral("com.toskal.Toskal");
const QString ToskalBusClient::path = QStringLiteral("/com/toskal/Toskal");
const QString ToskalBusClient::interfaceName = QStringLiteral("com.toskal.Toskal1");

ToskalBusClient::ToskalBusClient(QDBusConnection bus)
    : bus(bus)
{
    bus.connect(service, path, interfaceName, QStringLiteral("StatusChanged"), this,
                SLOT(onStatusChanged(int, QString)));
    bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
}

QDBusMessage ToskalBusClient::call(const QString& method, const QVariantList& arguments, int timeoutMs)
{
    return callInterface(interfaceName, method, arguments, timeoutMs);
}

QDBusMessage ToskalBusClient::callInterface(const QString& interface, const QString& method,
                                            const QVariantList& arguments, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, timeoutMs);
}

QVariantMap ToskalBusClient::properties()
{
    const QDBusMessage reply = callInterface(QStringLiteral("org.freedesktop.DBus.Properties"),
                                             QStringLiteral("GetAll"), {interfaceName});
    // An error reply, such as a timeout, gives an empty map, and property() then returns an
    // invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // The map arrives as a QDBusArgument inside the variant, so it needs qdbus_cast to be
    // unpacked.
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

uint ToskalBusClient::ownerPid()
{
    const QDBusReply<uint> pid = bus.interface()->servicePid(service);
    return pid.isValid() ? pid.value() : 0;
}

bool ToskalBusClient::sawChange(const QString& name, const QVariant& value) const
{
    for (const QVariantMap& change : propertyChanges) {
        // contains() is asked first because value() of a missing name is an invalid QVariant,
        // which would equal an invalid value passed in.
        if (change.contains(name) && change.value(name) == value)
            return true;
    }
    return false;
}

void ToskalBusClient::onStatusChanged(int code, const QString& text)
{
    statuses.append({code, text});
}

void ToskalBusClient::onPropertiesChanged(const QString& changedInterface, const QVariantMap& changed,
                                          const QStringList&)
{
    // PropertiesChanged is shared by the interfaces of an object; its first argument tells them
    // apart.
    if (changedInterface == interfaceName)
        propertyChanges.append(changed);
}
