/*
 * Keeps one application icon on the desktop and moves it between two carriers as the desktop
 * changes. show() and hide() record the wish in visible; they and the session bus watcher all lead
 * to follow(), which decides afresh between a published item and the toolkit's own icon. Clicks on
 * either carrier leave through the same activated signal. isInTray() and showBalloon() answer from
 * the carrier in use, with a time allowance for a tray that is slow to embed the icon.
 */
#include "trayicon.h"

#include "statusnotifieritemfactory.h"
#include "testwaits.h"
#include "xembedcheck.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QMenu>
#include <QTimer>

namespace
{

const QString itemRegister = QStringLiteral("org.kde.StatusNotifierWatcher");
// How long an XEmbed tray may take to embed the icon before it counts as no
// tray at all.
int embedWaitMs()
{
    return TestWaits::ms("tray-embed", 3000);
}

} // namespace

TrayIcon::TrayIcon(const QIcon& icon, const QString& title, QMenu* menu, QObject* parent)
    : QObject(parent)
    , icon(icon)
    , title(title)
    , menu(menu)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no watcher: follow() then runs only from show() and hide(),
    // and settles on the toolkit's icon.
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
    const bool usePublished = visible && registerPresent() && StatusNotifierItemFactory::load();
    if (usePublished) {
        // A register that appears later may find the toolkit's icon on screen. It is hidden but
        // kept, ready for use if the register goes away again.
        if (ownIcon)
            ownIcon->hide();
        publish();
        return;
    }
    unpublish();
    if (visible) {
        // Only a change from hidden to shown starts the clock. follow() also runs on bus changes,
        // and a restart then would give a tray that never embeds the icon a fresh allowance. The
        // report comes 100 ms after the limit, at 3100 ms for a wait of 3000, when isInTray() has
        // already stopped waiting.
        if (!toolkitIcon()->isVisible()) {
            ownIconShown.start();
            QTimer::singleShot(embedWaitMs() + 100, this, &TrayIcon::reportUnembedded);
        }
        ownIcon->show();
    } else if (ownIcon) {
        ownIcon->hide();
    }
}

QSystemTrayIcon* TrayIcon::toolkitIcon()
{
    if (!ownIcon) {
        ownIcon = new QSystemTrayIcon(icon, this);
        ownIcon->setToolTip(title);
        ownIcon->setContextMenu(menu);
        connect(ownIcon, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
        connect(ownIcon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::messageClicked);
    }
    return ownIcon;
}

// Call only after follow() has found load() to be non-null: the function is called here without
// another check.
void TrayIcon::publish()
{
    if (item)
        return;
    qDebug() << "Publishing the tray icon as a status notifier item";
    // The item's class is known to its module only, which connects its clicks.
    item.reset(StatusNotifierItemFactory::load()(
        title, icon, menu, [this] { onItemActivated(); }, [this] { onItemSecondaryActivated(); }));
}

void TrayIcon::onItemActivated()
{
    emit activated(QSystemTrayIcon::Trigger);
}

void TrayIcon::onItemSecondaryActivated()
{
    emit activated(QSystemTrayIcon::MiddleClick);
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
    if (!ownIcon || !ownIcon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    // A tray that has not embedded the icon after a while never will.
    return XEmbedCheck::isEmbedded(ownIcon) || !ownIconShown.hasExpired(embedWaitMs());
}

void TrayIcon::reportUnembedded()
{
    if (visible && !item && ownIcon && ownIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable() &&
        !XEmbedCheck::isEmbedded(ownIcon))
        qDebug() << "The tray has not taken the icon: counted as no tray";
}

bool TrayIcon::showBalloon(const QString& title, const QString& text, int timeoutMs)
{
    // While an item is published the toolkit's icon is hidden or was never made, so the answer is
    // false.
    if (item || !ownIcon || !ownIcon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    ownIcon->showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
    return true;
}
