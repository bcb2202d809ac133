#ifndef CONTROLLERMENUS_H
#define CONTROLLERMENUS_H

#include <QCoreApplication>
#include <QString>

class MainWindow;
class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

// The window's menu bar and the tray icon's menu. Every entry calls a slot
// of the controller (exitApp(), onClosing(), showWindow(),
// resetCalibration(), restartEngine(), saveDiagnostics(),
// singlePointerMode(), multiPointerMode()); the entries follow the pointer
// mode and whether the engine can be restarted.
class ControllerMenus
{
    // The entries are the controller's texts, in its translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    explicit ControllerMenus(MainWindow* controller);

    // The tray icon's menu: open, restart the engine, save diagnostics, and
    // exitText to quit. Made without a parent; its entries are the
    // controller's children.
    QMenu* makeTrayMenu(const QString& exitText);
    // The menu bar, with its entries and menus, all owned by window. The
    // "Input" menu is made and kept in step with the pointer mode, but
    // offered nowhere.
    QMenuBar* makeMenuBar(QWidget* window);

    void showPointerMode(bool isSinglePointer);
    // Restart Engine is offered only while the engine is given up or could
    // not be started.
    void enableRestartEngine(bool restartable);

private:
    // An entry owned by parent that calls the controller's slot.
    QAction* makeAction(const QString& text, QObject* parent, void (MainWindow::*slot)());

    MainWindow* controller;
    QAction* singleInputAct = nullptr;
    QAction* multiInputAct = nullptr;
    QAction* restartEngineAct = nullptr;
    QAction* trayRestartEngineAct = nullptr;
};

#endif // CONTROLLERMENUS_H
