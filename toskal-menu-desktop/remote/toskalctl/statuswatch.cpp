/*
 * Keeps a local copy of Toskal's properties and prints it whenever a status arrives. start()
 * subscribes, fills the copy and prints it once; after that the signals drive everything, so the
 * caller must run the event loop. PropertiesChanged only updates the copy, while StatusChanged
 * updates it and prints.
 */
#include "statuswatch.h"

#include "propertiesinterface.h"
#include "toskal1interface.h"
#include "toskalbus.h"

#include <QCoreApplication>
#include <QDBusServiceWatcher>

StatusWatch::StatusWatch(QDBusConnection bus, bool json)
    : bus(bus)
    , json(json)
{
}

bool StatusWatch::start(int* exitCode)
{
    auto* watcher =
        new QDBusServiceWatcher(ToskalBus::service, bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &StatusWatch::onToskalEnded);
    // Subscribed before the current status is read, so no change is missed.
    auto* toskal = new ComToskalToskal1Interface(ToskalBus::service, ToskalBus::path, bus, this);
    connect(toskal, &ComToskalToskal1Interface::StatusChanged, this, &StatusWatch::onStatusChanged);
    auto* changes = new OrgFreedesktopDBusPropertiesInterface(ToskalBus::service, ToskalBus::path, bus, this);
    connect(changes, &OrgFreedesktopDBusPropertiesInterface::PropertiesChanged, this,
            &StatusWatch::onPropertiesChanged);
    *exitCode = ToskalBus::readProperties(bus, &properties);
    if (*exitCode != ToskalBus::Done)
        return false;
    print();
    return true;
}

void StatusWatch::onStatusChanged(int code, const QString& text)
{
    // Toskal sends the changed properties before the status itself.
    properties.insert(QStringLiteral("Status"), code);
    // Code and text are stored together before printing, so a line never pairs a new code with an
    // old text.
    properties.insert(QStringLiteral("StatusText"), text);
    print();
}

void StatusWatch::onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                      const QStringList&)
{
    // PropertiesChanged names the interface it is about; changes of another one must not mix into
    // the copy.
    if (interfaceName != ToskalBus::interfaceName)
        return;
    // The status itself is printed with its signal, once per status shown.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // Left to onStatusChanged(), so the copy's status changes only together with the line
        // printed for it.
        if (it.key() != QLatin1String("Status") && it.key() != QLatin1String("StatusText"))
            properties.insert(it.key(), it.value());
    }
}

void StatusWatch::onToskalEnded()
{
    ToskalBus::printError(QStringLiteral("Toskal has ended"));
    // Makes the running exec() return NotRunning, which becomes the program's exit code.
    QCoreApplication::exit(ToskalBus::NotRunning);
}

void StatusWatch::print() const
{
    ToskalBus::printOut(json ? ToskalBus::statusJson(properties) : ToskalBus::statusLine(properties));
}
