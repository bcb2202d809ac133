#ifndef MACMANAGER_H
#define MACMANAGER_H

// Dock, login-item and window-level integration of the desktop.
class MacManager
{
public:
    static void runOnStartup(bool enable);
    static void showDockIcon();
    static void moveWindowsAboveDockAndMenuBar();
};

#endif // MACMANAGER_H
