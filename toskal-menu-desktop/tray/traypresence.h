#ifndef TRAYPRESENCE_H
#define TRAYPRESENCE_H

#include <QString>

class LinuxTrayIconManager;
class MainWindow;
class QMenu;
class TrayIcon;

// The application's place on the desktop outside its window: the tray icon
// (none on the Unity desktop) and the notifications, which go through the
// desktop's notification service where it has one, else through the
// balloons of a tray that draws its own. Clicks are the controller's: they
// reach its slots showWindow(), exitApp() and
// onTrayIconClicked(QSystemTrayIcon::ActivationReason), and the icon and
// the notification service are its children.
class TrayPresence
{
public:
    explicit TrayPresence(MainWindow* controller);

    bool isUnity() const { return unity; }
    // Puts the icon, with its menu, into the tray. Not on Unity.
    void showIcon(QMenu* menu);
    void hideIcon();
    // Whether a tray shows the icon now, so a hidden window can be found again.
    bool hasTray() const;

    void showMessage(const QString& text);
    // Takes a shown balloon away by showing the icon anew.
    void hideMessage();

private:
    MainWindow* controller;
    const QString messageTitle;
    bool unity;
    LinuxTrayIconManager* notifications;
    TrayIcon* trayIcon = nullptr;
};

#endif // TRAYPRESENCE_H
