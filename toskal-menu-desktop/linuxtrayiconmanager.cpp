#include "linuxtrayiconmanager.h"

LinuxTrayIconManager::LinuxTrayIconManager()
    : QObject(nullptr)
{
}

void LinuxTrayIconManager::showWindow()
{
    emit trayIconClicked();
}

void LinuxTrayIconManager::quitWindow()
{
    emit trayIconQuit();
}

void LinuxTrayIconManager::createNotification(char*, char*) {}
