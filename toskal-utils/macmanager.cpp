#include "macmanager.h"

#include "platform/loginitems.h"
#include "platform/processwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

void MacManager::runOnStartup(bool enable)
{
    // The login item is the running program itself.
    const QUrl bundleUrl = QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
    platform::LoginItemList loginItems = platform::LoginItemList::sessionLoginItems();

    if (enable) {
        qDebug() << "Set Autostart on Mac";
        const QVariantMap properties{{QLatin1String(platform::hideOnLaunchProperty), true}};
        loginItems.insertItemLast(bundleUrl, properties);
        return;
    }

    qDebug() << "Remove Autostart on Mac";
    for (const platform::LoginItem& item : loginItems.snapshot()) {
        const std::optional<QUrl> itemUrl = loginItems.resolve(item);
        if (itemUrl && *itemUrl == bundleUrl)
            loginItems.remove(item);
    }
}

void MacManager::showDockIcon()
{
    platform::transformProcessType(platform::currentProcessHigh, platform::currentProcessLow,
                                   platform::TransformToForegroundApplication);
}

void MacManager::moveWindowsAboveDockAndMenuBar()
{
    const int level = platform::windowLevelForKey(platform::MainMenuWindowLevelKey) + 2;
    for (QWindow* window : QGuiApplication::allWindows())
        platform::setWindowLevel(window->winId(), level);
}
