/*
 * Takes the user's requests and passes them to the engine through one gate, send(), which holds
 * back what the engine's present status refuses. Calibration starts set the engine state to
 * loading first, while pausing and the pointer modes also update the scene, the menus or the tray
 * without waiting for an answer. The autostart choice bypasses the engine and goes to the login
 * item and the saved settings.
 */
#include "usercommands.h"

#include "controllermenus.h"
#include "enginestate.h"
#include "enginestatus.h"
#include "enginecommands.h"
#include "globalsettings.h"
#include "macmanager.h"
#include "scenestate.h"
#include "sdkhelper.h"
#include "traypresence.h"

#include <QDebug>
#include <QFile>

// The autostart setting is read once here; toggling then flips this copy and writes it back.
UserCommands::UserCommands(SdkHelper* engine, EngineState& engineState, SceneState& scene, TrayPresence& tray,
                           ControllerMenus& menus)
    : engine(engine)
    , engineState(engineState)
    , scene(scene)
    , tray(tray)
    , menus(menus)
    , autoStartEnabled(GS::instance()->autoStart)
{
}

bool UserCommands::send(int action)
{
    // The status is read anew on each call. A true result means the command was handed over, not
    // that it succeeded.
    if (EngineCommand::isRefusedIn(action, engineState.status()))
        return false;
    engine->trigger(action);
    return true;
}

void UserCommands::startAutoCalibration()
{
    engineState.startLoading();
    send(EngineCommand::AutoCalibration);
}

void UserCommands::startManualCalibration()
{
    // Removed before the command goes out, so the engine cannot find the old file when it starts.
    // A file that does not exist is no obstacle.
    QFile::remove(QString::fromStdString(GS::instance()->mcCachePath));
    engineState.startLoading();
    send(EngineCommand::ManualCalibration);
}

bool UserCommands::resetCalibration()
{
    return send(EngineCommand::ResetCalibration);
}

void UserCommands::pauseResumeCalibration()
{
    qDebug() << "pause resume";
    // Flipped first, since the scene and the message below both show the new state: the first call
    // pauses.
    isCalibrationPaused = !isCalibrationPaused;
    scene.showCalibrationPaused(isCalibrationPaused);
    send(EngineCommand::PauseResumeCalibration);
    tray.showMessage(isCalibrationPaused ? tr("Calibration is paused! Mouse/Touch will not work")
                                         : tr("Calibration resumed"));
}

void UserCommands::singlePointerMode()
{
    isSinglePointerMode = true;
    setPointerMode(true);
    tray.showMessage(tr("Single Input(Mouse) mode is active"));
    send(EngineCommand::SinglePointerMode);
}

void UserCommands::multiPointerMode()
{
    isSinglePointerMode = false;
    tray.showMessage(tr("Multi Input (Touch) mode is active"));
    setPointerMode(false);
    send(EngineCommand::MultiPointerMode);
}

void UserCommands::setPointerMode(bool isSinglePointer)
{
    isSinglePointerMode = isSinglePointer;
    menus.showPointerMode(isSinglePointer);
}

void UserCommands::toggleAutoStart()
{
    qDebug() << "auto Start clicked";
    autoStartEnabled = !autoStartEnabled;
    scene.showAutoStart(autoStartEnabled);
    MacManager::runOnStartup(autoStartEnabled);
    GS* settings = GS::instance();
    settings->autoStart = autoStartEnabled;
    settings->saveUserSettings();
}

// Clearing the copy matters: toggling from true would switch autostart off, whereas from false it
// ends at true and registers the item.
void UserCommands::renewAutoStart()
{
    if (!GS::instance()->autoStart)
        return;
    qDebug() << "Autostart is enabled";
    // The toggle turns it back on, so the login item is registered again.
    autoStartEnabled = false;
    toggleAutoStart();
}
