/*
 * Passes login-item, dock and window-level requests on to the platform layer, keeping no state of
 * its own between calls.
 */
#include "macmanager.h"

#include "platform/autostart.h"
#include "platform/presence.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QWindow>

void MacManager::runOnStartup(bool enable)
{
    // The login item is the running program itself.
    const QString program = QCoreApplication::applicationFilePath();
    platform::Autostart autostart = platform::Autostart::ofUser();

    if (enable) {
        qDebug() << "Set Autostart on Mac";
        // Hidden adds --hidden to the command line stored in the entry.
        autostart.enable(program, platform::Autostart::Start::Hidden);
        return;
    }

    qDebug() << "Remove Autostart on Mac";
    autostart.disable(program);
}

void MacManager::showDockIcon()
{
    platform::showAsForegroundApplication();
}

void MacManager::moveWindowsAboveDockAndMenuBar()
{
    // Only windows existing now are raised; later ones need another call.
    for (QWindow* window : QGuiApplication::allWindows())
        platform::raiseAboveDesktopBars(window);
}
