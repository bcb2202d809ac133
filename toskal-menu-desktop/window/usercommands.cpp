#include "usercommands.h"

#include "controllermenus.h"
#include "enginestate.h"
#include "enginestatus.h"
#include "globalsettings.h"
#include "macmanager.h"
#include "scenestate.h"
#include "sdkhelper.h"
#include "traypresence.h"

#include <QDebug>
#include <QFile>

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

void UserCommands::startAutoCalibration()
{
    engineState.startLoading();
    engine->trigger(SdkHelper::AutoCalibration);
}

void UserCommands::startManualCalibration()
{
    QFile::remove(QString::fromStdString(GS::instance()->mcCachePath));
    engineState.startLoading();
    engine->trigger(SdkHelper::ManualCalibration);
}

void UserCommands::openSensorViewer()
{
    engine->trigger(SdkHelper::SensorViewer);
}

void UserCommands::startParallaxCorrection()
{
    engine->trigger(SdkHelper::ParallaxCorrection);
}

void UserCommands::calibrateScanrail()
{
    engine->trigger(SdkHelper::ScanrailCalibration);
}

void UserCommands::offsetCorrection()
{
    engine->trigger(SdkHelper::OffsetCorrection);
}

bool UserCommands::resetCalibration()
{
    const int status = engineState.status();
    if (status == EngineStatus::NotConnected || status == EngineStatus::GaveUp)
        return false;
    engine->trigger(SdkHelper::ResetCalibration);
    return true;
}

void UserCommands::pauseResumeCalibration()
{
    qDebug() << "pause resume";
    isCalibrationPaused = !isCalibrationPaused;
    scene.showCalibrationPaused(isCalibrationPaused);
    engine->trigger(SdkHelper::PauseResumeCalibration);
    tray.showMessage(isCalibrationPaused ? tr("Calibration is paused! Mouse/Touch will not work")
                                         : tr("Calibration resumed"));
}

void UserCommands::singlePointerMode()
{
    isSinglePointerMode = true;
    setPointerMode(true);
    tray.showMessage(tr("Single Input(Mouse) mode is active"));
    engine->trigger(SdkHelper::SinglePointerMode);
}

void UserCommands::multiPointerMode()
{
    isSinglePointerMode = false;
    tray.showMessage(tr("Multi Input (Touch) mode is active"));
    setPointerMode(false);
    engine->trigger(SdkHelper::MultiPointerMode);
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

void UserCommands::renewAutoStart()
{
    if (!GS::instance()->autoStart)
        return;
    qDebug() << "Autostart is enabled";
    // The toggle turns it back on, so the login item is registered again.
    autoStartEnabled = false;
    toggleAutoStart();
}
