#ifndef STATUSNOTIFIERHOST_H
#define STATUSNOTIFIERHOST_H

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;

// The tray of a desktop that shows status notifier items (the panels of most
// desktops): it keeps the register of items (org.kde.StatusNotifierWatcher)
// and is the host that shows them. A test reads the items' title, icon and
// menu over the bus, clicks them and picks menu entries, as the panel does.
class StatusNotifierHost : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
public:
    struct MenuEntry {
        int id = 0;
        QString label; // as shown, without the mnemonic marker
        bool separator = false;
        bool visible = true;
        bool enabled = true;
    };

    struct Item {
        QString service;
        QString path;
        bool readable = false; // its properties could be read
        QString id;
        QString title;
        QString status;
        QString iconName;
        QList<QSize> iconPixmaps;
        QString menuPath;
        QList<MenuEntry> menu; // top level of the menu
    };

    explicit StatusNotifierHost(QDBusConnection bus);
    ~StatusNotifierHost() override;

    bool isRegistered() const { return registered; }

    // Registered items as "service/path", in order of registration.
    QStringList items() const { return registeredItems; }
    // How often an item was registered, repeated registrations included.
    int registrations() const { return registrationCount; }
    // Reads an item's properties and its menu as the panel shows them.
    Item read(const QString& item) const { return read(connection, item); }
    // The same for an item that another program's tray shows (a desktop's
    // own panel), on bus.
    static Item read(QDBusConnection bus, const QString& item);
    // A plain click on the icon; true when the item took the call.
    bool activate(const QString& item, int x = 0, int y = 0) const;
    // Picks the top-level menu entry shown with label; true when it was found
    // and the item took the event.
    bool pickMenuEntry(const QString& item, const QString& label) const
    {
        return pickMenuEntry(connection, item, label);
    }
    static bool pickMenuEntry(QDBusConnection bus, const QString& item, const QString& label);

    // The watcher's interface.
    QStringList RegisteredStatusNotifierItems() const { return registeredItems; }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& item);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();
    Q_SCRIPTABLE void StatusNotifierHostUnregistered();

private:
    void onServiceUnregistered(const QString& service);
    static void splitItem(const QString& item, QString* service, QString* path);

    QDBusConnection connection;
    QDBusServiceWatcher* itemOwners = nullptr;
    QString hostName;
    bool registered = false;
    QStringList registeredItems;
    int registrationCount = 0;
};

#endif // STATUSNOTIFIERHOST_H
