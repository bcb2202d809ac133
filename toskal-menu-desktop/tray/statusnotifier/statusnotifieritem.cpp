// The module behind statusnotifieritemfactory.h: the desktop frameworks'
// status notifier item, set up as the application's tray icon.
#include "statusnotifieritemfactory.h"

#include <KStatusNotifierItem>

#include <QIcon>
#include <QMenu>

extern "C" Q_DECL_EXPORT QObject*
toskalMakeStatusNotifierItem(const QString& title, const QIcon& icon, QMenu* menu,
                             const std::function<void()>& activated,
                             const std::function<void()>& secondaryActivated)
{
    auto* item = new KStatusNotifierItem(QStringLiteral("toskal"));
    item->setStandardActionsEnabled(false);
    item->setCategory(KStatusNotifierItem::ApplicationStatus);
    item->setTitle(title);
    item->setToolTipTitle(title);
    item->setIconByPixmap(icon);
    // The item deletes its menu with itself: it gets one of its own that
    // holds the same entries.
    auto* published = new QMenu();
    if (menu)
        published->addActions(menu->actions());
    item->setContextMenu(published);
    item->setStatus(KStatusNotifierItem::Active);
    QObject::connect(item, &KStatusNotifierItem::activateRequested, item, [activated] { activated(); });
    QObject::connect(item, &KStatusNotifierItem::secondaryActivateRequested, item,
                     [secondaryActivated] { secondaryActivated(); });
    return item;
}
