/*
 * Plays the tray of a desktop on a bus: it claims the watcher name, keeps the list of items that
 * register there, and drops an item when its service leaves the bus. Reading goes the other way,
 * from here to the item: read() fetches the properties, then the menu, with blocking calls, and
 * pickMenuEntry() builds on read() to find the id it must click. Items are named by one string,
 * service and path joined, which splitItem() takes apart wherever a call or a comparison needs the
 * two halves. The static variants use only the bus they are given and no state of the object.
 */
#include "statusnotifierhost.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QRegularExpression>

namespace
{

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int callTimeoutMs = 10000;

// Takes off one D-Bus variant layer if there is one; a plain value passes through unchanged, so
// callers need not know in which form a property arrived.
QVariant unwrap(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

// Reads an array of (width, height, bytes) structures that is still in marshalled form. A missing
// property or one of another type gives an empty list.
QList<QSize> pixmapSizes(const QVariant& value)
{
    QList<QSize> sizes;
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return sizes;
    // Has to be const: on a non-const QDBusArgument the structure calls pick the overloads that
    // write instead of those that read.
    const QDBusArgument pixmaps = value.value<QDBusArgument>();
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> data;
        // A 22 by 22 picture has to bring 22 * 22 * 4 = 1936 bytes; one with any other amount is
        // left out of the result.
        pixmaps.endStructure();
        // Four bytes a pixel, as the protocol lays them out.
        if (data.size() == width * height * 4)
            sizes.append(QSize(width, height));
    }
    pixmaps.endArray();
    return sizes;
}

// One node of a menu layout: (id, properties, children).
StatusNotifierHost::MenuEntry readMenuNode(const QDBusArgument& node, QList<QDBusArgument>* children)
{
    StatusNotifierHost::MenuEntry entry;
    QVariantMap properties;
    node.beginStructure();
    node >> entry.id >> properties;
    node.beginArray();
    // Each child is a variant around a structure of the same shape as this node. They are handed
    // back still marshalled, so the caller decides whether to go a level deeper; with null they
    // are read and dropped.
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        if (children)
            children->append(child.variant().value<QDBusArgument>());
    }
    node.endArray();
    node.endStructure();
    entry.label = properties.value(QStringLiteral("label")).toString();
    // Removes an underscore unless another follows it: "_Open" becomes "Open", and "a__b" becomes
    // "a_b", because only the second of the pair matches.
    entry.label.remove(QRegularExpression(QStringLiteral("_(?!_)")));
    entry.separator = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    // An item may leave out properties that have their default value, so a missing "visible" or
    // "enabled" counts as true.
    entry.visible = properties.value(QStringLiteral("visible"), true).toBool();
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    return entry;
}

} // namespace

StatusNotifierHost::StatusNotifierHost(QDBusConnection bus)
    : connection(bus)
{
    itemOwners =
        new QDBusServiceWatcher(QString(), connection, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(itemOwners, &QDBusServiceWatcher::serviceUnregistered, this,
            &StatusNotifierHost::onServiceUnregistered);

    hostName = QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
    // The object is exported before the names are claimed, so a program that sees the watcher name
    // appear finds the object behind it. The chain stops at the first failure: when another tray
    // owns the watcher name, the host name is not requested and isRegistered() stays false.
    registered =
        connection.registerObject(watcherPath, this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportScriptableSignals |
                                      QDBusConnection::ExportAllProperties) &&
        connection.registerService(watcherService) && connection.registerService(hostName);
    if (registered)
        emit StatusNotifierHostRegistered();
}

StatusNotifierHost::~StatusNotifierHost()
{
    // The names go before the object, the reverse of the constructor.
    connection.unregisterService(hostName);
    connection.unregisterService(watcherService);
    connection.unregisterObject(watcherPath);
}

// Splits at the first slash, which stays with the path: ":1.42/StatusNotifierItem" gives ":1.42"
// and "/StatusNotifierItem". A name without a slash gets the default path.
void StatusNotifierHost::splitItem(const QString& item, QString* service, QString* path)
{
    const int slash = item.indexOf(QLatin1Char('/'));
    *service = slash < 0 ? item : item.left(slash);
    *path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
}

void StatusNotifierHost::RegisterStatusNotifierItem(const QString& serviceOrPath)
{
    // Some items name their object path only; the sender is then the service.
    QString item = serviceOrPath;
    // Brings the three accepted forms to one. From sender ":1.42", "/Tray" becomes ":1.42/Tray";
    // "org.example.App" becomes "org.example.App/StatusNotifierItem"; a text with both parts is
    // kept. message() is only valid during a call from the bus, so the path form cannot be used by
    // calling this slot directly.
    if (serviceOrPath.startsWith(QLatin1Char('/')))
        item = message().service() + serviceOrPath;
    else if (!serviceOrPath.contains(QLatin1Char('/')))
        item = serviceOrPath + QStringLiteral("/StatusNotifierItem");
    QString service;
    QString path;
    splitItem(item, &service, &path);
    ++registrationCount;
    // A repeated registration is counted and signalled again, but the item keeps its single place
    // in the list.
    if (!registeredItems.contains(item)) {
        registeredItems.append(item);
        itemOwners->addWatchedService(service);
    }
    emit StatusNotifierItemRegistered(item);
}

void StatusNotifierHost::RegisterStatusNotifierHost(const QString&) {}

void StatusNotifierHost::onServiceUnregistered(const QString& service)
{
    // Walks a copy, since the loop removes from the list. One service can own several items, so
    // the search goes on after a match.
    for (const QString& item : QStringList(registeredItems)) {
        QString itemService;
        QString path;
        splitItem(item, &itemService, &path);
        if (itemService != service)
            continue;
        registeredItems.removeAll(item);
        emit StatusNotifierItemUnregistered(item);
    }
    itemOwners->removeWatchedService(service);
}

// Works in stages and returns what it has when one fails: without an answer to GetAll, readable
// stays false; without a menu path or layout, only the menu stays empty. Each of the three calls
// can block for up to callTimeoutMs, so an item that never answers the menu calls costs about 20
// seconds.
StatusNotifierHost::Item StatusNotifierHost::read(QDBusConnection connection, const QString& itemName)
{
    Item item;
    splitItem(itemName, &item.service, &item.path);
    QDBusMessage getAll = QDBusMessage::createMethodCall(item.service, item.path, propertiesInterface,
                                                         QStringLiteral("GetAll"));
    getAll << itemInterface;
    const QDBusMessage reply = connection.call(getAll, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return item;
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().first());
    item.readable = true;
    item.id = unwrap(properties.value(QStringLiteral("Id"))).toString();
    item.title = unwrap(properties.value(QStringLiteral("Title"))).toString();
    item.status = unwrap(properties.value(QStringLiteral("Status"))).toString();
    item.iconName = unwrap(properties.value(QStringLiteral("IconName"))).toString();
    item.iconPixmaps = pixmapSizes(unwrap(properties.value(QStringLiteral("IconPixmap"))));
    item.menuPath = unwrap(properties.value(QStringLiteral("Menu"))).value<QDBusObjectPath>().path();
    if (item.menuPath.isEmpty())
        return item;

    // As a panel does before it shows the menu.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface,
                                                              QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    // The reply is not looked at: the layout is fetched whether or not the item knows this call.
    connection.call(aboutToShow, QDBus::Block, callTimeoutMs);
    QDBusMessage getLayout = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface,
                                                            QStringLiteral("GetLayout"));
    // Parent 0 is the root of the menu, depth -1 asks for all levels, and an empty list of names
    // asks for all properties. The reply holds a revision number and then the root node, hence the
    // two arguments checked below.
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage layout = connection.call(getLayout, QDBus::Block, callTimeoutMs);
    if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2)
        return item;
    QList<QDBusArgument> children;
    readMenuNode(layout.arguments().at(1).value<QDBusArgument>(), &children);
    // The root itself is no entry; its children are the top level. Null ends the descent here, so
    // submenus are not kept.
    for (const QDBusArgument& child : children)
        item.menu.append(readMenuNode(child, nullptr));
    return item;
}

bool StatusNotifierHost::activate(const QString& itemName, int x, int y) const
{
    QString service;
    QString path;
    splitItem(itemName, &service, &path);
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, itemInterface, QStringLiteral("Activate"));
    call << x << y;
    return connection.call(call, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// Reads the item afresh, so the id belongs to the menu as it is now. The first entry that has the
// label and is both visible and enabled gets the click; hidden or disabled ones with the same
// label are passed over.
bool StatusNotifierHost::pickMenuEntry(QDBusConnection connection, const QString& itemName,
                                       const QString& label)
{
    const Item item = read(connection, itemName);
    for (const MenuEntry& entry : item.menu) {
        if (entry.label != label || !entry.visible || !entry.enabled)
            continue;
        QDBusMessage event = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface,
                                                            QStringLiteral("Event"));
        // The types must match the signature of Event: the data goes as a variant, hence
        // QDBusVariant around the 0, and the time as an unsigned 32-bit number, hence the cast.
        event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
              << uint(QDateTime::currentSecsSinceEpoch());
        return connection.call(event, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}
