/*
 * Builds the tray menu and the menu bar from actions that all go through makeAction(), which ties
 * each one to a slot of the controller. The actions whose state changes later are kept as members,
 * so showPointerMode() and enableRestartEngine() can update them after the menus are built.
 */
#include "controllermenus.h"

#include "mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

ControllerMenus::ControllerMenus(MainWindow* controller)
    : controller(controller)
{
}

QMenu* ControllerMenus::makeTrayMenu(const QString& exitText)
{
    // The menu does not own the actions added to it: deleting it leaves them alive until the
    // controller goes.
    auto* menu = new QMenu();
    // Some trays open the menu on a plain click and offer no other way to
    // the window.
    menu->addAction(makeAction(tr("Open Toskal"), controller, &MainWindow::showWindow));
    menu->addSeparator();
    trayRestartEngineAct = makeAction(tr("Restart Engine"), controller, &MainWindow::restartEngine);
    menu->addAction(trayRestartEngineAct);
    menu->addAction(makeAction(tr("Save Diagnostics..."), controller, &MainWindow::saveDiagnostics));
    menu->addSeparator();
    menu->addAction(makeAction(exitText, controller, &MainWindow::exitApp));
    return menu;
}

QMenuBar* ControllerMenus::makeMenuBar(QWidget* window)
{
    QAction* exitAct = makeAction(tr("&Exit"), window, &MainWindow::exitApp);
    QAction* hideAct = makeAction(tr("&Hide"), window, &MainWindow::onClosing);
    QAction* resetAct = makeAction(tr("&Reset"), window, &MainWindow::resetCalibration);
    singleInputAct = makeAction(tr("&Single Input"), window, &MainWindow::singlePointerMode);
    singleInputAct->setCheckable(true);
    restartEngineAct = makeAction(tr("Restart Engine"), window, &MainWindow::restartEngine);
    QAction* saveDiagnosticsAct = makeAction(tr("Save Diagnostics..."), window, &MainWindow::saveDiagnostics);
    multiInputAct = makeAction(tr("&Multi Input"), window, &MainWindow::multiPointerMode);
    multiInputAct->setCheckable(true);

    auto* menuBar = new QMenuBar(nullptr);
    auto* fileMenu = new QMenu(tr("File"), window);
    fileMenu->addAction(hideAct);
    fileMenu->addAction(saveDiagnosticsAct);
    fileMenu->addAction(exitAct);
    menuBar->addMenu(fileMenu);

    auto* calibrationMenu = new QMenu(tr("Calibration"), window);
    calibrationMenu->addAction(resetAct);
    calibrationMenu->addAction(restartEngineAct);
    menuBar->addMenu(calibrationMenu);

    // Its two entries are needed even so, because showPointerMode() uses them without a null
    // check.
    auto* inputMenu = new QMenu(tr("Input"), window);
    inputMenu->addAction(singleInputAct);
    inputMenu->addAction(multiInputAct);
    return menuBar;
}

// Needs makeMenuBar() to have run. setChecked() does not emit triggered, so updating the marks
// does not call the mode slots back. With true, Single Input is checked and Multi Input is not.
void ControllerMenus::showPointerMode(bool isSinglePointer)
{
    singleInputAct->setChecked(isSinglePointer);
    multiInputAct->setChecked(!isSinglePointer);
}

void ControllerMenus::enableRestartEngine(bool restartable)
{
    // Either entry is null until its menu has been made. The state is not remembered for a menu
    // made later, whose entry starts enabled.
    for (QAction* action : {restartEngineAct, trayRestartEngineAct}) {
        if (action)
            action->setEnabled(restartable);
    }
}

// The parent only decides the action's lifetime; the slot is called on the controller whichever
// parent is given.
QAction* ControllerMenus::makeAction(const QString& text, QObject* parent, void (MainWindow::*slot)())
{
    auto* action = new QAction(text, parent);
    QObject::connect(action, &QAction::triggered, controller, slot);
    return action;
}
