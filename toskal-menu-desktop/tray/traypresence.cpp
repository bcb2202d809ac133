/*
 * Joins the tray icon and the notification service to the controller. Clicks from both are
 * connected straight to the controller's slots, so this class passes none on itself. Messages try
 * the notification service first and fall back to the icon's balloon. On Unity no icon is ever
 * made, and trayIcon stays null until showIcon() has run, which is why the other methods test it.
 */
#include "traypresence.h"

#include "linuxtrayiconmanager.h"
#include "mainwindow.h"
#include "resourceicon.h"
#include "trayicon.h"

#include <QIcon>
#include <QObject>

// The whole desktop value is compared after lower-casing, so "Unity" and "unity" both count.
TrayPresence::TrayPresence(MainWindow* controller)
    : controller(controller)
    , messageTitle(QStringLiteral("Toskal"))
    , unity(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower() == QLatin1String("unity"))
    // The desktop's notification service: reached with or without a tray.
    , notifications(new LinuxTrayIconManager())
{
    notifications->setParent(controller);
    QObject::connect(notifications, &LinuxTrayIconManager::trayIconClicked, controller,
                     &MainWindow::showWindow);
    QObject::connect(notifications, &LinuxTrayIconManager::clickedWithActivationToken, controller,
                     [controller](const QString& token) {
                         // On X11 a service hands a startup notification
                         // id as the token.
                         platform::LaunchActivation activation;
                         activation.activationToken = token;
                         activation.startupId = token;
                         controller->showWindowFor(activation);
                     });
    QObject::connect(notifications, &LinuxTrayIconManager::trayIconQuit, controller, &MainWindow::exitApp);
}

void TrayPresence::showIcon(QMenu* menu)
{
    if (unity)
        return;
    trayIcon = new TrayIcon(ResourceIcon::fromPng(QStringLiteral(":/qml/Quillmark.png")), messageTitle, menu,
                            controller);
    trayIcon->show();
    QObject::connect(trayIcon, &TrayIcon::activated, controller, &MainWindow::onTrayIconClicked);
    QObject::connect(trayIcon, &TrayIcon::messageClicked, controller, &MainWindow::showWindow);
}

void TrayPresence::hideIcon()
{
    if (trayIcon)
        trayIcon->hide();
}

bool TrayPresence::hasTray() const
{
    return !unity && trayIcon && trayIcon->isInTray();
}

void TrayPresence::showMessage(const QString& text)
{
    if (notifications->canNotify()) {
        // Named arrays, because data() points into them and they must outlive the call.
        QByteArray title = messageTitle.toUtf8();
        QByteArray body = text.toUtf8();
        notifications->createNotification(title.data(), body.data());
    } else if (!unity && trayIcon) {
        trayIcon->showBalloon(messageTitle, text, 5000);
    }
}

void TrayPresence::hideMessage()
{
    // Works for either carrier: a published item is dropped and made anew. For the toolkit's icon,
    // hiding it first also restarts its embedding allowance.
    if (!unity && trayIcon) {
        trayIcon->hide();
        trayIcon->show();
    }
}
