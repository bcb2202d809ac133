#ifndef LINUXTRAYICONMANAGER_H
#define LINUXTRAYICONMANAGER_H

#include <QObject>

// Notification sink for desktops that offer no tray. The controller only
// tests for it; no desktop of this build provides one.
class LinuxTrayIconManager : public QObject
{
    Q_OBJECT
public:
    LinuxTrayIconManager();

    void showWindow();
    void quitWindow();
    void createNotification(char* title, char* text);

signals:
    void trayIconClicked();
    void trayIconQuit();
};

#endif // LINUXTRAYICONMANAGER_H
