/*
 * Shows the application's icon either as a KStatusNotifierItem or as the toolkit's tray icon,
 * depending on whether the session bus has a register for such items. The visible flag holds what
 * the caller asked for; follow() applies it again whenever the register comes or goes, so an icon
 * shown before the panel starts moves over by itself. Both forms report clicks through
 * activated().
 */
#include "trayicon.h"

#include <KStatusNotifierItem>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QMenu>

namespace
{

const QString itemRegister = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayIcon::TrayIcon(const QIcon& icon, const QString& title, QMenu* menu, QObject* parent)
    : QObject(parent)
    , icon(icon)
    , title(title)
    , menu(menu)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no watcher, registerPresent() is false and the toolkit's icon
    // is used.
    if (bus.isConnected()) {
        registerWatcher = new QDBusServiceWatcher(
            itemRegister, bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
        connect(registerWatcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::follow);
        connect(registerWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &TrayIcon::follow);
    }
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::show()
{
    visible = true;
    follow();
}

void TrayIcon::hide()
{
    visible = false;
    follow();
}

bool TrayIcon::registerPresent() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(itemRegister);
}

void TrayIcon::follow()
{
    // One icon at a time: the published item where a panel keeps a register,
    // the toolkit's own otherwise.
    const bool usePublished = visible && registerPresent();
    if (usePublished) {
        if (ownIcon)
            ownIcon->hide();
        publish();
        return;
    }
    // Also reached when the register has gone or the icon is hidden; the item goes before the
    // toolkit's icon is shown, or two icons could stand side by side.
    unpublish();
    if (visible)
        toolkitIcon()->show();
    else if (ownIcon)
        ownIcon->hide();
}

QSystemTrayIcon* TrayIcon::toolkitIcon()
{
    // Made on first need; later calls reuse the icon, so its signals are connected once.
    if (!ownIcon) {
        ownIcon = new QSystemTrayIcon(icon, this);
        ownIcon->setToolTip(title);
        ownIcon->setContextMenu(menu);
        connect(ownIcon, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
        connect(ownIcon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::messageClicked);
    }
    return ownIcon;
}

void TrayIcon::publish()
{
    if (item)
        return;
    qDebug() << "Publishing the tray icon as a status notifier item";
    item = std::make_unique<KStatusNotifierItem>(QStringLiteral("toskal"));
    item->setStandardActionsEnabled(false);
    item->setCategory(KStatusNotifierItem::ApplicationStatus);
    item->setTitle(title);
    item->setToolTipTitle(title);
    item->setIconByPixmap(icon);
    // The item deletes its menu with itself: it gets one of its own that
    // holds the same entries.
    auto* published = new QMenu();
    // The actions are shared, not copied: triggering one acts as in the caller's menu. An entry
    // added to that menu later is missing here until the item is published anew.
    if (menu)
        published->addActions(menu->actions());
    item->setContextMenu(published);
    item->setStatus(KStatusNotifierItem::Active);
    connect(item.get(), &KStatusNotifierItem::activateRequested, this,
            [this] { emit activated(QSystemTrayIcon::Trigger); });
    connect(item.get(), &KStatusNotifierItem::secondaryActivateRequested, this,
            [this] { emit activated(QSystemTrayIcon::MiddleClick); });
}

void TrayIcon::unpublish()
{
    item.reset();
}

bool TrayIcon::isInTray() const
{
    if (!visible)
        return false;
    if (item)
        return true;
    // The toolkit's icon can be set visible with no tray running, so the tray itself is asked for
    // too.
    return ownIcon && ownIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::showBalloon(const QString& title, const QString& text, int timeoutMs)
{
    // Balloons belong to the toolkit's icon; false tells the caller that none was shown.
    if (item || !ownIcon || !ownIcon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    ownIcon->showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
    return true;
}
